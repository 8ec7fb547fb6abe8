#include "kordave/field_types.h"

#include <cstring>

#include "kordave/cells.h"
#include "kordave/dbf_format.h"

namespace kordave {
namespace {

const ReadType kReadTypes[] = {
    {'C', ReadRule::kText, sheet::kAlignLeft},      {'L', ReadRule::kText, sheet::kAlignCentre},
    {'D', ReadRule::kText, sheet::kAlignLeft},      {'M', ReadRule::kMemo, sheet::kAlignLeft},
    {'N', ReadRule::kNumber, sheet::kKindValueBit},
};
const ReadType& kOtherType = kReadTypes[0];

// Single characters a logical field holds.
constexpr char kLogicalChars[] = "YyNnTtFf?";

bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}

}  // namespace

const ReadType& read_type(uint8_t type) {
  for (const ReadType& entry : kReadTypes) {
    if (uint8_t(entry.type) == type) return entry;
  }
  return kOtherType;
}

bool is_number_text(const uint8_t* text, int length) {
  int i = 0;
  if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
  int digits = 0;
  bool point = false;
  for (; i < length; ++i) {
    if (is_digit(text[i])) {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < length && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
    int exponent_digits = 0;
    for (; i < length && is_digit(text[i]); ++i) ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == length;
}

FieldShape label_shape(const uint8_t* text, int length, int version) {
  FieldShape shape;
  shape.seen = true;
  bool blank = true;
  for (int i = 0; i < length && blank; ++i) blank = text[i] == ' ';
  if (blank) {
    shape.text_length = uint8_t(length > kMaxWidth ? kMaxWidth : length);
    return shape;
  }
  if (length == 1 && text[0] != 0 && std::strchr(kLogicalChars, text[0]) != nullptr) {
    shape.type = 'L';
    shape.length = 1;
    return shape;
  }
  if (version == 3) {
    if (length == kDateFieldLength) {
      bool digits = true;
      for (int i = 0; i < length; ++i) digits = digits && is_digit(text[i]);
      if (digits) {
        shape.type = 'D';
        shape.length = kDateFieldLength;
        return shape;
      }
    }
    if (length == kMemoLabelLength && std::memcmp(text, kMemoPrefix, kMemoPrefixLength) == 0) {
      shape.type = 'M';
      shape.length = kMemoFieldLength;
      shape.text_length = kMemoLabelLength;
      return shape;
    }
  }
  shape.type = 'C';
  shape.length = uint8_t(length > kMaxWidth ? kMaxWidth : length);
  return shape;
}

void merge_shape(FieldShape& field, const FieldShape& cell) {
  field.seen = field.seen || cell.seen;
  if (cell.type == 0) {
    // Blanks: no type of their own, their length counts for text only.
  } else if (field.type != 0 && field.type != cell.type) {
    field.type = 'C';
  } else {
    field.type = cell.type;
  }
  if (cell.length > field.length) field.length = cell.length;
  if (cell.decimals > field.decimals) field.decimals = cell.decimals;
  if (cell.integer > field.integer) field.integer = cell.integer;
  // A number's text counts as it stands (its field as a number may be
  // wider: an exponent spelt out).
  const uint8_t text =
      cell.type == 'N' || cell.text_length > cell.length ? cell.text_length : cell.length;
  if (text > field.text_length) field.text_length = text;
  // Mixed with memo labels, a text field keeps them whole.
  if (field.type == 'C' && field.text_length > field.length) field.length = field.text_length;
}

void finish_shape(FieldShape& field) {
  if (field.type == 0 && field.seen) field.type = 'C';
  // A text field is as wide as its longest text.
  if (field.type == 'C' && field.text_length != 0) field.length = field.text_length;
  if (field.length == 0 && field.seen) field.length = 1;
}

}  // namespace kordave
