#include "calc/arithmetic.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sheet/formula_code.h"

namespace calc {
namespace {

// Host function codes of the functions of one number.
constexpr uint8_t kExp = 0x08, kLn = 0x0A, kLog = 0x0B, kSqrt = 0x0C, kAbs = 0x0D, kCos = 0x0E,
                  kSin = 0x0F, kTan = 0x10, kAtan = 0x11, kAsin = 0x12, kAcos = 0x13;

constexpr int kMaxPlaces = 15;

bool is_whole(double x) {
  return std::trunc(x) == x;
}

bool is_leap(int year) {
  // 1900 is taken as a leap year, as the sheets of this family count it.
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0 || year == 1900);
}

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

Value apply_operator(uint8_t op, double a, double b) {
  switch (op) {
    case sheet::kOperatorAdd:
      return checked(a + b);
    case sheet::kOperatorSubtract:
      return checked(a - b);
    case sheet::kOperatorMultiply:
      return checked(a * b);
    case sheet::kOperatorDivide:
      return b == 0.0 ? Value::err() : checked(a / b);
    case sheet::kOperatorPower:
      if (a == 0.0 && b < 0.0) return Value::err();
      if (a < 0.0 && !is_whole(b)) return Value::err();
      return checked(std::pow(a, b));
    case sheet::kOperatorAnd:
      return Value::of(a != 0.0 && b != 0.0 ? 1.0 : 0.0);
    case sheet::kOperatorOr:
      return Value::of(a != 0.0 || b != 0.0 ? 1.0 : 0.0);
    case sheet::kOperatorLess:
      return Value::of(a < b ? 1.0 : 0.0);
    case sheet::kOperatorEqual:
      return Value::of(a == b ? 1.0 : 0.0);
    case sheet::kOperatorLessEqual:
      return Value::of(a <= b ? 1.0 : 0.0);
    case sheet::kOperatorGreater:
      return Value::of(a > b ? 1.0 : 0.0);
    case sheet::kOperatorNotEqual:
      return Value::of(a != b ? 1.0 : 0.0);
    case sheet::kOperatorGreaterEqual:
      return Value::of(a >= b ? 1.0 : 0.0);
    default:
      return Value::err();
  }
}

Value int_part(double x) {
  return Value::of(std::trunc(x));
}

Value mod(double x, double y) {
  if (y == 0.0) return Value::err();
  return checked(std::fmod(x, y));
}

Value round_places(double x, double places) {
  const double p = std::trunc(places);
  if (p < -kMaxPlaces || p > kMaxPlaces) return Value::err();
  const int n = static_cast<int>(p);
  if (x == 0.0) return Value::of(x);
  // The number's 15 significant digits d.ddddddddddddddd and its exponent.
  // (to_chars gives the digits printf's "%.14e" gives, correctly rounded.)
  char text[40];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text - 1, std::fabs(x), std::chars_format::scientific, 14);
  *written.ptr = '\0';
  int digits[16];
  int count = 0;
  for (const char* c = text; *c != '\0' && *c != 'e'; ++c)
    if (*c >= '0' && *c <= '9') digits[count++] = *c - '0';
  const int exponent = std::atoi(std::strchr(text, 'e') + 1);
  // Digits kept: those at or above the 10^-n place.
  const int keep = exponent + 1 + n;
  if (keep >= count) return Value::of(x);
  if (keep < 0) return Value::of(0.0);
  // The kept digits as a whole number, then the first dropped digit rounds
  // it half away from zero.
  double whole = 0.0;
  for (int i = 0; i < keep; ++i) whole = whole * 10.0 + digits[i];
  if (digits[keep] >= 5) whole += 1.0;
  // whole x 10^(exponent + 1 - keep) = whole x 10^-n.
  double r = n >= 0 ? whole / std::pow(10.0, n) : whole * std::pow(10.0, -n);
  return checked(x < 0 ? -r : r);
}

Value atan2_point(double x, double y) {
  if (x == 0.0 && y == 0.0) return Value::err();
  return Value::of(std::atan2(y, x));
}

Value math_function(uint8_t code, double x) {
  switch (code) {
    case kExp:
      return checked(std::exp(x));
    case kLn:
      return x <= 0.0 ? Value::err() : checked(std::log(x));
    case kLog:
      return x <= 0.0 ? Value::err() : checked(std::log10(x));
    case kSqrt:
      return x < 0.0 ? Value::err() : Value::of(std::sqrt(x));
    case kAbs:
      return Value::of(std::fabs(x));
    case kCos:
      return checked(std::cos(x));
    case kSin:
      return checked(std::sin(x));
    case kTan:
      return checked(std::tan(x));
    case kAtan:
      return Value::of(std::atan(x));
    case kAsin:
      return x < -1.0 || x > 1.0 ? Value::err() : Value::of(std::asin(x));
    case kAcos:
      return x < -1.0 || x > 1.0 ? Value::err() : Value::of(std::acos(x));
    default:
      return Value::err();
  }
}

Value future_value(double payment, double interest, double term) {
  if (interest == 0.0) return checked(payment * term);
  if (interest <= -1.0) return Value::err();
  return checked(payment * (std::pow(1.0 + interest, term) - 1.0) / interest);
}

Value present_value(double payment, double interest, double term) {
  if (interest == 0.0) return checked(payment * term);
  if (interest <= -1.0) return Value::err();
  return checked(payment * (1.0 - std::pow(1.0 + interest, -term)) / interest);
}

Value payment(double principal, double interest, double term) {
  if (interest == 0.0) return term == 0.0 ? Value::err() : checked(principal / term);
  if (interest <= -1.0) return Value::err();
  const double d = 1.0 - std::pow(1.0 + interest, -term);
  return d == 0.0 ? Value::err() : checked(principal * interest / d);
}

int32_t serial_of(int year, int month, int day) {
  if (year < 1900 || year > 2099 || month < 1 || month > 12) return 0;
  if (day < 1 || day > days_in_month(year, month)) return 0;
  int32_t serial = 0;
  for (int y = 1900; y < year; ++y) serial += is_leap(y) ? 366 : 365;
  for (int m = 1; m < month; ++m) serial += days_in_month(year, m);
  return serial + day;
}

Value date_serial(double year, double month, double day) {
  const double y = std::trunc(year), m = std::trunc(month), d = std::trunc(day);
  if (!(y >= 0 && y <= 199 && m >= 1 && m <= 12 && d >= 1 && d <= 31)) return Value::err();
  const int32_t s = serial_of(1900 + static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
  return s == 0 ? Value::err() : Value::of(s);
}

Value date_part(double serial, DatePart part) {
  const double s = std::trunc(serial);
  if (!(s >= 1 && s <= kLastSerial)) return Value::err();
  int32_t left = static_cast<int32_t>(s);
  int year = 1900;
  for (;; ++year) {
    const int32_t days = is_leap(year) ? 366 : 365;
    if (left <= days) break;
    left -= days;
  }
  int month = 1;
  for (;; ++month) {
    const int32_t days = days_in_month(year, month);
    if (left <= days) break;
    left -= days;
  }
  switch (part) {
    case DatePart::kYear:
      return Value::of(year - 1900);
    case DatePart::kMonth:
      return Value::of(month);
    default:
      return Value::of(left);
  }
}

}  // namespace calc
