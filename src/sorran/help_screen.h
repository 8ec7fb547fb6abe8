// The help file as the lister reads it, and the three steps that turn one
// compressed screen into plain text.
//
// Help file (words 16-bit, low byte first):
//   0   32 bytes   not read
//   32  word       D, the offset of the first compressed screen
//   34  D - 34     screen_sizes: one word per compressed screen, in file
//                  order; the last word is never read as a size
//   D   ...        the compressed screens, back to back
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorran {

constexpr uint16_t kOffsetField = 32;  // where D is kept
constexpr uint16_t kSizeTable = 34;    // where screen_sizes begins
constexpr int kSizeTableBytes = 2048;  // at most 1024 entries
constexpr int kScreenBytes = 2000;     // each of the three screen buffers
constexpr int kPathBytes = 128;        // the help file's path, NUL included

enum class ScreenStatus { kOk, kTooLong, kBadTree };

// Finds the help file: the value of TVHELP, or of TOLVA when TVHELP is not
// set, with its leading blanks skipped, upper-cased and cut at the first
// blank or control character, then "\" (unless it ends with one) and
// "TOLVA.HLP"; "TOLVA.HLP" in the current directory when neither is set.
// False when the path would not fit in `path`.
bool find_help_file(const std::vector<uint8_t>& environment, char* path, size_t capacity);

// Expands `count` compressed bytes with the help code tree, most significant
// bit first, into `out`; bits left in an unfinished code at the end are
// ignored. kTooLong when more than `capacity` bytes would come out.
ScreenStatus decode_screen(const uint8_t* compressed, uint16_t count, uint8_t* out,
                           uint16_t capacity, uint16_t* expanded);

// True for a screen left out of the listing: its fourth-last and third-last
// bytes are both carriage returns. A screen shorter than four bytes is listed.
bool is_skipped_screen(const uint8_t* expanded, uint16_t count);

// The plain text of an expanded screen: CR becomes CR LF, other bytes below
// 20h and above 7Fh become ".", a backslash and the byte after it (an
// attribute escape) are dropped, except that "\\" gives one backslash, and a
// backslash at the end is dropped. kTooLong when the text exceeds `capacity`.
ScreenStatus clean_screen_text(const uint8_t* expanded, uint16_t count, uint8_t* out,
                               uint16_t capacity, uint16_t* written);

}  // namespace sorran
