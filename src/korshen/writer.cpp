#include "korshen/writer.h"

#include "addin/decimal.h"
#include "korshen/encoder.h"
#include "sheet/cell_view.h"

namespace korshen {
namespace {

constexpr uint16_t kBof = 0x0000;
constexpr uint16_t kEof = 0x0001;
constexpr uint16_t kRange = 0x0006;
constexpr uint16_t kNumber = 0x000E;
constexpr uint16_t kLabel = 0x000F;
constexpr uint16_t kFormula = 0x0010;
constexpr uint16_t kVersionWks = 0x0404;
constexpr uint16_t kVersionWk1 = 0x0406;

constexpr uint8_t kLabelFormatByte = 0xFF;
const char kCannotConvert[] = "'CANNOT CONVERT";

// Label prefixes by the alignment in bits 2-0 of a label cell's kind.
const uint8_t kLabelPrefix[8] = {'\'', '"', '^', '\\', '\'', '\'', '\'', '\''};

// Offsets in a cell record.
constexpr size_t kRecordRow = 2;
constexpr size_t kRecordColumn = 4;
constexpr size_t kRecordKind = 5;
constexpr size_t kRecordText = 6;      // label text
constexpr size_t kRecordDecimals = 6;  // value cells
constexpr size_t kRecordFormat = 7;
constexpr size_t kRecordValue = 8;  // number text, or the 8-byte value
constexpr size_t kRecordCode = 16;  // formula code
constexpr size_t kTrailerSize = 2;

// Longest number text read from a cell.
constexpr size_t kNumberTextSize = 256;

// The bytes of one cell record, read no further than the record and the
// memory it lies in; bytes beyond read as 0.
class Record {
 public:
  Record(const uint8_t* data, size_t available) : data_(data), size_(available) {
    const uint16_t length = word(0);
    if (length < size_) size_ = length;
  }
  uint8_t byte(size_t at) const { return at < size_ ? data_[at] : 0; }
  uint16_t word(size_t at) const { return static_cast<uint16_t>(byte(at) | (byte(at + 1) << 8)); }
  // The bytes from `at` up to the trailing length word.
  size_t body_size(size_t at) const {
    return size_ >= at + kTrailerSize ? size_ - at - kTrailerSize : 0;
  }
  const uint8_t* at(size_t offset) const { return data_ + offset; }

 private:
  const uint8_t* data_;
  size_t size_;
};

void write_header(ByteSink& out, uint16_t type, uint16_t length) {
  out.write_word(type);
  out.write_word(length);
}

void write_position(ByteSink& out, const Record& r) {
  out.write_word(static_cast<uint8_t>(r.byte(kRecordColumn) - 1));
  out.write_word(static_cast<uint16_t>(r.word(kRecordRow) - 1));
}

void write_number(ByteSink& out, const Record& r, uint64_t bits) {
  write_header(out, kNumber, 13);
  out.write_byte(sheet_format_byte(r.byte(kRecordDecimals), r.byte(kRecordFormat)));
  write_position(out, r);
  for (int i = 0; i < 8; ++i) out.write_byte(static_cast<uint8_t>(bits >> (8 * i)));
}

uint64_t stored_real(const Record& r, size_t at) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | r.byte(at + static_cast<size_t>(i));
  return bits;
}

void write_label(ByteSink& out, const Record& r) {
  const size_t room = r.body_size(kRecordText);
  uint16_t n = 0;
  while (n < kLabelMaxChars && n < room && r.byte(kRecordText + n) != 0) ++n;
  write_header(out, kLabel, static_cast<uint16_t>(n + 7));
  out.write_byte(kLabelFormatByte);
  write_position(out, r);
  out.write_byte(kLabelPrefix[r.byte(kRecordKind) & 0x07]);
  for (uint16_t i = 0; i < n; ++i) out.write_byte(r.byte(kRecordText + i));
  out.write_byte(0);
}

void write_text_number(ByteSink& out, const Record& r) {
  char text[kNumberTextSize];
  const size_t room = r.body_size(kRecordValue);
  size_t n = 0;
  while (n + 1 < kNumberTextSize && n < room && r.byte(kRecordValue + n) != 0) {
    text[n] = static_cast<char>(r.byte(kRecordValue + n));
    ++n;
  }
  text[n] = '\0';
  uint64_t bits = 0;
  addin::TextToReal(text, &bits);
  write_number(out, r, bits);
}

void write_formula(ByteSink& out, const Record& r, WorksheetKind kind) {
  EncodedFormula code;
  const EncodeStatus status =
      encode_formula(r.body_size(kRecordCode) > 0 ? r.at(kRecordCode) : nullptr,
                     r.body_size(kRecordCode), static_cast<uint8_t>(r.byte(kRecordColumn) - 1),
                     static_cast<uint16_t>(r.word(kRecordRow) - 1), kind, &code);
  if (status != EncodeStatus::kOk) {
    write_header(out, kLabel, static_cast<uint16_t>(5 + sizeof kCannotConvert));
    out.write_byte(kLabelFormatByte);
    write_position(out, r);
    for (char c : kCannotConvert) out.write_byte(static_cast<uint8_t>(c));
    return;
  }
  write_header(out, kFormula, static_cast<uint16_t>(code.length + 15));
  out.write_byte(sheet_format_byte(r.byte(kRecordDecimals), r.byte(kRecordFormat)));
  write_position(out, r);
  const uint64_t value = stored_real(r, kRecordValue);
  for (int i = 0; i < 8; ++i) out.write_byte(static_cast<uint8_t>(value >> (8 * i)));
  out.write_word(code.length);
  for (uint16_t i = 0; i < code.length; ++i) out.write_byte(code.code[i]);
}

// The sheet's extent: the highest row and column over all cells.
void write_range(ByteSink& out, CellWalk& cells) {
  uint16_t rows = 0;
  uint8_t columns = 0;
  cells.first_cell();
  const uint8_t* data = nullptr;
  size_t available = 0;
  while (cells.next_cell(&data, &available)) {
    Record r(data, available);
    if (r.word(0) == 0) break;
    if (r.word(kRecordRow) > rows) rows = r.word(kRecordRow);
    if (r.byte(kRecordColumn) > columns) columns = r.byte(kRecordColumn);
  }
  write_header(out, kRange, 8);
  out.write_word(0);
  out.write_word(0);
  out.write_word(static_cast<uint8_t>(columns - 1));
  out.write_word(static_cast<uint16_t>(rows - 1));
}

}  // namespace

void save_cell(ByteSink& out, const uint8_t* record, size_t available, WorksheetKind kind) {
  Record r(record, available);
  const uint8_t cell_kind = r.byte(kRecordKind);
  if (sheet::kind_is_label(cell_kind)) {
    write_label(out, r);
  } else if (sheet::kind_is_binary(cell_kind)) {
    write_number(out, r, stored_real(r, kRecordValue));
  } else if (sheet::kind_is_number_text(cell_kind)) {
    write_text_number(out, r);
  } else {
    write_formula(out, r, kind);
  }
}

void save_worksheet(ByteSink& out, CellWalk& cells, const Sheet& sheet, WorksheetKind kind) {
  write_header(out, kBof, 2);
  out.write_word(kind == WorksheetKind::kWk1 ? kVersionWk1 : kVersionWks);
  write_range(out, cells);
  save_settings(out, sheet, kind);
  cells.first_cell();
  const uint8_t* data = nullptr;
  size_t available = 0;
  while (cells.next_cell(&data, &available)) {
    if (Record(data, available).word(0) == 0) break;
    save_cell(out, data, available, kind);
  }
  write_header(out, kEof, 0);
}

}  // namespace korshen
