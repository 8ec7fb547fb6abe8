// The decode table: what each worksheet formula code becomes in the host's
// formula code.
#pragma once

#include <cstdint>

namespace korshen {

enum class DecodeForm : uint8_t {
  kNotConvertible,
  kReal,      // 0x00: 8-byte real operand
  kCell,      // 0x01: cell reference
  kRange,     // 0x02: range
  kReturn,    // 0x03: end of formula
  kInteger,   // 0x05: 16-bit integer operand
  kSign,      // unary minus (host value 0x40) or plus (0)
  kOperator,  // binary operator, host value the operator code
  kFunction,  // host function `host`, `arguments` fixed (0: none)
  kCounted,   // host function `host`, the argument count in the next byte
};

struct DecodeEntry {
  DecodeForm form;
  uint8_t host;        // sign value, operator code or host function code
  uint8_t arguments;   // kFunction: the fixed argument count
  uint8_t bare_range;  // 1-based argument written as a bare range, 0 none
};

// The entry for a worksheet code (kNotConvertible for codes without one).
const DecodeEntry& decode_entry(uint8_t code);

}  // namespace korshen
