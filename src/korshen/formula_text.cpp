// Renders host formula code as infix text, reading it strictly within the
// bytes it is given.
#include "korshen/formula_text.h"

#include <cstdio>

#include "korshen/decoder.h"
#include "korshen/formula_text_names.h"

namespace korshen {
namespace {

constexpr int kMaxNesting = 64;

class Renderer {
 public:
  Renderer(const uint8_t* code, size_t available, char* out, size_t out_size)
      : code_(code), available_(available), out_(out), size_(out_size) {}

  bool run() {
    const bool ok = expression(0) && peek() == 0 && fits_;
    if (!ok) emit("?");
    if (size_ > 0) out_[used_ < size_ ? used_ : size_ - 1] = '\0';
    return ok && fits_;
  }

 private:
  // The next byte, or -1 past the end of the code.
  int peek() const { return pos_ < available_ ? code_[pos_] : -1; }
  bool take(uint8_t* b) {
    if (pos_ >= available_) return false;
    *b = code_[pos_++];
    return true;
  }
  bool take_word(uint16_t* w) {
    uint8_t lo, hi;
    if (!take(&lo) || !take(&hi)) return false;
    *w = static_cast<uint16_t>(lo | (hi << 8));
    return true;
  }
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

  static bool is_terminator(int b) {
    return b == 0 || b == kArgumentSeparator || b == kArgumentsEnd;
  }

  bool reference() {
    uint16_t row;
    uint8_t column, flags;
    if (!take_word(&row) || !take(&column) || !take(&flags)) return false;
    if (row == 0 || column == 0) {
      emit("ERR");
      return true;
    }
    if (flags & kFlagAbsoluteColumn) emit('$');
    const unsigned c = column - 1u;
    if (c >= 26) emit(static_cast<char>('A' + c / 26 - 1));
    emit(static_cast<char>('A' + c % 26));
    if (flags & kFlagAbsoluteRow) emit('$');
    char digits[8];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(row));
    emit(digits);
    return true;
  }

  bool range() {
    if (!reference()) return false;
    emit("..");
    return reference();
  }

  bool number() {
    int n = 0;
    for (int b = peek(); b > 0 && b < 0x80 && !is_terminator(b); b = peek(), ++n) {
      emit(static_cast<char>(b));
      ++pos_;
    }
    return n > 0;
  }

  bool function(int depth) {
    uint8_t code;
    if (!take(&code)) return false;
    const FunctionName* f = function_name(code);
    // A call with arguments goes straight on with its first argument, an
    // operand that no operator joins.
    const int next = peek();
    const bool has_arguments =
        f != nullptr ? !f->no_arguments : (next >= 0x80 && (next & kTypeOperatorMask) == 0);
    if (f != nullptr) {
      emit(f->name);
    } else {
      char name[8];
      std::snprintf(name, sizeof name, "FN%02X", code);
      emit(name);
    }
    if (!has_arguments) return true;
    emit('(');
    for (int argument = 1;; ++argument) {
      if (f != nullptr && f->bare_range == argument) {
        if (!range()) return false;
      } else if (!expression(depth + 1)) {
        return false;
      }
      uint8_t t;
      if (!take(&t)) return false;
      if (t == kArgumentsEnd) break;
      if (t != kArgumentSeparator) return false;
      emit(',');
    }
    emit(')');
    return true;
  }

  bool expression(int depth) {
    if (depth > kMaxNesting) return false;
    for (bool first = true;; first = false) {
      uint8_t t;
      if (!take(&t) || t < 0x80) return false;
      const uint8_t op = t & kTypeOperatorMask;
      if (first != (op == 0)) return false;
      if (!first) {
        const char* text = operator_text(op);
        if (text == nullptr) return false;
        emit(text);
      }
      if (t & kTypeNegate) emit('-');
      bool ok = false;
      switch (t & kTypeKindMask) {
        case kTypeCell& kTypeKindMask:
          ok = reference();
          break;
        case kTypeNumber& kTypeKindMask:
          ok = number();
          break;
        case kTypeFunction& kTypeKindMask:
          ok = function(depth);
          break;
        default:
          ok = range();
          break;
      }
      if (!ok) return false;
      const int next = peek();
      if (is_terminator(next)) return true;
      if (next < 0x80) return false;
    }
  }

  const uint8_t* code_;
  size_t available_;
  size_t pos_ = 0;
  char* out_;
  size_t size_;
  size_t used_ = 0;
  bool fits_ = true;
};

}  // namespace

bool formula_text(const uint8_t* code, size_t available, char* out, size_t out_size) {
  Renderer r(code, available, out, out_size);
  return r.run();
}

std::string formula_text(const uint8_t* code, size_t available) {
  char text[4096];
  formula_text(code, available, text, sizeof text);
  return text;
}

}  // namespace korshen
