// The memo files of the dBASE family, read from their bytes in memory:
//
//   dBASE III .DBT  blocks of 512 bytes; a memo starts at its block and runs
//                   to the first 0x1A.
//   dBASE IV  .DBT  the block size in the header (bytes 20-21, little-endian;
//                   512 when 0); a memo's block starts FF FF 08 00 and a
//                   32-bit length that counts those 8 bytes.
//   FoxPro    .FPT  the block size in the header (bytes 6-7, big-endian);
//                   a memo's block starts with its type (0 picture, 1 text,
//                   2 object) and its length, 32 bits each, big-endian.
//
// Every read stays inside the file's bytes: a block past the end, a length
// reaching past the end or a memo without its end mark is a status, with
// the text up to the end of the file where there is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tolva/dbase/table_layout.h"

namespace tolva::dbase {

// The longest memo text kept; a longer one is cut there.
constexpr size_t kMemoMax = 65536;

enum class MemoRead : uint8_t {
  kText,     // the whole text
  kNone,     // block 0: the field names no memo
  kPastEnd,  // the block lies past the end of the file
  kCut,      // the file ends inside the memo (the text up to there)
  kTooLong,  // longer than kMemoMax (the text cut there)
};

class MemoFile {
 public:
  // `bytes` stays owned by the caller and must outlive the reader.
  MemoFile(MemoKind kind, std::string_view bytes);

  MemoKind kind() const { return kind_; }
  uint32_t block_size() const { return block_size_; }
  // The memo at `block`; `type` receives the FoxPro type word (1 for the
  // memos of dBASE files).
  MemoRead read(uint32_t block, std::string* text, uint32_t* type = nullptr) const;

 private:
  MemoKind kind_;
  std::string_view bytes_;
  uint32_t block_size_ = 512;
};

}  // namespace tolva::dbase
