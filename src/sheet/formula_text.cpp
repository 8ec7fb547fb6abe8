// Renders formula code as infix text over the formula walk, reading the
// code strictly within the bytes it is given.
#include "sheet/formula_text.h"

#include <cstdio>

#include "sheet/address.h"
#include "sheet/formula_walk.h"
#include "sheet/operator_texts.h"

namespace sheet {
namespace {

constexpr int kMaxNesting = 64;

class Renderer : public WalkVisitor {
 public:
  Renderer(const uint8_t* code, char* out, size_t out_size)
      : code_(code), out_(out), size_(out_size) {}

  void finish(bool walked) {
    if (!walked) emit("?");
    if (size_ > 0) out_[used_ < size_ ? used_ : size_ - 1] = '\0';
  }
  bool fits() const { return fits_; }

  // The visitor of the walk.
  bool operand(uint8_t t, bool first) {
    // A bare range is the whole of its argument.
    if (bare_) return false;
    const uint8_t op = t & kTypeOperatorMask;
    if (first != (op == kOperatorNone)) return false;
    if (!first) {
      const char* text = operator_text(op);
      if (text == nullptr) return false;
      emit(text);
    }
    if (t & kTypeNegate) emit('-');
    return true;
  }
  bool cell(size_t, const uint8_t* corner) {
    reference(corner);
    return true;
  }
  bool range_first(size_t, const uint8_t* corner, bool) {
    reference(corner);
    emit("..");
    return true;
  }
  bool range_last(size_t, const uint8_t* corner, bool bare) {
    reference(corner);
    bare_ = bare;
    return true;
  }
  bool number(size_t at, size_t length) {
    for (size_t i = 0; i < length; ++i) emit(static_cast<char>(code_[at + i]));
    return length > 0;
  }
  bool function(uint8_t code, const Function* f, bool) {
    if (f != nullptr) {
      emit(f->name);
    } else {
      char name[8];
      std::snprintf(name, sizeof name, "FN%02X", code);
      emit(name);
    }
    return true;
  }
  bool separator(uint8_t b) {
    bare_ = false;
    emit(static_cast<char>(b));
    return true;
  }
  bool expression_end(int operands, uint8_t) { return operands > 0; }

 private:
  void emit(char c) {
    if (used_ + 1 < size_) {
      out_[used_++] = c;
    } else {
      fits_ = false;
    }
  }
  void emit(const char* s) {
    while (*s != '\0') emit(*s++);
  }

  void reference(const uint8_t* p) {
    const unsigned row = static_cast<unsigned>(p[0] | (p[1] << 8));
    const uint8_t column = p[2], flags = p[3];
    if (row == 0 || column == 0) {
      emit("ERR");
      return;
    }
    if (flags & kFlagAbsoluteColumn) emit('$');
    char letters[2];
    const size_t n = put_column_letters(column, letters);
    for (size_t i = 0; i < n; ++i) emit(letters[i]);
    if (flags & kFlagAbsoluteRow) emit('$');
    char digits[8];
    std::snprintf(digits, sizeof digits, "%u", row);
    emit(digits);
  }

  const uint8_t* code_;
  char* out_;
  size_t size_;
  size_t used_ = 0;
  bool fits_ = true;
  bool bare_ = false;  // a bare range argument was just read (it is the whole argument)
};

}  // namespace

bool formula_text(const uint8_t* code, size_t available, char* out, size_t out_size) {
  Renderer r(code, out, out_size);
  int terminator = 0;
  size_t at = 0;
  const bool walked =
      walk_formula(code, available, WalkBounds::kStrict, kMaxNesting, r, &terminator, &at) &&
      terminator == kFormulaEnd;
  r.finish(walked && r.fits());
  return walked && r.fits();
}

std::string formula_text(const uint8_t* code, size_t available) {
  char text[4096];
  formula_text(code, available, text, sizeof text);
  return text;
}

}  // namespace sheet
