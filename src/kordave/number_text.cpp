#include "kordave/number_text.h"

#include <cstring>

#include "kordave/field_types.h"

namespace kordave {
namespace {

bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// Exponents are kept within this bound while they are read: any number
// beyond it is far wider than a field.
constexpr int32_t kExponentBound = 100000;

}  // namespace

bool has_exponent(const uint8_t* text, int length) {
  return std::memchr(text, 'e', size_t(length)) != nullptr ||
         std::memchr(text, 'E', size_t(length)) != nullptr;
}

int plain_number_text(const uint8_t* text, int length, char* out, int room) {
  if (!is_number_text(text, length)) return -1;
  int i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  // The mantissa's digits without the point; `point` counts the digits
  // before it.
  const int digits_from = i;
  int digit_count = 0;
  int point = -1;
  for (; i < length && (is_digit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      point = digit_count;
    } else {
      ++digit_count;
    }
  }
  if (point < 0) point = digit_count;
  int32_t exponent = 0;
  if (i < length) {  // "E" or "e", as is_number_text checked
    ++i;
    bool exponent_negative = false;
    if (text[i] == '+' || text[i] == '-') exponent_negative = text[i++] == '-';
    for (; i < length; ++i) {
      if (exponent < kExponentBound) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  auto digit = [&](int k) {  // the k-th digit of the mantissa, from 0
    int seen = 0;
    for (int j = digits_from;; ++j) {
      if (text[j] == '.') continue;
      if (seen++ == k) return char(text[j]);
    }
  };
  // The significant digits: from the first that is not 0 to the last that
  // is not 0; the value is 0.d1d2... x 10^scale.
  int first = 0;
  while (first < digit_count && digit(first) == '0') ++first;
  if (first == digit_count) {
    if (room < 1) return -1;
    out[0] = '0';
    return 1;
  }
  int last = digit_count - 1;
  while (digit(last) == '0') --last;
  const int32_t scale = point - first + exponent;
  const int significant = last - first + 1;
  // Its plain length: sign, integer digits (or "0"), point and fraction.
  int32_t integer_digits = scale > 0 ? scale : 1;
  int32_t fraction_digits = significant - scale > 0 ? significant - scale : 0;
  const int32_t needed =
      (negative ? 1 : 0) + integer_digits + (fraction_digits > 0 ? 1 + fraction_digits : 0);
  if (needed > room) return -1;
  int n = 0;
  if (negative) out[n++] = '-';
  for (int32_t k = 0; k < integer_digits; ++k) {
    const int32_t at = k - (scale > 0 ? 0 : 1);  // position among the significant digits
    out[n++] = scale > 0 && at < significant ? digit(first + int(at)) : '0';
  }
  if (fraction_digits > 0) {
    out[n++] = '.';
    for (int32_t k = 0; k < fraction_digits; ++k) {
      const int32_t at = scale + k;  // may be negative: zeros after the point
      out[n++] = at >= 0 ? digit(first + int(at)) : '0';
    }
  }
  return n;
}

}  // namespace kordave
