// The cell records and blocks an add-in exchanges with the spreadsheet, in
// simulated memory: `CellRecord` (sheet/cell_record.h) built in the add-in's
// memory for `StoreCell` and read in place in the spreadsheet's memory after
// `NextCell`, and `RangeBlock` (for `SortRange`). All integers are
// little-endian; rows and columns count from 1.
#pragma once

#include <cstdint>

#include "pc/memory.h"
#include "sheet/cell_record.h"
#include "sheet/cell_view.h"

namespace addin {

// --- Building records in memory: the builders of sheet/cell_record.h at a
// far address. Each writes the whole record at `at` and returns its length
// L; the caller provides room: L bytes.
inline uint16_t put_label(pc::FarPtr at, uint16_t row, uint8_t column, uint8_t alignment,
                          const uint8_t* text, uint16_t text_length) {
  return sheet::put_label(pc::mem::ptr(at), row, column, alignment, text, text_length);
}
inline uint16_t put_number_text(pc::FarPtr at, uint16_t row, uint8_t column, uint8_t decimals,
                                uint8_t format, const uint8_t* text, uint16_t text_length) {
  return sheet::put_number_text(pc::mem::ptr(at), row, column, decimals, format, text, text_length);
}
// `code` without its NUL; the NUL is added.
inline uint16_t put_formula(pc::FarPtr at, uint16_t row, uint8_t column, uint8_t decimals,
                            uint8_t format, const uint8_t value[8], const uint8_t* code,
                            uint16_t code_length) {
  return sheet::put_formula(pc::mem::ptr(at), row, column, decimals, format, value, code,
                            code_length);
}
inline uint16_t put_binary(pc::FarPtr at, uint16_t row, uint8_t column, uint8_t decimals,
                           uint8_t format, const uint8_t value[8]) {
  return sheet::put_binary(pc::mem::ptr(at), row, column, decimals, format, value);
}
// Frames a record whose body (`body_size` bytes, from offset 6) is already
// in place. Returns L = body_size + 8.
inline uint16_t frame_cell(pc::FarPtr at, uint16_t row, uint8_t column, uint8_t kind,
                           uint16_t body_size) {
  return sheet::frame_cell(pc::mem::ptr(at), row, column, kind, body_size);
}

// --- Reading a record in place (e.g. the one `NextCell` returned): the
// record's bytes in simulated memory through sheet::CellView (a length word
// of 0, the end of the walk, reads as an empty view). A field's far address
// is `at` plus its offset (sheet/cell_record.h).
inline sheet::CellView cell_at(pc::FarPtr at) {
  return sheet::CellView::at(pc::mem::ptr(at));
}

// --- RangeBlock: three cell addresses of 4 bytes (row word, column byte, a
// zero byte): the first cell, the last cell, the key cell; then 6 zero bytes.
constexpr uint16_t kRangeFirst = 0;
constexpr uint16_t kRangeLast = 4;
constexpr uint16_t kRangeKey = 8;
constexpr uint16_t kRangeBlockSize = 18;
void put_range_block(pc::FarPtr at, uint16_t first_row, uint8_t first_column, uint16_t last_row,
                     uint8_t last_column, uint16_t key_row, uint8_t key_column);

}  // namespace addin
