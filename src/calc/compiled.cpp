// Compiles formula code over the shared walk: operands go out as they come,
// operators wait on a stack of their own until one that binds less tightly
// (or the end of the expression) comes, the order the sheet's precedence
// gives (equal precedence groups from the left).
#include "calc/compiled.h"

#include <utility>

#include "addin/decimal.h"
#include "sheet/formula_code.h"
#include "sheet/formula_walk.h"

namespace calc {
namespace {

constexpr int kMaxNesting = 100;
constexpr uint8_t kFunctionRand = 0x05;
constexpr uint8_t kFunctionToday = 0x32;
constexpr size_t kMaxNumberText = 64;

size_t hash(uint64_t bits) {
  bits ^= bits >> 33;
  bits *= 0xFF51AFD7ED558CCDull;
  bits ^= bits >> 33;
  return static_cast<size_t>(bits);
}

class Compiler : public sheet::WalkVisitor {
 public:
  Compiler(const uint8_t* code, Step* out, NumberTable* numbers)
      : code_(code), out_(out), numbers_(numbers) {}

  CompileResult result(bool walked) const {
    CompileStatus status = CompileStatus::kOk;
    if (too_long_) {
      status = CompileStatus::kTooLong;
    } else if (!walked || !ok_ || depth_ != 0) {
      status = CompileStatus::kMalformed;
    }
    return {status, used_, unknown_, volatile_};
  }

  bool operand(uint8_t type, bool first) {
    const uint8_t op = type & sheet::kTypeOperatorMask;
    if (first) {
      if (op != sheet::kOperatorNone) return fail();
      return true;
    }
    if (!sheet::is_operator(op)) return fail();
    const uint8_t precedence = sheet::kOperatorPrecedence[op];
    while (waiting_ > base_[depth_] &&
           sheet::kOperatorPrecedence[operators_[waiting_ - 1]] >= precedence) {
      if (!emit_operator(operators_[--waiting_])) return false;
    }
    if (waiting_ >= kMaxSteps) return too_long();
    operators_[waiting_++] = op;
    return true;
  }
  bool operand_end(uint8_t type) {
    if ((type & sheet::kTypeKindMask) == sheet::kKindFunction) {
      if (frames_ == 0) return fail();
      const Frame& f = frame_[--frames_];
      Step s{};
      s.kind = StepKind::kCall;
      s.code = f.code;
      s.set_count(f.count);
      if (!emit(s)) return false;
    }
    if (type & sheet::kTypeNegate) {
      Step s{};
      s.kind = StepKind::kNegate;
      return emit(s);
    }
    return true;
  }
  bool cell(size_t, const uint8_t* corner) {
    Step s{};
    s.kind = StepKind::kCell;
    s.set_corners(row_of(corner), corner[2], 0, 0);
    if (!valid(s.row1(), s.column1())) s.kind = StepKind::kBadRef;
    return emit(s);
  }
  bool range_first(size_t, const uint8_t* corner, bool) {
    first_row_ = row_of(corner);
    first_column_ = corner[2];
    return true;
  }
  bool range_last(size_t, const uint8_t* corner, bool) {
    Step s{};
    s.kind = StepKind::kRange;
    uint16_t r1 = first_row_, r2 = row_of(corner);
    uint8_t c1 = first_column_, c2 = corner[2];
    if (!valid(r1, c1) || !valid(r2, c2)) s.kind = StepKind::kBadRef;
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    s.set_corners(r1, c1, r2, c2);
    return emit(s);
  }
  bool number(size_t at, size_t length) {
    if (length == 0 || length >= kMaxNumberText) return fail();
    char text[kMaxNumberText];
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(code_[at + i]);
    text[length] = '\0';
    uint32_t place = 0;
    if (!numbers_->recall(text, length, &place)) {
      double value = 0.0;
      const char* stop = addin::TextToReal(text, &value);
      if (stop != text + length) return fail();
      place = numbers_->place(value);
      numbers_->remember(text, length, place);
    }
    Step s{};
    s.kind = StepKind::kNumber;
    s.set_number(place);
    return emit(s);
  }
  bool function(uint8_t code, const sheet::Function* f, bool) {
    if (f == nullptr) unknown_ = true;
    if (code == kFunctionRand || code == kFunctionToday) volatile_ = true;
    if (frames_ >= kMaxNesting + 2) return fail();
    frame_[frames_++] = {code, 0};
    return true;
  }
  bool separator(uint8_t b) {
    if (b == '(') {
      if (depth_ + 1 >= kMaxNesting + 2) return fail();
      base_[++depth_] = waiting_;
    } else if (b == sheet::kArgumentsEnd) {
      --depth_;
    }
    return true;
  }
  bool expression_end(int operands, uint8_t terminator) {
    if (operands == 0) return fail();
    while (waiting_ > base_[depth_]) {
      if (!emit_operator(operators_[--waiting_])) return false;
    }
    if (terminator != sheet::kFormulaEnd) {
      if (frames_ == 0 || depth_ == 0) return fail();
      ++frame_[frames_ - 1].count;
    } else if (depth_ != 0) {
      return fail();
    }
    return true;
  }

 private:
  struct Frame {
    uint8_t code;
    uint16_t count;
  };

  static uint16_t row_of(const uint8_t* corner) {
    return static_cast<uint16_t>(corner[0] | (corner[1] << 8));
  }
  static bool valid(uint16_t row, uint8_t column) {
    return row != 0 && column != 0 && column <= 254;
  }
  bool fail() {
    ok_ = false;
    return false;
  }
  bool too_long() {
    too_long_ = true;
    return false;
  }
  bool emit(const Step& s) {
    if (used_ >= kMaxSteps) return too_long();
    out_[used_++] = s;
    return true;
  }
  bool emit_operator(uint8_t op) {
    Step s{};
    s.kind = StepKind::kOperator;
    s.code = op;
    return emit(s);
  }

  const uint8_t* code_;
  Step* out_;
  NumberTable* numbers_;
  size_t used_ = 0;
  bool ok_ = true;
  bool too_long_ = false;
  bool unknown_ = false;
  bool volatile_ = false;
  uint8_t operators_[kMaxSteps];
  size_t waiting_ = 0;
  size_t base_[kMaxNesting + 2] = {};
  int depth_ = 0;
  Frame frame_[kMaxNesting + 2];
  int frames_ = 0;
  uint16_t first_row_ = 0;
  uint8_t first_column_ = 0;
};

}  // namespace

uint32_t NumberTable::place(double d) {
  if (slots_.size() < 2 * (numbers_.size() + 1)) grow();
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash(bits) & mask;; i = (i + 1) & mask) {
    if (slots_[i] == 0) {
      numbers_.push_back(d);
      slots_[i] = static_cast<uint32_t>(numbers_.size());
      return slots_[i] - 1;
    }
    uint64_t other;
    std::memcpy(&other, &numbers_[slots_[i] - 1], sizeof other);
    if (other == bits) return slots_[i] - 1;
  }
}

void NumberTable::grow() {
  std::vector<uint32_t> slots(slots_.empty() ? 64 : 2 * slots_.size(), 0);
  const size_t mask = slots.size() - 1;
  for (uint32_t n = 0; n < numbers_.size(); ++n) {
    uint64_t bits;
    std::memcpy(&bits, &numbers_[n], sizeof bits);
    size_t i = hash(bits) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = n + 1;
  }
  slots_.swap(slots);
}

size_t NumberTable::text_slot(const char* text, size_t length) {
  uint64_t h = length;
  for (size_t i = 0; i < length; ++i) h = h * 131 + static_cast<uint8_t>(text[i]);
  return hash(h) % kTexts;
}

bool NumberTable::recall(const char* text, size_t length, uint32_t* place) const {
  if (length > kTextLength) return false;
  const Text& t = texts_[text_slot(text, length)];
  if (t.length != length || std::memcmp(t.text, text, length) != 0) return false;
  *place = t.place;
  return true;
}

void NumberTable::remember(const char* text, size_t length, uint32_t place) {
  if (length == 0 || length > kTextLength) return;
  Text& t = texts_[text_slot(text, length)];
  t.length = static_cast<uint8_t>(length);
  std::memcpy(t.text, text, length);
  t.place = place;
}

CompileResult compile_formula(const uint8_t* code, size_t length, Step* out, NumberTable* numbers) {
  Compiler c(code, out, numbers);
  int terminator = 0;
  size_t at = 0;
  const bool walked = sheet::walk_formula(code, length, sheet::WalkBounds::kNulPadded, kMaxNesting,
                                          c, &terminator, &at) &&
                      terminator == sheet::kFormulaEnd;
  return c.result(walked);
}

}  // namespace calc
