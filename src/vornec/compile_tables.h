// The keywords of the [IF ...] block, as data. They are matched without
// regard to case, as prefixes, in table order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vornec {

enum class OperandKind : uint8_t {
  kNone,     // no operand
  kKey,      // one key in parentheses, then ")"
  kFormula,  // a formula up to its matching ")"
};

struct ConditionKeyword {
  const char* keyword;  // upper case
  uint8_t code;         // ConditionCode
  OperandKind operand;
};

struct ActionKeyword {
  const char* keyword;  // upper case
  uint8_t code;         // ActionCode
  OperandKind operand;  // kKey for RUN( and GOTO(
  bool needs_loop;      // LOOPEXIT: only inside a loop
};

inline constexpr size_t kConditionKeywordCount = 9;
extern const ConditionKeyword kConditionKeywords[kConditionKeywordCount];

inline constexpr size_t kActionKeywordCount = 6;
extern const ActionKeyword kActionKeywords[kActionKeywordCount];

}  // namespace vornec
