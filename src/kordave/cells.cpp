#include "kordave/cells.h"

#include <span>

#include "sheet/cell_view.h"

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
  // The record is read by the one reader of cell records; this only sorts
  // it into what the writer needs.
  const sheet::CellView c = sheet::CellView::at(record);
  CellView view;
  if (!c.valid()) return view;
  view.row = c.row();
  view.column = c.column();
  view.kind = c.kind();
  if (c.is_value()) view.decimals = c.decimals();
  if (c.is_binary() || c.is_formula()) {
    view.value = c.value_bytes();
    view.kind_class = c.is_binary() ? CellClass::kBinary : CellClass::kFormula;
    return view;
  }
  const std::span<const uint8_t> text = c.text_bytes();
  view.text = text.data();
  view.text_length = int(text.size());
  view.kind_class = c.is_label() ? CellClass::kLabel : CellClass::kNumberText;
  return view;
}

}  // namespace kordave
