// A value as the sheet computes it: a number, or one of the two error
// values, ERR (an error: a division by zero, an argument out of a
// function's domain, a reference that is no cell) and NA (a value not
// available, the function NA). Both propagate through every operator and
// through every function except those that test for them (ISERR, ISNA) and
// those that pick one of their arguments (IF, CHOOSE). Where both meet, ERR
// wins.
//
// In a cell record the value of a formula is an 8-byte double: ERR and NA
// are written as two not-a-number patterns (below). Reading a double, every
// value that is not finite other than the NA pattern is ERR.
#pragma once

#include <cstdint>
#include <cstring>

namespace calc {

enum class ValueKind : uint8_t { kNumber, kErr, kNa };

// The patterns of the error values in a cell's 8 bytes: ERR is the
// "indefinite" that an invalid operation of the PC's floating-point unit
// gives, NA a quiet not-a-number of its own.
constexpr uint64_t kErrBits = 0xFFF8000000000000ull;
constexpr uint64_t kNaBits = 0x7FF8000000000A00ull;

struct Value {
  ValueKind kind = ValueKind::kNumber;
  double number = 0.0;

  static constexpr Value of(double n) { return {ValueKind::kNumber, n}; }
  static constexpr Value err() { return {ValueKind::kErr, 0.0}; }
  static constexpr Value na() { return {ValueKind::kNa, 0.0}; }
  constexpr bool is_number() const { return kind == ValueKind::kNumber; }
  constexpr bool is_error() const { return kind != ValueKind::kNumber; }
};

inline uint64_t double_bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}
inline double bits_double(uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// The value of a cell's 8-byte double.
inline Value value_of_bits(uint64_t bits) {
  if (((bits >> 52) & 0x7FF) != 0x7FF) return Value::of(bits_double(bits));
  return bits == kNaBits ? Value::na() : Value::err();
}
inline Value value_of_double(double d) {
  return value_of_bits(double_bits(d));
}

// The 8-byte double a value is written as.
inline uint64_t bits_of_value(Value v) {
  switch (v.kind) {
    case ValueKind::kNumber:
      return double_bits(v.number);
    case ValueKind::kNa:
      return kNaBits;
    default:
      return kErrBits;
  }
}

// A computed number that is not finite is ERR.
inline Value checked(double n) {
  return ((double_bits(n) >> 52) & 0x7FF) == 0x7FF ? Value::err() : Value::of(n);
}

// Of two values where one propagates: ERR before NA before the number.
inline Value worse(Value a, Value b) {
  if (a.kind == ValueKind::kErr || b.kind == ValueKind::kErr) return Value::err();
  if (a.kind == ValueKind::kNa || b.kind == ValueKind::kNa) return Value::na();
  return a;
}

}  // namespace calc
