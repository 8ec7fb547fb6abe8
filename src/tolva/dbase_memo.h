// What tolva reads of a dBASE table beside KORDAVE's load: the header's
// language-driver byte and which fields are memo fields, and the memo texts
// of a dBASE III table in the memo file beside it (the table's name with
// the extension .DBT).
//
// The memo file is a row of 512-byte blocks; block 0 holds the number of
// the next free block, and each memo starts at the beginning of a block and
// runs to its end mark, 0x1A 0x1A (the first 0x1A ends the text, as other
// readers take it). A memo field of the table holds the memo's block number
// as ten digits, blank-padded; blanks or 0 mean no memo. The sheet keeps
// the memo label "Memo:" and the ten bytes as the add-in made it; these
// texts are only shown beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/session.h"
#include "host/standin.h"

namespace tolva {

struct DbaseTable {
  uint8_t version = 0;                // 2 or 3 (the low 7 bits of byte 0)
  uint8_t driver = 0;                 // language-driver byte (dBASE III), 0 none
  std::vector<uint8_t> memo_columns;  // sheet columns of the "M" fields
};

// Reads the header of the table file at `path` (a Linux path). False when
// it cannot be read or is not a dBASE II or III table.
bool read_dbase_table(const std::string& path, DbaseTable* table);

constexpr uint32_t kMemoBlockSize = 512;
// The longest memo text shown; a longer one is cut there.
constexpr size_t kMemoMax = 65536;

enum class MemoStatus {
  kText,       // the text up to its end mark
  kNone,       // the field names no memo
  kBadNumber,  // the field is not a block number
  kPastEnd,    // the block lies past the end of the file
  kUnended,    // the file ends before the end mark (the text up to there)
  kTooLong,    // no end mark within kMemoMax bytes (the text cut there)
  kReadError,
};

struct Memo {
  MemoStatus status = MemoStatus::kNone;
  std::string text;  // bytes of the table's code page
};

class MemoFile {
 public:
  MemoFile() = default;
  ~MemoFile();
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  // False when the file cannot be opened.
  bool open(const std::string& path);
  // The memo a field's ten bytes name.
  Memo read(std::string_view field) const;

 private:
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
};

// The memo texts of a loaded table, and what went wrong finding them.
struct MemoTexts {
  host::CellTexts texts;              // by row << 8 | column
  std::vector<std::string> warnings;  // one line each, without "tolva:"
};

// For the table loaded from the Linux path `table_path`: the memo text of
// every memo label in `cells`. `shown_name` is the memo file's name as the
// warnings give it. A table without memo fields gives nothing; a missing
// or damaged memo file gives warnings, never a failure.
MemoTexts read_memos(const host::SheetView& cells, const DbaseTable& table,
                     const std::string& memo_path, const std::string& shown_name);

}  // namespace tolva
