// The cell records and settings fields KORDAVE exchanges with the
// spreadsheet: building label and number records to store, and taking
// apart the records the cell walk returns, never reading past a record's
// own length.
#pragma once

#include <cstdint>

#include "pc/le_bytes.h"
#include "sheet/cell_record.h"
#include "sheet/settings_block.h"

namespace kordave {

// Longest text a record is built with (a field is at most 255 bytes).
constexpr int kMaxText = 255;
// Room for the largest record built: head, text, NUL, trailing word.
constexpr int kRecordRoom = 8 + kMaxText + 1 + 2;

// Builds a label record of `kind` holding `length` bytes of `text` (at
// most kMaxText; a longer text is cut there) into `out`, which has
// kRecordRoom bytes. Returns the record length.
int make_label(uint8_t* out, uint16_t row, uint8_t column, uint8_t kind, const uint8_t* text,
               int length);
// Builds a value record of kind 0x80: the number held as text (at most
// kMaxText bytes, like a label).
int make_number(uint8_t* out, uint16_t row, uint8_t column, uint8_t decimals, uint8_t format,
                const uint8_t* text, int length);

// What the writer needs of one record from the cell walk.
enum class CellClass { kLabel, kNumberText, kFormula, kBinary, kInvalid };
struct CellView {
  CellClass kind_class = CellClass::kInvalid;
  uint16_t row = 0;
  uint8_t column = 0;
  uint8_t kind = 0;
  uint8_t decimals = 0;           // decimals byte of a value cell
  const uint8_t* text = nullptr;  // label or number text (not NUL-ended here)
  int text_length = 0;
  const uint8_t* value = nullptr;  // the 8-byte value of a formula or binary number
};
// Takes a record apart (through sheet::CellView). A record whose length
// word is too short for its kind, or whose text has no NUL before the
// trailing length word, is kInvalid.
CellView view_cell(const uint8_t* record);

inline uint16_t get_word(const uint8_t* p) {
  return pc::le16(p);
}
inline void put_word(uint8_t* p, uint16_t v) {
  pc::put_le16(p, v);
}

}  // namespace kordave
