// How each field type of the dBASE family becomes a cell, as data: the
// types dBASE II and III know give the cells KORDAVE makes of them (C a
// label holding the bytes, L a centred label, D a label of the eight
// digits, M the label "Memo:" and the block number, N a number held as its
// text), and the later types are read from their binary forms.
#pragma once

#include <cstdint>

#include "tolva/dbase/table_layout.h"

namespace tolva::dbase {

enum class Rule : uint8_t {
  kText,       // a label of the bytes (C, D, V without its length bit)
  kLogical,    // a centred label of the byte
  kNumber,     // a number held as text, blanks removed (N, F)
  kMemo,       // "Memo:" and the block number; the text in the memo file
  kObject,     // a block of the memo file that is no text: a label naming it
  kInteger,    // 32-bit integer (I, +)
  kCurrency,   // 64-bit integer in units of 1/10000 (Y)
  kDouble,     // 64-bit IEEE double (B of Visual FoxPro, O)
  kDateTime,   // Julian day and milliseconds (T)
  kTimestamp,  // milliseconds since the day before 1 January of year 1 (@)
  kVarchar,    // text whose length may be in its last byte (V)
  kVarbinary,  // binary bytes (Q): a label naming them
  kSystem,     // _NullFlags and other fields of the system: not a column
};

struct FieldType {
  char type;
  Rule rule;
  // The family the entry is for (kDbase2 stands for any family), and the
  // field length the binary forms need (0: any).
  Family family;
  bool any_family;
  uint8_t length;
  const char* object;  // for kObject and kVarbinary: the label's words
  uint8_t width;       // column width (0: the field's length)
};

// The rule of a field of `type` and `length` in a table of `family`: the
// first entry that matches; a type no entry takes reads as text.
const FieldType& field_type(uint8_t type, Family family, uint8_t length);

}  // namespace tolva::dbase
