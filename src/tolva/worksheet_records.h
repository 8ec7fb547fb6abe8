// The cell records of a .WKS or .WK1 file, walked from its beginning-of-file
// record to its end record (a type word, a length word, the body), for the
// readers that take what the sheet does not keep from the file after it was
// loaded (worksheet_formats.h, worksheet_values.h). Each cell record's body
// begins with the format byte, the column word and the row word; a cell is
// taken at the place the worksheet load puts it (file column + 1 for
// columns 0 to 253, file row + 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/standin.h"
#include "pc/le_bytes.h"

namespace tolva {

constexpr uint16_t kWorksheetInteger = 0x000D;
constexpr uint16_t kWorksheetNumber = 0x000E;
constexpr uint16_t kWorksheetLabel = 0x000F;
constexpr uint16_t kWorksheetFormula = 0x0010;

// The file at `path` (a Linux path) whole, when it is read and begins with
// the beginning-of-file record of a worksheet; false otherwise.
bool read_worksheet_file(const std::string& path, std::vector<uint8_t>* bytes);

// Calls `visit(type, key, body)` for each cell record of `file` (as
// read_worksheet_file gives it) whose body holds the cell's head, in the
// order of the file; `key` is host::cell_key of the cell's place.
template <typename Visit>
void for_each_cell_record(std::span<const uint8_t> file, Visit visit) {
  constexpr uint16_t kEof = 0x0001;
  constexpr size_t kHeadSize = 5;
  constexpr uint16_t kLastFileColumn = 253;
  for (size_t at = 6; at + 4 <= file.size();) {
    const uint16_t type = pc::le16(&file[at]), length = pc::le16(&file[at + 2]);
    const size_t body = at + 4;
    if (type == kEof || body + length > file.size()) break;
    const bool cell = type == kWorksheetInteger || type == kWorksheetNumber ||
                      type == kWorksheetLabel || type == kWorksheetFormula;
    if (cell && length >= kHeadSize) {
      const uint16_t column = pc::le16(&file[body + 1]), row = pc::le16(&file[body + 3]);
      if (column <= kLastFileColumn && row < 0xFFFF) {
        visit(type,
              host::cell_key(static_cast<uint16_t>(row + 1), static_cast<uint8_t>(column + 1)),
              file.subspan(body, length));
      }
    }
    at = body + length;
  }
}

}  // namespace tolva
