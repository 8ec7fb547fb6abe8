// A formula compiled from its formula code for evaluation: the operands and
// operators in postfix order, numbers read once, references as positions.
// The code is read by the shared formula walk; compiling fails (the
// formula's value is then ERR) where the code is malformed: a byte that
// begins no operand, an operator bit pattern with no operator, a first
// operand joined by an operator or a later one by none, an empty argument,
// a number without digits, or more steps than a program holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace calc {

enum class StepKind : uint8_t {
  kNumber,    // push `number`
  kCell,      // push the value of the cell (row1, column1)
  kRange,     // push the range (row1, column1)..(row2, column2)
  kBadRef,    // push ERR: the invalid reference, or a corner outside the sheet
  kNegate,    // negate the top value
  kOperator,  // the two top values joined by operator `code`
  kCall,      // function `code` of the top `count` values
};

// 12 bytes: the operand (a number, or a cell's or range's corners) packed
// behind the kind.
struct Step {
  StepKind kind;
  uint8_t code;    // operator or function code
  uint16_t count;  // kCall: arguments
  uint8_t operand[8];

  // kCell, kRange: the first corner (row1, column1), the last (row2,
  // column2); a column of 255 is outside the sheet.
  uint16_t row1() const { return static_cast<uint16_t>(operand[0] | (operand[1] << 8)); }
  uint16_t row2() const { return static_cast<uint16_t>(operand[2] | (operand[3] << 8)); }
  uint8_t column1() const { return operand[4]; }
  uint8_t column2() const { return operand[5]; }
  void set_corners(uint16_t r1, uint8_t c1, uint16_t r2, uint8_t c2) {
    operand[0] = static_cast<uint8_t>(r1);
    operand[1] = static_cast<uint8_t>(r1 >> 8);
    operand[2] = static_cast<uint8_t>(r2);
    operand[3] = static_cast<uint8_t>(r2 >> 8);
    operand[4] = c1;
    operand[5] = c2;
  }
  // kNumber.
  double number() const {
    double d;
    std::memcpy(&d, operand, sizeof d);
    return d;
  }
  void set_number(double d) { std::memcpy(operand, &d, sizeof d); }
};

// Steps a formula may take: more than its code can spell in the longest
// cell record.
constexpr size_t kMaxSteps = 2048;

enum class CompileStatus : uint8_t { kOk, kMalformed, kTooLong };

struct CompileResult {
  CompileStatus status;
  size_t steps;           // steps written
  bool unknown_function;  // a function code the function table does not know
  bool volatile_call;     // RAND or TODAY
};

// Compiles the code at `code` (`length` bytes; it ends at its NUL or at the
// end) into `out` (kMaxSteps steps).
CompileResult compile_formula(const uint8_t* code, size_t length, Step* out);

}  // namespace calc
