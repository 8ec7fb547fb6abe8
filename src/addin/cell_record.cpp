#include "addin/cell_record.h"

namespace addin {

uint16_t frame_cell(pc::FarPtr at, uint16_t row, uint8_t column, uint8_t kind, uint16_t body_size) {
  uint16_t length = static_cast<uint16_t>(body_size + 8);
  pc::mem::set16(at.plus(kCellLength), length);
  pc::mem::set16(at.plus(kCellRow), row);
  pc::mem::set8(at.plus(kCellColumn), column);
  pc::mem::set8(at.plus(kCellKind), kind);
  pc::mem::set16(at.plus(static_cast<uint16_t>(length - 2)), length);
  return length;
}

uint16_t put_label(pc::FarPtr at, uint16_t row, uint8_t column, uint8_t alignment,
                   const uint8_t* text, uint16_t text_length) {
  pc::mem::copy_in(at.plus(kCellLabelText), text, text_length);
  pc::mem::set8(at.plus(static_cast<uint16_t>(kCellLabelText + text_length)), 0);
  return frame_cell(at, row, column, alignment, static_cast<uint16_t>(text_length + 1));
}

uint16_t put_number_text(pc::FarPtr at, uint16_t row, uint8_t column, uint8_t decimals,
                         uint8_t format, const uint8_t* text, uint16_t text_length) {
  pc::mem::set8(at.plus(kCellDecimals), decimals);
  pc::mem::set8(at.plus(kCellFormat), format);
  pc::mem::copy_in(at.plus(kCellNumberText), text, text_length);
  pc::mem::set8(at.plus(static_cast<uint16_t>(kCellNumberText + text_length)), 0);
  return frame_cell(at, row, column, kKindNumberText, static_cast<uint16_t>(text_length + 3));
}

uint16_t put_formula(pc::FarPtr at, uint16_t row, uint8_t column, uint8_t decimals, uint8_t format,
                     const uint8_t value[8], const uint8_t* code, uint16_t code_length) {
  pc::mem::set8(at.plus(kCellDecimals), decimals);
  pc::mem::set8(at.plus(kCellFormat), format);
  pc::mem::copy_in(at.plus(kCellValue), value, 8);
  pc::mem::copy_in(at.plus(kCellFormulaCode), code, code_length);
  pc::mem::set8(at.plus(static_cast<uint16_t>(kCellFormulaCode + code_length)), 0);
  return frame_cell(at, row, column, kKindFormula, static_cast<uint16_t>(code_length + 11));
}

uint16_t put_binary(pc::FarPtr at, uint16_t row, uint8_t column, uint8_t decimals, uint8_t format,
                    const uint8_t value[8]) {
  pc::mem::set8(at.plus(kCellDecimals), decimals);
  pc::mem::set8(at.plus(kCellFormat), format);
  pc::mem::copy_in(at.plus(kCellValue), value, 8);
  return frame_cell(at, row, column, kKindBinary, 10);
}

void put_range_block(pc::FarPtr at, uint16_t first_row, uint8_t first_column, uint16_t last_row,
                     uint8_t last_column, uint16_t key_row, uint8_t key_column) {
  pc::mem::fill(at, 0, kRangeBlockSize);
  pc::mem::set16(at.plus(kRangeFirst), first_row);
  pc::mem::set8(at.plus(kRangeFirst + 2), first_column);
  pc::mem::set16(at.plus(kRangeLast), last_row);
  pc::mem::set8(at.plus(kRangeLast + 2), last_column);
  pc::mem::set16(at.plus(kRangeKey), key_row);
  pc::mem::set8(at.plus(kRangeKey + 2), key_column);
}

}  // namespace addin
