// The sheet's rules for its operators and scalar functions, each a function
// of numbers giving a value (ERR where the rule says so). The engine takes
// care of the error values of the arguments before it calls these.
#pragma once

#include <cstdint>

#include "calc/value.h"

namespace calc {

// The binary operator of a type byte's operator bits (formula_code.h):
// + - * / ^, AND OR (1 when both / either is not 0), and the comparisons
// (1 or 0). Division by 0, 0 to a negative power and a negative number to a
// power that is not whole are ERR.
Value apply_operator(uint8_t op, double a, double b);

// INT: the fraction dropped towards zero.
Value int_part(double x);
// MOD: the remainder with the dividend's sign; ERR for a divisor of 0.
Value mod(double x, double y);
// ROUND: to `places` decimal places (whole, -15 to 15, else ERR), half away
// from zero, on the number as the sheet shows it to 15 significant digits.
Value round_places(double x, double places);
// ATAN2(x, y): the angle of the point (x, y); ERR at (0, 0).
Value atan2_point(double x, double y);
// The functions of one number (EXP LN LOG SQRT ABS SIN COS TAN ATAN ASIN
// ACOS), by host function code; ERR outside the domain.
Value math_function(uint8_t code, double x);

// FV(payment, interest, term): an annuity's future value.
Value future_value(double payment, double interest, double term);
// PV(payment, interest, term): an annuity's present value.
Value present_value(double payment, double interest, double term);
// PMT(principal, interest, term): the payment that pays the principal off.
Value payment(double principal, double interest, double term);

// The 1900 day count: serial 1 is 1 January 1900, and 29 February 1900 is
// a day (serial 60), as in the sheets of this family. Years are counted
// from 1900 (0 to 199); the last day is 31 December 2099 (serial 73050).
constexpr int32_t kLastSerial = 73050;
// DATE(year - 1900, month, day): ERR for a day that is no date.
Value date_serial(double year, double month, double day);
// YEAR (from 1900), MONTH, DAY of a serial (its fraction dropped); ERR
// outside 1 to kLastSerial.
enum class DatePart : uint8_t { kYear, kMonth, kDay };
Value date_part(double serial, DatePart part);
// The serial of a calendar date (year in full), or 0 when it is no date of
// the count.
int32_t serial_of(int year, int month, int day);

}  // namespace calc
