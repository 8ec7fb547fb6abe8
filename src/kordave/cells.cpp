#include "kordave/cells.h"

#include <cstring>

namespace kordave {
namespace {

int finish_record(uint8_t* out, int head, const uint8_t* text, int length) {
  if (length > MAX_TEXT) length = MAX_TEXT;
  if (length < 0) length = 0;
  std::memcpy(out + head, text, size_t(length));
  out[head + length] = 0;
  const int total = head + length + 1 + 2;
  put_word(out, uint16_t(total));
  put_word(out + total - 2, uint16_t(total));
  return total;
}

}  // namespace

int make_label(uint8_t* out, uint16_t row, uint8_t column, uint8_t kind, const uint8_t* text,
               int length) {
  put_word(out + 2, row);
  out[4] = column;
  out[5] = kind;
  return finish_record(out, 6, text, length);
}

int make_number(uint8_t* out, uint16_t row, uint8_t column, uint8_t decimals, uint8_t format,
                const uint8_t* text, int length) {
  put_word(out + 2, row);
  out[4] = column;
  out[5] = KIND_VALUE;
  out[6] = decimals;
  out[7] = format;
  return finish_record(out, 8, text, length);
}

CellView view_cell(const uint8_t* record) {
  CellView view;
  const int length = get_word(record);
  if (length < 9) return view;
  view.row = get_word(record + 2);
  view.column = record[4];
  view.kind = record[5];
  const int end = length - 2;  // the trailing length word
  int body = 6;
  if (view.kind & KIND_VALUE) {
    view.decimals = record[6];
    // Bit 6 first: 0xC1 is read as a binary number too.
    if (view.kind & KIND_BINARY) {
      if (length < 8 + 8 + 2) return view;
      view.value = record + 8;
      view.kind_class = CellClass::kBinary;
      return view;
    }
    if (view.kind & KIND_FORMULA) {
      if (length < 8 + 8 + 1 + 2) return view;
      view.value = record + 8;
      view.kind_class = CellClass::kFormula;
      return view;
    }
    body = 8;
  }
  const void* nul = body < end ? std::memchr(record + body, 0, size_t(end - body)) : nullptr;
  if (nul == nullptr) return view;
  view.text = record + body;
  view.text_length = int(static_cast<const uint8_t*>(nul) - view.text);
  view.kind_class = (view.kind & KIND_VALUE) ? CellClass::kNumberText : CellClass::kLabel;
  return view;
}

}  // namespace kordave
