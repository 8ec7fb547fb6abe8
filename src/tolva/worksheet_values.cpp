#include "tolva/worksheet_values.h"

#include <cmath>
#include <cstring>

#include "tolva/worksheet_records.h"

namespace tolva {
namespace {

// The FORMULA record's body: format byte, column word, row word, the eight
// bytes of its value, the code.
constexpr size_t kValueAt = 5;
constexpr size_t kValueEnd = kValueAt + 8;
// The label the worksheet load gives a formula it cannot convert.
constexpr char kCannotConvert[] = "CANNOT CONVERT";

// Whether the sheet holds the label of a formula not converted at `key`.
bool not_converted(const host::SheetView& view, uint32_t key) {
  const size_t at = view.lower_bound(static_cast<uint16_t>(key >> 8), static_cast<uint8_t>(key));
  if (at == view.size() || view.key(at) != key) return false;
  const sheet::CellView c = view.cell(at);
  return c.is_label() && c.text() == kCannotConvert;
}

}  // namespace

host::CellValues read_worksheet_values(std::span<const uint8_t> file, const host::SheetView& view) {
  host::CellValues values;
  if (view.empty()) return values;
  for_each_cell_record(file, [&](uint16_t type, uint32_t key, std::span<const uint8_t> body) {
    if (type != kWorksheetFormula || body.size() < kValueEnd) return;
    double value = 0;
    std::memcpy(&value, &body[kValueAt], 8);
    // A later formula at the same place replaces the earlier one.
    if (std::isfinite(value) && not_converted(view, key)) {
      values[key] = value;
    } else {
      values.erase(key);
    }
  });
  return values;
}

host::CellValues read_worksheet_values(const std::string& path, const host::SheetView& view) {
  std::vector<uint8_t> file;
  if (view.empty() || !read_worksheet_file(path, &file)) return {};
  return read_worksheet_values(file, view);
}

}  // namespace tolva
