#include "tolva/worksheet_formats.h"

#include <cstdio>
#include <vector>

#include "pc/le_bytes.h"
#include "sheet/number_format.h"

namespace tolva {
namespace {

// Record types and the cell record's head: format byte, column word, row
// word.
constexpr uint16_t kBof = 0x0000;
constexpr uint16_t kEof = 0x0001;
constexpr uint16_t kInteger = 0x000D;
constexpr uint16_t kNumber = 0x000E;
constexpr uint16_t kLabel = 0x000F;
constexpr uint16_t kFormula = 0x0010;
constexpr size_t kHeadSize = 5;
constexpr uint16_t kLastFileColumn = 253;
constexpr uint8_t kWorksheetRelease = 0x04;  // high byte of the version word

bool whole_file(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t block[1 << 16];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0)
    bytes->insert(bytes->end(), block, block + n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// Whether a cell record of `type` with format byte `byte` keeps it.
bool kept(uint16_t type, uint8_t byte) {
  sheet::DisplayFormat f;
  if (!sheet::worksheet_own_format(byte, &f)) return false;
  return type != kLabel || f.style == sheet::NumberStyle::kHidden;
}

}  // namespace

host::CellFormats read_worksheet_formats(const std::string& path) {
  host::CellFormats formats;
  std::vector<uint8_t> b;
  if (!whole_file(path, &b)) return formats;
  // The beginning-of-file record: type 0, length 2, the version word.
  if (b.size() < 6 || pc::le16(&b[0]) != kBof || pc::le16(&b[2]) != 2 ||
      b[5] != kWorksheetRelease) {
    return formats;
  }
  for (size_t at = 6; at + 4 <= b.size();) {
    const uint16_t type = pc::le16(&b[at]), length = pc::le16(&b[at + 2]);
    const size_t body = at + 4;
    if (type == kEof || body + length > b.size()) break;
    const bool cell = type == kInteger || type == kNumber || type == kLabel || type == kFormula;
    if (cell && length >= kHeadSize) {
      const uint16_t column = pc::le16(&b[body + 1]), row = pc::le16(&b[body + 3]);
      if (column <= kLastFileColumn && row < 0xFFFF) {
        const uint32_t key =
            host::cell_key(static_cast<uint16_t>(row + 1), static_cast<uint8_t>(column + 1));
        // A later cell at the same place replaces the earlier one.
        if (kept(type, b[body])) {
          formats[key] = b[body];
        } else if (!formats.empty()) {
          formats.erase(key);
        }
      }
    }
    at = body + length;
  }
  return formats;
}

}  // namespace tolva
