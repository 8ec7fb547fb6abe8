#include "host/formula_rows.h"

#include "addin/cell_record.h"
#include "host/standin.h"
#include "korshen/encoder_tables.h"
#include "pc/le_bytes.h"

namespace host {
namespace {

// The formula code's bytes (see formula_rows.h): every operand begins with a
// type byte (bit 7 set; bits 5-4 the operand kind, 3-0 the operator that
// joins it to the operand before it); "," and ")" end function arguments
// and a NUL ends the formula.
constexpr uint8_t kTypeBit = 0x80;
constexpr uint8_t kKindMask = 0x30;
constexpr uint8_t kKindCell = 0x00;
constexpr uint8_t kKindNumber = 0x10;
constexpr uint8_t kKindFunction = 0x20;
constexpr uint8_t kOperatorMask = 0x0F;
constexpr uint8_t kComma = 0x2C;
constexpr uint8_t kClose = 0x29;
constexpr uint8_t kEnd = 0x00;

// A reference corner: row (16 bits), column, flags.
constexpr size_t kCornerSize = 4;
constexpr size_t kRangeSize = 2 * kCornerSize;
constexpr uint8_t kAbsoluteRow = 0x01;
// Deepest nesting of function calls walked: more than the longest cell
// record holds (each call takes at least two bytes).
constexpr int kMaxNesting = kMaxRecord / 2;

bool is_terminator(uint8_t b) {
  return b == kComma || b == kClose || b == kEnd;
}

// Bytes of a number's text: digits, point, exponent and their signs.
bool is_number_char(uint8_t c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'E' || c == 'e' || c == '+' || c == '-';
}

struct Corner {
  uint16_t row;
  uint8_t column;
  uint8_t flags;

  bool invalid() const { return row == 0 && column == 0 && flags == 0; }
};

Corner read_corner(const uint8_t* p) {
  return Corner{pc::le16(p), p[2], p[3]};
}

void write_corner(uint8_t* p, const Corner& c) {
  p[0] = static_cast<uint8_t>(c.row);
  p[1] = static_cast<uint8_t>(c.row >> 8);
  p[2] = c.column;
  p[3] = c.flags;
}

// One walk of the code: the first pass only checks that it can be walked,
// the second moves the rows (the walk never depends on the bytes it moves).
class Walker {
 public:
  Walker(uint8_t* code, size_t end, int32_t delta, bool apply)
      : code_(code), end_(end), delta_(delta), apply_(apply) {}

  bool formula() {
    uint8_t terminator = 0;
    return expression(&terminator) && terminator == kEnd && pos_ == end_;
  }

 private:
  // Operands up to the terminator that ends them, which is left unread.
  bool expression(uint8_t* terminator) {
    for (;;) {
      const uint8_t t = code_[pos_];
      if (is_terminator(t)) {
        *terminator = t;
        return true;
      }
      if ((t & kTypeBit) == 0) return false;
      ++pos_;
      if (!operand(t)) return false;
    }
  }

  // The operand after its type byte `t`; operand bytes stand before the end.
  bool operand(uint8_t t) {
    switch (t & kKindMask) {
      case kKindCell:
        if (pos_ + kCornerSize > end_) return false;
        move_cell(code_ + pos_);
        pos_ += kCornerSize;
        return true;
      case kKindNumber:
        while (pos_ < end_ && is_number_char(code_[pos_])) ++pos_;
        return true;
      case kKindFunction:
        return function();
      default:
        if (pos_ + kRangeSize > end_) return false;
        move_range(code_ + pos_);
        pos_ += kRangeSize;
        return true;
    }
  }

  // The function code, then its arguments, if it takes any, each an
  // expression ended by "," or, the last, by ")". A bare-range argument is
  // its 8 corner bytes without a type byte.
  bool function() {
    if (pos_ >= end_ || depth_ >= kMaxNesting) return false;
    const korshen::FunctionEntry* f = korshen::find_function(code_[pos_++]);
    bool arguments;
    if (f != nullptr) {
      arguments = f->form != korshen::FunctionForm::kNoArguments;
    } else {
      // A function the worksheet format does not know: arguments follow when
      // the next byte begins an expression (a type byte with no operator).
      arguments = (code_[pos_] & (kTypeBit | kOperatorMask)) == kTypeBit;
    }
    if (!arguments) return true;
    const uint32_t bare = f != nullptr ? f->bare_range_argument : 0;
    for (uint32_t k = 1;; ++k) {
      if (k == bare) {
        if (pos_ + kRangeSize > end_) return false;
        move_range(code_ + pos_);
        pos_ += kRangeSize;
      }
      uint8_t terminator = 0;
      ++depth_;
      const bool walked = expression(&terminator);
      --depth_;
      if (!walked || terminator == kEnd) return false;
      ++pos_;
      if (terminator == kClose) return true;
    }
  }

  // False when the corner moves off the sheet.
  bool move(Corner* c) const {
    if (c->invalid() || (c->flags & kAbsoluteRow)) return true;
    const int32_t row = c->row + delta_;
    if (row < 1 || row > addin::kMaxRow) return false;
    c->row = static_cast<uint16_t>(row);
    return true;
  }

  void move_cell(uint8_t* p) const {
    if (!apply_) return;
    Corner c = read_corner(p);
    if (!move(&c)) c = Corner{0, 0, 0};
    write_corner(p, c);
  }

  void move_range(uint8_t* p) const {
    if (!apply_) return;
    Corner first = read_corner(p);
    Corner last = read_corner(p + kCornerSize);
    if (!move(&first) || !move(&last)) {
      first = Corner{0, 0, 0};
      last = first;
    } else if (!first.invalid() && !last.invalid() && first.row > last.row) {
      // Top row first again, each row keeping its own absolute flag.
      const uint16_t row = first.row;
      first.row = last.row;
      last.row = row;
      const uint8_t first_flag = first.flags & kAbsoluteRow;
      first.flags =
          static_cast<uint8_t>((first.flags & ~kAbsoluteRow) | (last.flags & kAbsoluteRow));
      last.flags = static_cast<uint8_t>((last.flags & ~kAbsoluteRow) | first_flag);
    }
    write_corner(p, first);
    write_corner(p + kCornerSize, last);
  }

  uint8_t* code_;
  size_t end_;  // the position of the final NUL
  int32_t delta_;
  bool apply_;
  size_t pos_ = 0;
  int depth_ = 0;  // function calls open
};

}  // namespace

bool move_relative_rows(uint8_t* code, size_t size, int32_t delta) {
  if (size == 0 || code[size - 1] != kEnd) return false;
  if (!Walker(code, size - 1, delta, false).formula()) return false;
  if (delta != 0) Walker(code, size - 1, delta, true).formula();
  return true;
}

}  // namespace host
