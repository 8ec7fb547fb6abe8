// The fixed texts the editor draws: the two frames of the main screen and
// (for F1) the two help pages. Each is an escaped text in the screen's own
// character set: "\1" to "\4" switch the attribute, every other byte is one
// cell. A frame is exactly 8 rows of 80 cells, a help page 25 rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plaven {

struct ScreenText {
  const uint8_t* bytes;
  size_t size;  // in bytes, escapes included; no NUL
};

extern const ScreenText COMMAND_FRAME;
extern const ScreenText TYPE_FRAME;
extern const ScreenText HELP_PAGE_1;
extern const ScreenText HELP_PAGE_2;

// The exit prompt, drawn from row 3 (ends in a NUL).
extern const char kExitPrompt[];

}  // namespace plaven
