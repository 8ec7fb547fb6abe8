// Names of the host's functions as the worksheet format's documentation
// spells them, and the host's operators, for the readable formula text.
#pragma once

#include <cstdint>

namespace korshen {

struct FunctionName {
  uint8_t host_code;
  const char* name;
  bool no_arguments;   // the call ends at its code
  uint8_t bare_range;  // 1-based argument held as a bare range, 0 none
};

// The entry for a host function code, or nullptr.
const FunctionName* function_name(uint8_t host_code);

// The operator text of operator bits 1 to 0x0D (nullptr for others).
const char* operator_text(uint8_t op);

}  // namespace korshen
