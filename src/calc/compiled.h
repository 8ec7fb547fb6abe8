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
#include <vector>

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

// 8 bytes: the operand packed behind the kind and the code.
struct Step {
  StepKind kind;
  uint8_t code;  // operator or function code
  uint8_t operand[6];

  // kCell, kRange: the first corner (row1, column1), the last (row2,
  // column2); a column of 255 is outside the sheet.
  uint16_t row1() const { return word(0); }
  uint16_t row2() const { return word(2); }
  uint8_t column1() const { return operand[4]; }
  uint8_t column2() const { return operand[5]; }
  void set_corners(uint16_t r1, uint8_t c1, uint16_t r2, uint8_t c2) {
    set_word(0, r1);
    set_word(2, r2);
    operand[4] = c1;
    operand[5] = c2;
  }
  // kCall: the arguments.
  uint16_t count() const { return word(0); }
  void set_count(uint16_t n) { set_word(0, n); }
  // kNumber: the number's place in the formulas' number table.
  uint32_t number() const { return static_cast<uint32_t>(word(0) | (word(2) << 16)); }
  void set_number(uint32_t index) {
    set_word(0, static_cast<uint16_t>(index));
    set_word(2, static_cast<uint16_t>(index >> 16));
  }

 private:
  uint16_t word(int at) const {
    return static_cast<uint16_t>(operand[at] | (operand[at + 1] << 8));
  }
  void set_word(int at, uint16_t w) {
    operand[at] = static_cast<uint8_t>(w);
    operand[at + 1] = static_cast<uint8_t>(w >> 8);
  }
};
static_assert(sizeof(Step) == 8);

// The numbers of every formula compiled, each distinct one (by its bits)
// once: a sheet's formulas repeat a few constants many times.
class NumberTable {
 public:
  // The place of `d`, added if new.
  uint32_t place(double d);
  double at(uint32_t i) const { return numbers_[i]; }
  size_t size() const { return numbers_.size(); }
  // The place of the number spelt `text` (`length` characters) when it was
  // met lately, so that a constant's text is read once; `remember` keeps it.
  bool recall(const char* text, size_t length, uint32_t* place) const;
  void remember(const char* text, size_t length, uint32_t place);

 private:
  void grow();
  std::vector<double> numbers_;
  std::vector<uint32_t> slots_;  // open addressing: place + 1, 0 for empty
  // Texts lately read: a direct-mapped table of the short ones.
  static constexpr size_t kTexts = 64;
  static constexpr size_t kTextLength = 23;
  struct Text {
    uint8_t length = 0;  // 0: empty
    char text[kTextLength];
    uint32_t place;
  };
  static size_t text_slot(const char* text, size_t length);
  Text texts_[kTexts];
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
// end) into `out` (kMaxSteps steps), its numbers into `numbers`.
CompileResult compile_formula(const uint8_t* code, size_t length, Step* out, NumberTable* numbers);

}  // namespace calc
