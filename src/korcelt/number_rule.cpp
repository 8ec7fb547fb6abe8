#include "korcelt/number_rule.h"

namespace korcelt {
namespace {

constexpr uint8_t kBlank = ' ';

bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}
bool is_sign(uint8_t c) {
  return c == '+' || c == '-';
}

}  // namespace

bool is_number(const uint8_t* t, uint16_t n) {
  uint16_t i = 0;
  while (i < n && t[i] == kBlank) ++i;
  if (i == n) return false;
  if (is_sign(t[i])) ++i;
  bool point = false;
  if (i < n && t[i] == '.') {
    point = true;
    ++i;
  }
  if (i == n || !is_digit(t[i])) return false;
  while (i < n && (is_digit(t[i]) || t[i] == '.')) {
    if (t[i] == '.') {
      if (point) return false;
      point = true;
    }
    ++i;
  }
  if (i < n && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < n && is_sign(t[i])) ++i;
    if (i == n || !is_digit(t[i])) return false;
    while (i < n && is_digit(t[i])) ++i;
  }
  while (i < n && t[i] == kBlank) ++i;
  return i == n;
}

}  // namespace korcelt
