#include "tolva/dbase_memo.h"

#include <algorithm>
#include <cstring>

#include "kordave/dbf_format.h"
#include "pc/le_bytes.h"
#include "sheet/address.h"
#include "sheet/cell_view.h"
#include "tolva/jsonl.h"

namespace tolva {
namespace {

constexpr uint8_t kMemoEnd = 0x1A;
constexpr size_t kMemoFieldSize = 10;
constexpr char kMemoLabel[] = "Memo:";

// The block number of a memo field: digits with blanks around them; 0 and
// all blanks name no memo. False for anything else.
bool block_number(std::string_view field, uint64_t* block) {
  const size_t first = field.find_first_not_of(' ');
  *block = 0;
  if (first == std::string_view::npos) return true;
  const size_t last = field.find_last_not_of(' ');
  for (size_t i = first; i <= last; ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    *block = *block * 10 + uint64_t(field[i] - '0');
  }
  return true;
}

}  // namespace

bool read_dbase_table(const std::string& path, DbaseTable* table) {
  *table = DbaseTable();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t header[kordave::kMaxHeaderLength];
  const size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  if (got == 0) return false;
  const kordave::HeaderLayout* layout = kordave::layout_for_version(header[0]);
  if (layout == nullptr || got < layout->fixed_size) return false;
  table->version = layout->version;
  if (layout->language_driver_offset != 0) table->driver = header[layout->language_driver_offset];
  // The descriptors up to the 0x0D that ends them, within what was read.
  for (int k = 1; k <= layout->max_fields; ++k) {
    const size_t at = layout->fixed_size + size_t(k - 1) * layout->descriptor_size;
    if (at + layout->descriptor_size > got || header[at] == kordave::kHeaderEnd) break;
    if (header[at + layout->type_at] == 'M') table->memo_columns.push_back(uint8_t(k));
  }
  return true;
}

MemoFile::~MemoFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool MemoFile::open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) return false;
  if (std::fseek(file_, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file_);
  size_ = end < 0 ? 0 : uint64_t(end);
  return end >= 0;
}

Memo MemoFile::read(std::string_view field) const {
  Memo memo;
  uint64_t block = 0;
  if (!block_number(field, &block)) return memo.status = MemoStatus::kBadNumber, memo;
  if (block == 0) return memo;
  // Ten digits stay far below the overflow of 64 bits times 512.
  const uint64_t at = block * kMemoBlockSize;
  if (file_ == nullptr || at >= size_) return memo.status = MemoStatus::kPastEnd, memo;
  if (std::fseek(file_, long(at), SEEK_SET) != 0) return memo.status = MemoStatus::kReadError, memo;
  char chunk[kMemoBlockSize];
  while (memo.text.size() < kMemoMax) {
    const size_t want = std::min(sizeof chunk, kMemoMax - memo.text.size());
    const size_t got = std::fread(chunk, 1, want, file_);
    const char* end = static_cast<const char*>(std::memchr(chunk, kMemoEnd, got));
    if (end != nullptr) {
      memo.text.append(chunk, size_t(end - chunk));
      memo.status = MemoStatus::kText;
      return memo;
    }
    memo.text.append(chunk, got);
    if (got < want) {
      memo.status = std::ferror(file_) ? MemoStatus::kReadError : MemoStatus::kUnended;
      return memo;
    }
  }
  memo.status = MemoStatus::kTooLong;
  return memo;
}

MemoTexts read_memos(const host::SheetView& cells, const DbaseTable& table,
                     const std::string& memo_path, const std::string& shown_name) {
  MemoTexts out;
  if (table.memo_columns.empty()) return out;
  MemoFile file;
  if (!file.open(memo_path)) {
    out.warnings.push_back("cannot open the memo file " + shown_name +
                           "; the memo fields show their block numbers only");
    return out;
  }
  const size_t prefix = std::strlen(kMemoLabel);
  for (const sheet::CellView c : cells) {
    if (c.row() < 2 || !c.is_label()) continue;
    const auto& columns = table.memo_columns;
    if (std::find(columns.begin(), columns.end(), c.column()) == columns.end()) continue;
    const std::string label(c.text());
    if (label.compare(0, prefix, kMemoLabel) != 0) continue;
    const std::string field = label.substr(prefix, kMemoFieldSize);
    const Memo memo = file.read(field);
    const std::string where = "the memo of " + sheet::cell_name(c.row(), c.column());
    const size_t digits = std::min(field.find_first_not_of(' '), field.size());
    const std::string block = " (block " + field.substr(digits) + ")";
    switch (memo.status) {
      case MemoStatus::kNone:
        break;
      case MemoStatus::kText:
        out.texts[c.key()] = memo.text;
        break;
      case MemoStatus::kBadNumber:
        out.warnings.push_back(where + " names no block of " + shown_name);
        break;
      case MemoStatus::kPastEnd:
        out.warnings.push_back(where + block + " lies past the end of " + shown_name);
        break;
      case MemoStatus::kUnended:
        out.warnings.push_back(where + block + " has no end mark in " + shown_name +
                               "; shown up to the end of the file");
        out.texts[c.key()] = memo.text;
        break;
      case MemoStatus::kTooLong:
        out.warnings.push_back(where + block + " has no end mark within " +
                               std::to_string(kMemoMax) + " bytes of " + shown_name +
                               "; shown cut there");
        out.texts[c.key()] = memo.text;
        break;
      case MemoStatus::kReadError:
        out.warnings.push_back(where + block + " cannot be read from " + shown_name);
        break;
    }
  }
  return out;
}

}  // namespace tolva
