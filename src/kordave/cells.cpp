#include "kordave/cells.h"

#include <cstring>

namespace kordave {
namespace {

uint16_t text_length(int length) {
  if (length > kMaxText) length = kMaxText;
  if (length < 0) length = 0;
  return uint16_t(length);
}

}  // namespace

int make_label(uint8_t* out, uint16_t row, uint8_t column, uint8_t kind, const uint8_t* text,
               int length) {
  return sheet::put_label(out, row, column, kind, text, text_length(length));
}

int make_number(uint8_t* out, uint16_t row, uint8_t column, uint8_t decimals, uint8_t format,
                const uint8_t* text, int length) {
  return sheet::put_number_text(out, row, column, decimals, format, text, text_length(length));
}

CellView view_cell(const uint8_t* record) {
  CellView view;
  const int length = get_word(record);
  if (length < sheet::kCellLabelOverhead) return view;
  view.row = get_word(record + sheet::kCellRow);
  view.column = record[sheet::kCellColumn];
  view.kind = record[sheet::kCellKind];
  const int end = length - 2;  // the trailing length word
  int body = sheet::kCellLabelText;
  if (view.kind & sheet::kKindValueBit) {
    view.decimals = record[sheet::kCellDecimals];
    // Bit 6 first: 0xC1 is read as a binary number too.
    if (view.kind & sheet::kKindBinaryBit) {
      if (length < sheet::kCellBinaryLength) return view;
      view.value = record + sheet::kCellValue;
      view.kind_class = CellClass::kBinary;
      return view;
    }
    if (view.kind & sheet::kKindFormulaBit) {
      if (length < sheet::kCellFormulaOverhead + 1) return view;  // the code's NUL
      view.value = record + sheet::kCellValue;
      view.kind_class = CellClass::kFormula;
      return view;
    }
    body = sheet::kCellNumberText;
  }
  const void* nul = body < end ? std::memchr(record + body, 0, size_t(end - body)) : nullptr;
  if (nul == nullptr) return view;
  view.text = record + body;
  view.text_length = int(static_cast<const uint8_t*>(nul) - view.text);
  view.kind_class = (view.kind & sheet::kKindValueBit) ? CellClass::kNumberText : CellClass::kLabel;
  return view;
}

}  // namespace kordave
