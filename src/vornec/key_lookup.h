// Turning source text into key codes: plain characters and the names of
// special keys written in angle brackets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vornec/frame.h"
#include "vornec/key_tables.h"
#include "vornec/status.h"

namespace vornec {

// The key that types `ch` on the US keyboard: its scan code times 0x100 plus
// the character. Characters no key types (control characters, 0x80 and up)
// have scan code 0.
inline KeyCode plain_key(uint8_t ch) {
  return make_key(plain_scan_code(ch), ch);
}

// What special_key reads and changes besides the text.
struct KeyContext {
  KeyCode current_macro_key = 0;  // the value of <Restart>
  int16_t loop_depth = 0;         // <Loop> raises it, <EndLoop> lowers it
  bool restart_allowed = true;    // false for the key of an [ASSIGN line
};

// Converts the bracket text at `text` (without blanks; it ends at ">" or at
// its NUL) into the key it names. `consumed` receives the number of
// characters taken, the closing ">" included when there is one. Errors stop
// the run through error_exit_at_line.
Status special_key(RunContext& run, const char* text, KeyContext& context, KeyCode* key,
                   size_t* consumed);

// The message for <Restart> where no macro of its own exists yet.
inline constexpr const char* kMsgRestartAsKey = "<Restart> cannot be the key of an [ASSIGN";

}  // namespace vornec
