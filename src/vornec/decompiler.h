// The decompile mode: a macro file back into macro source text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vornec/frame.h"
#include "vornec/key_tables.h"
#include "vornec/macro_file.h"

namespace vornec {

// The longest text key_text gives ("<CTRL BKSPC>") and its NUL.
inline constexpr size_t kKeyTextCapacity = 16;

// The source form of one key, NUL-terminated, into `out`
// (kKeyTextCapacity bytes). Returns `out`.
char* key_text(KeyCode key, char* out);

// Reads run.options.source_name (a macro file) and writes the text file
// beside it, backing up an old one first.
Status decompile_file(RunContext& run);

}  // namespace vornec
