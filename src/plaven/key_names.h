// The display texts of keys in the editor: a key whose character code is
// printable shows as that character alone, every other key as a name in
// angle brackets ("<Alt F>", "<Ctl PgUp>", "<CR>"), and the condition word
// of a conditional as "<" digit, two action letters, ">" ("<3EC>").
//
// The names are built from one packed name table (key_names.cpp): a shared
// name string and 16-bit descriptors, one table by scan code and one by
// control character.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plaven {

// Descriptor bits: prefixes, the name's length and its position in the
// shared name string.
inline constexpr uint16_t kNameCtl = 1u << 13;
inline constexpr uint16_t kNameAlt = 1u << 14;
inline constexpr uint16_t kNameShift = 1u << 15;
inline constexpr int kNameLengthShift = 9;
inline constexpr uint16_t kNameLengthMask = 0x0F;
inline constexpr uint16_t kNamePositionMask = 0x01FF;

// The longest display text (11 cells, "<Shift F10>") and its NUL.
inline constexpr size_t kKeyTextSize = 12;
// What the editor passes as the limit.
inline constexpr size_t kKeyTextLimit = 20;

inline constexpr size_t kScanNameCount = 0x85 + 4;  // scan codes 00h to 84h, then D6h to D9h
inline constexpr size_t kControlNameCount = 32;

// Writes the display text of `key`, cut to limit - 1 characters, and a NUL
// into `out` (room for `limit` bytes); returns its length.
size_t key_display_text(uint16_t key, size_t limit, char* out);
// The number of cells of the display text.
size_t key_width(uint16_t key);

}  // namespace plaven
