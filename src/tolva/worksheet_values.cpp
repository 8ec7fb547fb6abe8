#include "tolva/worksheet_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/le_bytes.h"

namespace tolva {
namespace {

// Record types, and the FORMULA record's body: format byte, column word,
// row word, the eight bytes of its value, the code.
constexpr uint16_t kBof = 0x0000;
constexpr uint16_t kEof = 0x0001;
constexpr uint16_t kFormula = 0x0010;
constexpr size_t kValueAt = 5;
constexpr size_t kValueEnd = kValueAt + 8;
constexpr uint16_t kLastFileColumn = 253;
constexpr uint8_t kWorksheetRelease = 0x04;  // high byte of the version word
// The label the worksheet load gives a formula it cannot convert.
constexpr char kCannotConvert[] = "CANNOT CONVERT";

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

// Whether the sheet holds the label of a formula not converted at `key`.
bool not_converted(const host::SheetView& view, uint32_t key) {
  const size_t at = view.lower_bound(static_cast<uint16_t>(key >> 8), static_cast<uint8_t>(key));
  if (at == view.size() || view.key(at) != key) return false;
  const sheet::CellView c = view.cell(at);
  return c.is_label() && c.text() == kCannotConvert;
}

}  // namespace

host::CellValues read_worksheet_values(const std::string& path, const host::SheetView& view) {
  host::CellValues values;
  std::vector<uint8_t> b;
  if (view.empty() || !whole_file(path, &b)) return values;
  if (b.size() < 6 || pc::le16(&b[0]) != kBof || pc::le16(&b[2]) != 2 ||
      b[5] != kWorksheetRelease) {
    return values;
  }
  for (size_t at = 6; at + 4 <= b.size();) {
    const uint16_t type = pc::le16(&b[at]), length = pc::le16(&b[at + 2]);
    const size_t body = at + 4;
    if (type == kEof || body + length > b.size()) break;
    if (type == kFormula && length >= kValueEnd) {
      const uint16_t column = pc::le16(&b[body + 1]), row = pc::le16(&b[body + 3]);
      if (column <= kLastFileColumn && row < 0xFFFF) {
        const uint32_t key =
            host::cell_key(static_cast<uint16_t>(row + 1), static_cast<uint8_t>(column + 1));
        double value = 0;
        std::memcpy(&value, &b[body + kValueAt], 8);
        // A later formula at the same place replaces the earlier one.
        if (std::isfinite(value) && not_converted(view, key)) {
          values[key] = value;
        } else {
          values.erase(key);
        }
      }
    }
    at = body + length;
  }
  return values;
}

}  // namespace tolva
