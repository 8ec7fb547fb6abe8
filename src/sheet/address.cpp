#include "sheet/address.h"

#include "sheet/cell_record.h"

namespace sheet {
namespace {

constexpr unsigned kLetters = 26;
// Past this a column read from letters stays put (well beyond every column).
constexpr unsigned kColumnCap = 1000000;

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
unsigned letter_value(char c) {
  return static_cast<unsigned>((c >= 'a' ? c - 'a' : c - 'A') + 1);
}

}  // namespace

size_t put_column_letters(unsigned column, char out[2]) {
  const unsigned c = column - 1u;
  size_t n = 0;
  if (c >= kLetters) out[n++] = static_cast<char>('A' + c / kLetters - 1);
  out[n++] = static_cast<char>('A' + c % kLetters);
  return n;
}

std::string column_letters(unsigned column) {
  char letters[2];
  return std::string(letters, put_column_letters(column, letters));
}

std::string cell_name(unsigned row, unsigned column) {
  return column_letters(column) + std::to_string(row);
}

size_t read_column_letters(std::string_view text, size_t at, size_t max_letters, unsigned* column) {
  unsigned value = 0;
  size_t n = 0;
  while (n < max_letters && at + n < text.size() && is_letter(text[at + n])) {
    value = value * kLetters + letter_value(text[at + n]);
    if (value > kColumnCap) value = kColumnCap;
    ++n;
  }
  *column = value;
  return n;
}

size_t read_row_digits(std::string_view text, size_t at, size_t max_digits, unsigned long cap,
                       unsigned long* value) {
  unsigned long v = 0;
  size_t n = 0;
  while (n < max_digits && at + n < text.size() && text[at + n] >= '0' && text[at + n] <= '9') {
    v = v * 10 + static_cast<unsigned long>(text[at + n] - '0');
    if (v > cap) v = cap;
    ++n;
  }
  *value = v;
  return n;
}

bool read_cell_name(std::string_view text, size_t* at, uint16_t* row, uint8_t* column) {
  constexpr size_t kMaxLetters = 2, kMaxDigits = 6;
  unsigned col = 0;
  const size_t letters = read_column_letters(text, *at, kMaxLetters, &col);
  unsigned long r = 0;
  const size_t digits = read_row_digits(text, *at + letters, kMaxDigits, 1000000, &r);
  if (letters == 0 || digits == 0 || col > kMaxColumn || r < 1 || r > kMaxRow) return false;
  *at += letters + digits;
  *row = static_cast<uint16_t>(r);
  *column = static_cast<uint8_t>(col);
  return true;
}

}  // namespace sheet
