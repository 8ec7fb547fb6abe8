#include "korshen/encoder.h"

#include "addin/decimal.h"
#include "korshen/encoder_tables.h"
#include "pc/le_bytes.h"
#include "sheet/formula_code.h"
#include "sheet/formula_walk.h"
#include "sheet/function_table.h"

namespace korshen {
namespace {

// Worksheet codes written by the encoder itself.
constexpr uint8_t kSheetReal = 0x00;
constexpr uint8_t kSheetCell = 0x01;
constexpr uint8_t kSheetRange = 0x02;
constexpr uint8_t kSheetReturn = 0x03;
constexpr uint8_t kSheetInteger = 0x05;
constexpr uint8_t kSheetNegate = 0x08;

// Longest number text the encoder reads (digits, point, exponent), with its
// NUL.
constexpr size_t kNumberTextSize = 256;

using sheet::is_terminator;

uint8_t precedence(uint8_t b) {
  if (is_terminator(b)) return kTerminatorPrecedence;
  const uint8_t op = b & sheet::kTypeOperatorMask;
  return op == sheet::kOperatorNone || sheet::is_operator(op) ? sheet::kOperatorPrecedence[op]
                                                              : kBadOperator;
}

// The encoder, a visitor of the formula walk (sheet/formula_walk.h, the
// code read as if NUL bytes followed it): every operand is written as it is
// walked, and its operator waits on the stack until an operator that binds no
// more tightly, or the end of its expression, comes. The first operand of
// each expression stays on the stack as its sentinel.
class Encoder : public sheet::WalkVisitor {
 public:
  Encoder(const uint8_t* code, uint16_t column, uint16_t row, WorksheetKind kind,
          EncodedFormula* out)
      : in_(code), fc_(column), fr_(row), kind_(kind), out_(out) {}

  bool finish() { return put(kSheetReturn); }

  // The visitor of the walk.
  bool operand(uint8_t t, bool first) {
    if (precedence(t) == kBadOperator) return false;
    if (first) return begin_expression() && push(t);
    // Every operand after the first is joined by an operator.
    if ((t & sheet::kTypeOperatorMask) == 0) return false;
    return write_waiting(precedence(t)) && push(t);
  }
  bool operand_end(uint8_t t) { return (t & sheet::kTypeNegate) == 0 || put(kSheetNegate); }
  bool cell(size_t, const uint8_t* corner) {
    uint16_t cw, rw;
    reference(corner, &cw, &rw);
    return put(kSheetCell) && put_word(cw) && put_word(rw);
  }
  bool range_first(size_t, const uint8_t* corner, bool bare) {
    reference(corner, &first_column_, &first_row_);
    // A bare range is its argument's first operand.
    return !bare || (begin_expression() && push(sheet::kTypeRange));
  }
  bool range_last(size_t, const uint8_t* corner, bool) {
    uint16_t cw, rw;
    reference(corner, &cw, &rw);
    return put(kSheetRange) && put_word(first_column_) && put_word(first_row_) && put_word(cw) &&
           put_word(rw);
  }
  bool number(size_t at, size_t length);
  bool function(uint8_t code, const sheet::Function* f, bool arguments);
  bool separator(uint8_t b);
  bool expression_end(int operands, uint8_t terminator);

 private:
  // An open function call.
  struct Call {
    const sheet::Function* function;
    const WorksheetFunction* sheet;
    unsigned count;  // its arguments so far
  };

  bool put(uint8_t b) {
    if (out_->length >= kEncodedSize) return false;
    out_->code[out_->length++] = b;
    return true;
  }
  bool put_word(uint16_t w) {
    return put(static_cast<uint8_t>(w)) && put(static_cast<uint8_t>(w >> 8));
  }

  bool push(uint8_t t) {
    if (depth_ >= kOperatorStackSize) return false;
    stack_[depth_++] = t;
    return true;
  }
  bool begin_expression() {
    if (expressions_ >= kOperatorStackSize) return false;
    bases_[expressions_++] = static_cast<uint16_t>(depth_);
    return true;
  }
  // Writes the waiting operators of the expression that bind at least as
  // tightly as `p`. The sentinel stays, even when it wrongly carries an
  // operator.
  bool write_waiting(uint8_t p) {
    const size_t base = bases_[expressions_ - 1];
    while (depth_ > base + 1 && precedence(stack_[depth_ - 1]) >= p) {
      if (!put(kOperatorCode[stack_[--depth_] & sheet::kTypeOperatorMask])) return false;
    }
    return true;
  }

  // The worksheet's column and row words of one host reference corner.
  void reference(const uint8_t* corner, uint16_t* cw, uint16_t* rw) const {
    const uint16_t row = pc::le16(corner);
    const uint8_t column = corner[2], flags = corner[3];
    const uint16_t col0 = static_cast<uint16_t>(column - 1);
    const uint16_t row0 = static_cast<uint16_t>(row - 1);
    if (col0 == 254) {
      *cw = fc_;
    } else if (flags & sheet::kFlagAbsoluteColumn) {
      *cw = col0;
    } else {
      *cw = relative_column(col0, fc_);
    }
    const uint16_t limit = kind_ == WorksheetKind::kWks ? 2048 : 8192;
    if (row0 == 0xFFFE) {
      *rw = fr_;
    } else if (row0 >= limit) {
      *rw = 0xFFFF;
      *cw = 0xFFFF;
    } else if (flags & sheet::kFlagAbsoluteRow) {
      *rw = row0;
    } else {
      *rw = relative_row(row0, fr_);
    }
  }
  // A relative column: bit 15 and the offset's low 8 bits (a column needs no
  // more), the form every reader of these files takes right; 14 bits of a
  // negative offset are read as a far column by some.
  static uint16_t relative_column(uint16_t target, uint16_t own) {
    return static_cast<uint16_t>(0x8000 | ((target - own) & 0x00FF));
  }
  // A relative row: bit 15 and the offset's low 14 bits in two's complement.
  // Readers that take 13 or 14 bits, or the sum modulo the sheet's rows, read
  // it right; no form serves a reader that takes the offset as a sign bit
  // and a magnitude as well.
  static uint16_t relative_row(uint16_t target, uint16_t own) {
    return static_cast<uint16_t>(((target - own) | 0x8000) & ~0x4000);
  }

  const uint8_t* in_;
  uint16_t fc_;
  uint16_t fr_;
  WorksheetKind kind_;
  EncodedFormula* out_;
  uint8_t stack_[kOperatorStackSize];
  size_t depth_ = 0;
  uint16_t bases_[kOperatorStackSize];  // each open expression's sentinel place
  size_t expressions_ = 0;
  Call calls_[kOperatorStackSize];
  size_t open_calls_ = 0;
  uint16_t first_column_ = 0, first_row_ = 0;  // a range's first corner
};

// A number: its decimal text as a real; the whole text must read as one.
bool Encoder::number(size_t at, size_t length) {
  if (length + 1 > kNumberTextSize) return false;
  char text[kNumberTextSize];
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(in_[at + i]);
  text[length] = '\0';
  uint64_t bits = 0;
  const char* stop = addin::TextToReal(text, &bits);
  if (static_cast<size_t>(stop - text) != length) return false;
  if (!put(kSheetReal)) return false;
  for (int i = 0; i < 8; ++i) {
    if (!put(static_cast<uint8_t>(bits >> (8 * i)))) return false;
  }
  return true;
}

bool Encoder::function(uint8_t code, const sheet::Function* f, bool) {
  const WorksheetFunction* w = find_worksheet_function(code);
  if (f == nullptr || w == nullptr) return false;
  if (w->wk1_only && kind_ != WorksheetKind::kWk1) return false;
  if (f->arity == sheet::Arity::kNone) return put(w->sheet_code);
  if (open_calls_ >= kOperatorStackSize) return false;
  calls_[open_calls_++] = Call{f, w, 0};
  return true;
}

// An argument ended by "," or ")": after the last, its default argument, the
// worksheet code and, for a counted function, the count.
bool Encoder::separator(uint8_t b) {
  if (b != sheet::kArgumentSeparator && b != sheet::kArgumentsEnd) return true;
  Call& call = calls_[open_calls_ - 1];
  ++call.count;
  if (b == sheet::kArgumentSeparator) return true;
  --open_calls_;
  const WorksheetFunction& w = *call.sheet;
  if (w.default_when != 0 && call.count == w.default_when) {
    if (!put(kSheetInteger) || !put_word(w.default_value)) return false;
  }
  if (!put(w.sheet_code)) return false;
  if (call.function->arity == sheet::Arity::kCounted) {
    if (call.count > 255) return false;
    return put(static_cast<uint8_t>(call.count));
  }
  return true;
}

// The end of an expression: its waiting operators are written; it must hold
// just its sentinel then, one joined by no operator. An argument's sentinel
// goes.
bool Encoder::expression_end(int operands, uint8_t terminator) {
  if (operands == 0) return false;  // an empty argument, or no operand at all
  if (!write_waiting(precedence(terminator))) return false;
  const size_t base = bases_[--expressions_];
  if (depth_ != base + 1 || (stack_[base] & sheet::kTypeOperatorMask) != 0) return false;
  if (expressions_ > 0) --depth_;
  return true;
}

}  // namespace

EncodeStatus encode_formula(const uint8_t* host_code, size_t available, uint16_t column,
                            uint16_t row, WorksheetKind kind, EncodedFormula* out) {
  out->length = 0;
  Encoder encoder(host_code, column, row, kind, out);
  int terminator = 0;
  size_t at = 0;
  const bool walked =
      sheet::walk_formula(host_code, available, sheet::WalkBounds::kNulPadded,
                          static_cast<int>(kOperatorStackSize), encoder, &terminator, &at);
  if (!walked || terminator != sheet::kFormulaEnd || !encoder.finish()) {
    out->length = 0;
    return EncodeStatus::kNotConvertible;
  }
  return EncodeStatus::kOk;
}

}  // namespace korshen
