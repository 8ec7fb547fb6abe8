// Field typing in both directions: how a field of each database type
// becomes a cell when a file is loaded, and how a column's cells decide
// the type, length and decimals of its field when a sheet is saved.
#pragma once

#include <cstdint>

namespace kordave {

// How a field's bytes become a cell.
enum class ReadRule : uint8_t {
  kText,    // a label holding the bytes as they are
  kMemo,    // a label "Memo:" and the bytes; the column is hidden
  kNumber,  // a number held as text, blanks removed
};
struct ReadType {
  char type;  // the descriptor's type character
  ReadRule rule;
  uint8_t kind;  // label alignment, or the value kind
};
// The rule of a descriptor type; a type not in the table reads as "C".
const ReadType& read_type(uint8_t type);

// Text put before a memo field's block number on load, and recognised on
// save.
constexpr char kMemoPrefix[] = "Memo:";
constexpr int kMemoPrefixLength = 5;
constexpr int kMemoLabelLength = 15;
constexpr int kMemoFieldLength = 10;
constexpr int kDateFieldLength = 8;

// True when the text is a number the spreadsheet reads as one: an optional
// sign, digits with at most one point (at least one digit; "1." and ".5"
// count), then optionally "E" or "e", an optional sign and digits. Nothing
// else may follow, blanks included.
bool is_number_text(const uint8_t* text, int length);

// A field's type while the writer analyses its column. Type 0: no data
// cell seen yet.
struct FieldShape {
  bool seen = false;  // a data cell was seen in the column
  char type = 0;
  uint8_t length = 0;
  uint8_t decimals = 0;
  // The longest text among the cells, for a field that ends as "C": a memo
  // label is 15 characters though its field is 10, a number in exponent form
  // is its text though its number field holds it spelt out.
  uint8_t text_length = 0;
  // A number field: the most characters before the point (sign included)
  // among its values as written; its width holds them and its decimals.
  uint8_t integer = 0;
};

// The shape a label of rows 2 and below asks for. `version` is 2 or 3. A
// label of blanks only (or an empty one) asks for no type: it is what an
// empty field of any type loads as.
FieldShape label_shape(const uint8_t* text, int length, int version);
// Merges one cell's shape into its field: differing types make "C";
// length and decimals become the larger.
void merge_shape(FieldShape& field, const FieldShape& cell);
// After the last cell: a field that saw only blank labels is text, and a
// text field is at least one character wide.
void finish_shape(FieldShape& field);

}  // namespace kordave
