// Tables of the formula encoder: operator precedence, the worksheet code of
// each host operator, and the host functions with their worksheet codes and
// argument forms.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korshen {

// Precedence by the operator bits (3-0) of a host type byte. A terminator
// ("," ")" or NUL) counts as kTerminatorPrecedence. kBadOperator marks the
// operator bits that have no meaning (0x0E, 0x0F).
constexpr uint8_t kTerminatorPrecedence = 1;
constexpr uint8_t kBadOperator = 0xFF;
extern const uint8_t kOperatorPrecedence[16];
// Worksheet code written for each operator (0 where there is none).
extern const uint8_t kOperatorCode[16];

enum class FunctionForm : uint8_t {
  kNoArguments,       // the worksheet code alone
  kArguments,         // the arguments in order, then the worksheet code
  kCountedArguments,  // the arguments, the worksheet code, the count byte
};

struct FunctionEntry {
  uint8_t host_code;
  uint8_t sheet_code;
  FunctionForm form;
  uint8_t bare_range_argument;  // 1-based position written as a bare range, 0 none
  uint8_t default_when;         // argument count that gets a default added, 0 never
  uint16_t default_value;       // that default, written as an integer code
  bool wk1_only;                // not convertible in a .WKS file
};

extern const FunctionEntry kFunctionTable[];
extern const size_t kFunctionTableSize;

// The entry for a host function code, or nullptr.
const FunctionEntry* find_function(uint8_t host_code);

}  // namespace korshen
