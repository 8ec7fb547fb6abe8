#include "sheet/formula_parse.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "sheet/address.h"
#include "sheet/formula_code.h"
#include "sheet/function_table.h"
#include "sheet/operator_texts.h"

namespace sheet {
namespace {

constexpr int kMaxNesting = 64;

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_name_char(char c) {
  return is_letter(c) || is_digit(c) || c == '#' || c == '_';
}
// What may not follow a cell or a number ("#" may: it begins #AND#).
bool runs_on(char c) {
  return is_letter(c) || is_digit(c) || c == '_';
}

struct Corner {
  uint16_t row = 0;
  uint8_t column = 0;
  uint8_t flags = 0;
};

class Parser {
 public:
  Parser(std::string_view text, uint8_t* out) : text_(text), out_(out) {}

  bool run(uint16_t* length, std::string* error) {
    bool ok = expression(0, 0);
    if (ok) {
      blanks();
      if (pos_ < text_.size())
        ok = fail(text_[pos_] == ')'   ? "\")\" without \"(\""
                  : text_[pos_] == ',' ? "\",\" outside a function"
                                       : "expected an operator");
    }
    if (!ok) {
      *error = message_;
      return false;
    }
    *length = static_cast<uint16_t>(used_);
    return true;
  }

 private:
  bool fail(const std::string& what) {
    if (message_.empty()) {
      message_ = what + " at character " + std::to_string(pos_ + 1);
    }
    return false;
  }
  char peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  void blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool put(uint8_t b) {
    if (used_ >= kParsedFormulaSize) return fail("the formula is too long");
    out_[used_++] = b;
    return true;
  }
  bool put_word(uint16_t v) {
    return put(static_cast<uint8_t>(v)) && put(static_cast<uint8_t>(v >> 8));
  }
  bool put_corner(const Corner& c) { return put_word(c.row) && put(c.column) && put(c.flags); }

  // operand (operator operand)*, up to the end, "," or ")".
  bool expression(uint8_t op, int depth) {
    if (depth > kMaxNesting) return fail("the formula nests too deeply");
    if (!operand(op, depth)) return false;
    for (;;) {
      blanks();
      const char c = peek();
      if (c == '\0' || c == ',' || c == ')') return true;
      uint8_t code = 0;
      if (!operator_code(&code)) return false;
      if (!operand(code, depth)) return false;
    }
  }

  bool operator_code(uint8_t* code) {
    for (size_t i = 0; i < kOperatorSpellingCount; ++i) {
      const OperatorSpelling& o = kOperatorSpellings[i];
      size_t n = 0;
      while (o.text[n] != '\0' && upper(peek(n)) == o.text[n]) ++n;
      if (o.text[n] != '\0') continue;
      if (o.word && is_name_char(peek(n))) continue;
      pos_ += n;
      *code = o.op;
      return true;
    }
    return fail("expected an operator");
  }

  bool operand(uint8_t op, int depth) {
    blanks();
    while (peek() == '+') {  // a unary plus changes nothing
      ++pos_;
      blanks();
    }
    uint8_t negate = 0;
    if (peek() == '-') {
      ++pos_;
      blanks();
      if (peek() == '-' || peek() == '+') {
        // A second sign: the negated operand goes into parentheses.
        if (!put(static_cast<uint8_t>(kTypeFunction | kTypeNegate | op)) ||
            !put(kFunctionParentheses)) {
          return false;
        }
        if (!operand(0, depth + 1)) return false;
        return put(')');
      }
      negate = kTypeNegate;
    }
    const uint8_t type_bits = static_cast<uint8_t>(negate | op);
    const char c = peek();
    if (c == '(') {
      ++pos_;
      if (!put(static_cast<uint8_t>(kTypeFunction | type_bits)) || !put(kFunctionParentheses))
        return false;
      if (!argument(depth)) return false;
      blanks();
      if (peek() == ',') return fail("\",\" inside parentheses");
      if (peek() != ')') return fail("expected \")\"");
      ++pos_;
      return put(')');
    }
    if (is_digit(c) || c == '.') return number(type_bits);
    if (c == '$' || is_letter(c) || c == '#') return name(type_bits, depth);
    if (c == '\0') return fail("expected an operand at the end");
    return fail(std::string("expected an operand, not \"") + c + "\"");
  }

  bool argument(int depth) {
    blanks();
    if (peek() == ')' || peek() == ',' || peek() == '\0') return fail("an empty argument");
    return expression(0, depth + 1);
  }

  bool number(uint8_t type_bits) {
    if (!put(static_cast<uint8_t>(kTypeNumber | type_bits))) return false;
    const size_t start = pos_;
    size_t digits = 0;
    while (is_digit(peek())) {
      ++digits;
      if (!put(static_cast<uint8_t>(text_[pos_++]))) return false;
    }
    if (peek() == '.') {
      if (!put(static_cast<uint8_t>(text_[pos_++]))) return false;
      while (is_digit(peek())) {
        ++digits;
        if (!put(static_cast<uint8_t>(text_[pos_++]))) return false;
      }
    }
    if (digits == 0) {
      pos_ = start;
      return fail("a number without digits");
    }
    if (upper(peek()) == 'E') {
      size_t n = 1;
      if (peek(n) == '+' || peek(n) == '-') ++n;
      if (!is_digit(peek(n))) {
        pos_ += n;
        return fail("an exponent without digits");
      }
      while (n > 0) {
        if (!put(static_cast<uint8_t>(upper(text_[pos_++])))) return false;
        --n;
      }
      while (is_digit(peek())) {
        if (!put(static_cast<uint8_t>(text_[pos_++]))) return false;
      }
    }
    if (runs_on(peek())) return fail("a number running into a name");
    return true;
  }

  // A cell at the position: [$]letters[$]digits not followed by a name
  // character; false (and the position unchanged) when there is none.
  bool try_cell(Corner* corner, bool* invalid_column) {
    size_t n = 0;
    uint8_t flags = 0;
    if (peek(n) == '$') {
      flags |= kFlagAbsoluteColumn;
      ++n;
    }
    // Four letters are one too many for a cell: a name.
    unsigned column = 0;
    const size_t letters = read_column_letters(text_, pos_ + n, 4, &column);
    if (letters == 0 || letters > 3) return false;
    n += letters;
    if (peek(n) == '$') {
      flags |= kFlagAbsoluteRow;
      ++n;
    }
    unsigned long row = 0;
    const size_t digits = read_row_digits(text_, pos_ + n, text_.size(), 1000000, &row);
    n += digits;
    if (digits == 0 || runs_on(peek(n)) || peek(n) == '(') return false;
    if (column > 254 || letters > 2) {
      *invalid_column = true;
      return false;
    }
    if (row == 0 || row > 65535) {
      *invalid_column = false;
      pos_ += n;
      return fail("row " + std::to_string(row) + " is outside 1 to 65535");
    }
    corner->row = static_cast<uint16_t>(row);
    corner->column = static_cast<uint8_t>(column);
    corner->flags = flags;
    pos_ += n;
    return true;
  }

  // One corner of a range: a cell or ERR (the invalid reference).
  bool corner(Corner* c) {
    blanks();
    bool bad_column = false;
    if (try_cell(c, &bad_column)) return true;
    if (!message_.empty()) return false;
    if (bad_column) return fail("a column past IT");
    if (upper(peek()) == 'E' && upper(peek(1)) == 'R' && upper(peek(2)) == 'R' &&
        !is_name_char(peek(3))) {
      pos_ += 3;
      *c = Corner{};
      return true;
    }
    return fail("expected a cell");
  }

  bool range_rest(Corner first, Corner* last) {
    pos_ += 2;  // ".."
    if (!corner(last)) return false;
    // The first corner top left: columns, then rows, each with its flag.
    if (first.column > last->column) {
      const uint8_t fa = first.flags & kFlagAbsoluteColumn;
      const uint8_t la = last->flags & kFlagAbsoluteColumn;
      std::swap(first.column, last->column);
      first.flags = static_cast<uint8_t>((first.flags & ~kFlagAbsoluteColumn) | la);
      last->flags = static_cast<uint8_t>((last->flags & ~kFlagAbsoluteColumn) | fa);
    }
    if (first.row > last->row) {
      const uint8_t fa = first.flags & kFlagAbsoluteRow;
      const uint8_t la = last->flags & kFlagAbsoluteRow;
      std::swap(first.row, last->row);
      first.flags = static_cast<uint8_t>((first.flags & ~kFlagAbsoluteRow) | la);
      last->flags = static_cast<uint8_t>((last->flags & ~kFlagAbsoluteRow) | fa);
    }
    return put_corner(first) && put_corner(*last);
  }

  // A range written bare (a function's range argument): its 8 corner bytes.
  bool bare_range() {
    blanks();
    Corner first, last;
    if (!corner(&first)) return false;
    blanks();
    if (peek() != '.' || peek(1) != '.') return fail("expected a range such as A1..B2");
    return range_rest(first, &last);
  }

  bool name(uint8_t type_bits, int depth) {
    // A cell or a range.
    Corner first;
    bool bad_column = false;
    const size_t start = pos_;
    bool is_cell = try_cell(&first, &bad_column);
    if (!message_.empty()) return false;
    bool invalid = false;
    if (!is_cell && upper(peek()) == 'E' && upper(peek(1)) == 'R' && upper(peek(2)) == 'R') {
      size_t n = 3;
      while (peek(n) == ' ') ++n;
      if (peek(n) == '.' && peek(n + 1) == '.') {
        pos_ += 3;
        invalid = true;
      }
    }
    if (is_cell || invalid) {
      blanks();
      if (peek() == '.' && peek(1) == '.') {
        Corner last;
        return put(static_cast<uint8_t>(kTypeRange | type_bits)) && range_rest(first, &last);
      }
      return put(static_cast<uint8_t>(kTypeCell | type_bits)) && put_corner(first);
    }
    if (bad_column) return fail("a column past IT");
    // A function.
    std::string word;
    while (is_name_char(peek())) word += upper(text_[pos_++]);
    const Function* f = nullptr;
    uint8_t code = 0;
    if (!lookup(word, &f, &code)) {
      pos_ = start;
      return fail("unknown function \"" + word + "\"");
    }
    if (!put(static_cast<uint8_t>(kTypeFunction | type_bits)) || !put(code)) return false;
    blanks();
    const bool no_arguments = f != nullptr && f->arity == Arity::kNone;
    if (peek() != '(') {
      if (f == nullptr || no_arguments) return true;
      return fail(word + " needs its arguments in parentheses");
    }
    ++pos_;
    if (no_arguments) {
      blanks();
      if (peek() != ')') return fail(word + " takes no arguments");
      ++pos_;
      return true;
    }
    for (int index = 1;; ++index) {
      if (f != nullptr && f->bare_range == index) {
        if (!bare_range()) return false;
      } else if (!argument(depth)) {
        return false;
      }
      blanks();
      if (peek() == ')') {
        ++pos_;
        return put(')');
      }
      if (peek() != ',') return fail("expected \",\" or \")\"");
      ++pos_;
      if (!put(',')) return false;
    }
  }

  // A function by its name, or FNxx by its code.
  static bool lookup(const std::string& word, const Function** f, uint8_t* code) {
    if (word.empty()) return false;
    for (const Function& n : kFunctions) {
      if (n.name[0] == '\0') continue;
      if (word == n.name) {
        *f = &n;
        *code = n.code;
        return true;
      }
    }
    unsigned value = 0;
    if (word.size() == 4 && word[0] == 'F' && word[1] == 'N' &&
        std::sscanf(word.c_str() + 2, "%2x", &value) == 1 &&
        std::isxdigit(static_cast<unsigned char>(word[2])) &&
        std::isxdigit(static_cast<unsigned char>(word[3]))) {
      *f = find_function(static_cast<uint8_t>(value));
      *code = static_cast<uint8_t>(value);
      return true;
    }
    return false;
  }

  std::string_view text_;
  size_t pos_ = 0;
  uint8_t* out_;
  size_t used_ = 0;
  std::string message_;
};

}  // namespace

bool parse_formula(std::string_view text, uint8_t* out, uint16_t* length, std::string* error) {
  Parser p(text, out);
  return p.run(length, error);
}

bool parse_formula(std::string_view text, std::vector<uint8_t>* code, std::string* error) {
  uint8_t out[kParsedFormulaSize];
  uint16_t length = 0;
  if (!parse_formula(text, out, &length, error)) return false;
  code->assign(out, out + length);
  return true;
}

}  // namespace sheet
