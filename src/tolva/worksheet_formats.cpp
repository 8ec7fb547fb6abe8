#include "tolva/worksheet_formats.h"

#include <vector>

#include "sheet/number_format.h"
#include "tolva/worksheet_records.h"

namespace tolva {
namespace {

// Whether a cell record of `type` with format byte `byte` keeps it.
bool kept(uint16_t type, uint8_t byte) {
  sheet::DisplayFormat f;
  if (!sheet::worksheet_own_format(byte, &f)) return false;
  return type != kWorksheetLabel || f.style == sheet::NumberStyle::kHidden;
}

}  // namespace

host::CellFormats read_worksheet_formats(std::span<const uint8_t> file) {
  host::CellFormats formats;
  for_each_cell_record(file, [&](uint16_t type, uint32_t key, std::span<const uint8_t> body) {
    // A later cell at the same place replaces the earlier one.
    if (kept(type, body[0])) {
      formats[key] = body[0];
    } else if (!formats.empty()) {
      formats.erase(key);
    }
  });
  return formats;
}

host::CellFormats read_worksheet_formats(const std::string& path) {
  std::vector<uint8_t> file;
  if (!read_worksheet_file(path, &file)) return {};
  return read_worksheet_formats(file);
}

}  // namespace tolva
