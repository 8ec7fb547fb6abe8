// Builds a help file from screen texts: each screen file holds the bytes the
// lister expands (text, carriage returns, attribute escapes, box-drawing
// characters), compressed here with the help code tree.
#pragma once

#include <cstdint>

namespace sorran {

// One more size entry follows the screens' sizes, unused, so at most 1023.
constexpr int kMaxScreens = 1023;

enum class BuildStatus {
  kOk,
  kNoScreens,
  kTooManyScreens,
  kBadTree,        // the code tree is not a sound tree
  kCannotRead,     // a screen file cannot be opened or read
  kScreenTooLong,  // more than 2000 bytes of screen text
  kNotInTree,      // a byte value the code tree has no code for
  kPackedTooLong,  // more than 2000 compressed bytes
  kTextTooLong,    // its plain text would exceed 2000 bytes
  kCannotWrite,    // the help file cannot be written
};

struct BuildResult {
  BuildStatus status = BuildStatus::kOk;
  int screen = -1;        // the screen concerned, from 0
  uint16_t position = 0;  // kNotInTree: the offset of the byte in its screen
  uint8_t byte = 0;       // kNotInTree: its value
};

// Writes the help file `out` (through a temporary file, so that a failure
// leaves an old file as it was) from the screen files, in order.
BuildResult build_help_file(const char* out, const char* const* screens, int count);

// A one-line description of a failure, for the tool's message.
const char* build_status_text(BuildStatus status);

}  // namespace sorran
