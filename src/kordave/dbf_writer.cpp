#include "kordave/dbf_writer.h"

#include <cstring>

#include "addin/decimal.h"
#include "kordave/cells.h"
#include "kordave/dbf_format.h"
#include "kordave/field_types.h"
#include "kordave/number_text.h"

namespace kordave {
namespace {

constexpr int kNameSize = 11;

struct WriterState {
  FieldShape fields[kMaxFields + 1];  // by column, 1 to n
  uint8_t names[kMaxFields + 1][kNameSize];
  uint8_t header[32];
  uint8_t descriptor[32];
  char text[kFormatRoom];
};

WriterState g_state;

int bounded_length(const char* text) {
  const void* nul = std::memchr(text, 0, kFormatRoom);
  return nul ? int(static_cast<const char*>(nul) - text) : kFormatRoom;
}

struct Extent {
  uint16_t low_row = 0xFFFF, high_row = 0;
  uint8_t low_column = 0xFF, high_column = 0;
};

// The first walk: the rows and columns the cells cover.
bool find_extent(SavePort& port, Extent& extent) {
  port.first_cell();
  bool any = false;
  while (const uint8_t* record = port.next_cell()) {
    const CellView cell = view_cell(record);
    if (cell.kind_class == CellClass::kInvalid) return false;
    any = true;
    if (cell.row < extent.low_row) extent.low_row = cell.row;
    if (cell.row > extent.high_row) extent.high_row = cell.row;
    if (cell.column < extent.low_column) extent.low_column = cell.column;
    if (cell.column > extent.high_column) extent.high_column = cell.column;
  }
  return any;
}

// The decimals a number field holds at most.
constexpr int kMaxDecimals = 15;

// The digits after the point of a number's plain text, and the characters
// before it (the sign included).
struct NumberParts {
  int integer = 0;
  int decimals = 0;
};
NumberParts number_parts(const char* text, int length) {
  NumberParts parts{length, 0};
  const void* point = std::memchr(text, '.', size_t(length));
  if (point) {
    parts.integer = int(static_cast<const char*>(point) - text);
    parts.decimals = length - parts.integer - 1;
  }
  return parts;
}

// A number cell's text as its field is to hold it, in `out` (kFormatRoom
// bytes): a number held as text as that text, spelt out in plain digits when
// it is in exponent form; a formula's or binary number's value, or a text
// with more decimals than the field holds, through FormatFixed with the
// field's decimals (rounded) and `integer_width`. Returns the length, or -1
// when the plain digits need more than `room` characters.
int number_field_text(SavePort& port, const CellView& cell, int decimals, int integer_width,
                      int room, char* out) {
  int length = -1;
  if (cell.kind_class == CellClass::kNumberText) {
    if (has_exponent(cell.text, cell.text_length)) {
      length = plain_number_text(cell.text, cell.text_length, out, kFormatRoom - 1);
      if (length < 0) return -1;
    } else {
      length = cell.text_length < kFormatRoom - 1 ? cell.text_length : kFormatRoom - 1;
      std::memcpy(out, cell.text, size_t(length));
    }
    out[length] = 0;
    if (number_parts(out, length).decimals <= decimals) return length > room ? -1 : length;
    // More decimals than the field holds: the value, rounded.
    uint64_t bits = 0;
    addin::TextToReal(out, &bits);
    uint8_t value[8];
    for (int i = 0; i < 8; ++i) value[i] = uint8_t(bits >> (8 * i));
    port.load_value(value);
  } else {
    port.load_value(cell.value);
  }
  out[kFormatRoom - 1] = 0;
  port.format_fixed(out, integer_width, decimals > 0 ? decimals + 1 : 0);
  out[kFormatRoom - 1] = 0;
  return bounded_length(out);
}

// The shape one data cell asks of its field. A number field holds the most
// decimals of its cells (their display decimals, or the digits a number held
// as text has, up to 15) and is as wide as its widest value written with
// them: never narrower than its decimals, a point and a digit, and for
// formulas and binary numbers at least the column's width.
FieldShape cell_shape(SavePort& port, const CellView& cell, int version, WriterState& state) {
  if (cell.kind_class == CellClass::kLabel)
    return label_shape(cell.text, cell.text_length, version);
  FieldShape shape;
  shape.seen = true;
  shape.type = 'N';
  uint8_t decimals = cell.decimals & 0x0F;
  if (decimals == sheet::kDecimalsDefault)
    decimals = port.settings_byte(sheet::kSetDefaultDecimals);
  int wanted = decimals > kMaxDecimals ? kMaxDecimals : decimals;
  int length = cell.text_length;
  int column_width = 0;
  if (cell.kind_class == CellClass::kNumberText) {
    char* plain = state.text;
    const int plain_length = has_exponent(cell.text, cell.text_length)
                                 ? plain_number_text(cell.text, cell.text_length, plain, kMaxWidth)
                                 : -1;
    // (A number whose plain digits no field holds has no decimals to ask.)
    const NumberParts parts = plain_length >= 0 ? number_parts(plain, plain_length)
                              : has_exponent(cell.text, cell.text_length)
                                  ? NumberParts{length, 0}
                                  : number_parts(reinterpret_cast<const char*>(cell.text), length);
    if (plain_length > 0) length = plain_length;
    if (parts.decimals > wanted)
      wanted = parts.decimals > kMaxDecimals ? kMaxDecimals : parts.decimals;
  } else {
    column_width = port.settings_byte(uint16_t(sheet::kSetDefaultWidth + cell.column));
    // The default width stands in for a hidden column too: a field of width
    // 0 would lose the number.
    if (column_width == sheet::kWidthDefault || column_width == 0)
      column_width = port.settings_byte(sheet::kSetDefaultWidth);
  }
  // The value as written with these decimals (more decimals from other
  // cells of the column never widen its part before the point).
  const int written = number_field_text(port, cell, wanted, kMaxWidth, kMaxWidth, state.text);
  if (written >= 0) {
    const NumberParts parts = number_parts(state.text, written);
    const int needed = parts.integer + (wanted > 0 ? wanted + 1 : 0);
    length = needed > written ? needed : written;
    shape.integer = uint8_t(parts.integer > kMaxWidth ? kMaxWidth : parts.integer);
  }
  if (length < column_width) length = column_width;
  shape.decimals = uint8_t(wanted);
  shape.length = uint8_t(length > kMaxWidth ? kMaxWidth : length);
  // In a text field (numbers mixed with labels) a number held as text is
  // written as that text; a formula or binary number as its value in the
  // field's width.
  shape.text_length = cell.kind_class == CellClass::kNumberText
                          ? uint8_t(cell.text_length > kMaxWidth ? kMaxWidth : cell.text_length)
                          : shape.length;
  return shape;
}

// The second walk: names from row 1, field shapes from the rows below.
bool analyse_columns(SavePort& port, int version, int columns, WriterState& state) {
  for (int k = 0; k <= columns; ++k) {
    state.fields[k] = FieldShape();
    std::memset(state.names[k], 0, kNameSize);
  }
  port.first_cell();
  while (const uint8_t* record = port.next_cell()) {
    const CellView cell = view_cell(record);
    if (cell.kind_class == CellClass::kInvalid) return false;
    if (cell.row == 1) {
      if (cell.kind_class != CellClass::kLabel) return false;
      const int length = cell.text_length < kNameSize ? cell.text_length : kNameSize;
      std::memcpy(state.names[cell.column], cell.text, size_t(length));
      continue;
    }
    merge_shape(state.fields[cell.column], cell_shape(port, cell, version, state));
  }
  for (int k = 1; k <= columns; ++k) {
    FieldShape& field = state.fields[k];
    if (!field.seen) return false;  // no data cell in the column
    finish_shape(field);
    if (field.type == 'N') {
      // Room for the widest part before the point with the field's decimals.
      const int needed = field.integer + (field.decimals > 0 ? field.decimals + 1 : 0);
      if (needed > field.length) field.length = uint8_t(needed > kMaxWidth ? kMaxWidth : needed);
    }
    // Only numbers have decimals; readers take a character field's
    // decimals byte as the high byte of its length.
    if (field.type != 'N') field.decimals = 0;
  }
  return true;
}

void write_bytes(SavePort& port, const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) port.write_byte(bytes[i]);
}

void write_header(SavePort& port, const HeaderLayout& layout, int columns, uint32_t records,
                  uint16_t record_length, bool memo, WriterState& state) {
  uint8_t* header = state.header;
  std::memset(header, 0, sizeof state.header);
  header[0] = uint8_t(layout.version | (memo && layout.fixed_slots == 0 ? kMemoFlag : 0));
  const pc::dos::Date date = port.date();
  header[layout.date_offset + layout.date_year_at] = uint8_t(date.year % 100);
  header[layout.date_offset + layout.date_month_at] = date.month;
  header[layout.date_offset + layout.date_day_at] = date.day;
  for (int i = 0; i < layout.count_size; ++i) {
    header[layout.count_offset + i] = uint8_t(records >> (8 * i));
  }
  if (layout.header_length_offset != 0) {
    put_word(header + layout.header_length_offset, uint16_t(dbase3_header_length(columns)));
  }
  put_word(header + layout.record_length_offset, record_length);
  if (layout.language_driver_offset != 0) {
    header[layout.language_driver_offset] = port.settings_byte(sheet::kSetLanguageDriver);
  }
  write_bytes(port, header, layout.fixed_size);

  for (int k = 1; k <= columns; ++k) {
    uint8_t* descriptor = state.descriptor;
    std::memset(descriptor, 0, sizeof state.descriptor);
    std::memcpy(descriptor, state.names[k], kNameSize);
    descriptor[layout.type_at] = uint8_t(state.fields[k].type);
    descriptor[layout.length_at] = state.fields[k].length;
    descriptor[layout.decimals_at] = state.fields[k].decimals;
    write_bytes(port, descriptor, layout.descriptor_size);
  }
  if (layout.fixed_slots == 0) {
    port.write_byte(kHeaderEnd);
    return;
  }
  // dBASE II: the slots after the last field up to the fixed count, the
  // first of them opened by 0x0D, then the byte that closes the header.
  for (int slot = columns; slot < layout.fixed_slots; ++slot) {
    for (int i = 0; i < layout.descriptor_size; ++i) {
      port.write_byte(slot == columns && i == 0 ? kHeaderEnd : 0);
    }
  }
  port.write_byte(columns == layout.fixed_slots ? kHeaderEnd : 0);
}

// The text of a cell for a field of `field`'s type, in state.text.
int field_text(SavePort& port, const CellView& cell, const FieldShape& field, WriterState& state) {
  char* text = state.text;
  if (cell.kind_class == CellClass::kLabel || cell.kind_class == CellClass::kNumberText) {
    int length = cell.text_length < kFormatRoom - 1 ? cell.text_length : kFormatRoom - 1;
    int from = 0;
    if (field.type == 'M') {
      from = kMemoPrefixLength;
      length = length > from ? length - from : 0;
    }
    std::memcpy(text, cell.text + from, size_t(length));
    text[length] = 0;
    return length;
  }
  text[kFormatRoom - 1] = 0;
  port.load_value(cell.value);
  port.format_value(text);
  text[kFormatRoom - 1] = 0;
  return bounded_length(text);
}

void write_field(SavePort& port, const CellView* cell, const FieldShape& field,
                 WriterState& state) {
  const int width = field.length;
  if (cell == nullptr) {
    for (int i = 0; i < width; ++i) port.write_byte(' ');
    return;
  }
  const char* text = state.text;
  if (field.type != 'N' || cell->kind_class == CellClass::kLabel) {
    const int length = field_text(port, *cell, field, state);
    // (A label in a number field is blanks: the field is left empty.)
    for (int i = 0; i < width; ++i) port.write_byte(i < length ? uint8_t(text[i]) : ' ');
    return;
  }
  // A field holds no exponent: the number in plain digits, with no more
  // decimals than the field's, or stars when it does not fit.
  const int decimals_plus_one = field.decimals > 0 ? field.decimals + 1 : 0;
  const int integer_width = width > decimals_plus_one ? width - decimals_plus_one : 0;
  int length = number_field_text(port, *cell, field.decimals, integer_width, width, state.text);
  if (length < 0) length = width + 1;
  if (length > width) {
    // Too wide for its field: stars, as for any number that does not fit.
    for (int i = 0; i < width; ++i) port.write_byte('*');
    return;
  }
  for (int i = length; i < width; ++i) port.write_byte(' ');
  write_bytes(port, reinterpret_cast<const uint8_t*>(text), length);
}

// The next cell of the walk below row 1, or an invalid view past the last.
CellView next_data_cell(SavePort& port) {
  while (const uint8_t* record = port.next_cell()) {
    const CellView cell = view_cell(record);
    if (cell.kind_class != CellClass::kInvalid && cell.row != 1) return cell;
  }
  return CellView();
}

// The third walk: one record per row from row 2; a field without its cell,
// or a whole row without cells, is blanks.
void write_records(SavePort& port, int columns, uint16_t high_row, WriterState& state) {
  port.first_cell();
  CellView cell = next_data_cell(port);
  for (uint32_t row = 2; row <= high_row; ++row) {
    port.write_byte(kLiveRecord);
    for (int k = 1; k <= columns; ++k) {
      while (cell.kind_class != CellClass::kInvalid &&
             (cell.row < row || (cell.row == row && cell.column < k))) {
        cell = next_data_cell(port);
      }
      const bool here =
          cell.kind_class != CellClass::kInvalid && cell.row == row && cell.column == k;
      write_field(port, here ? &cell : nullptr, state.fields[k], state);
      if (here) cell = next_data_cell(port);
    }
  }
}

}  // namespace

bool save_database(SavePort& port, int version) {
  WriterState& state = g_state;
  const HeaderLayout& layout = version == 2 ? kDbase2Layout : kDbase3Layout;
  port.start_writing();

  Extent extent;
  if (!find_extent(port, extent)) return false;
  if (extent.low_row != 1 || extent.low_column != 1) return false;
  if (extent.high_column > layout.max_fields) return false;
  const int columns = extent.high_column;
  const uint32_t records = uint32_t(extent.high_row) - 1;

  if (!analyse_columns(port, layout.version, columns, state)) return false;
  uint32_t record_length = 1;
  bool memo = false;
  for (int k = 1; k <= columns; ++k) {
    record_length += state.fields[k].length;
    memo = memo || state.fields[k].type == 'M';
  }

  write_header(port, layout, columns, records, uint16_t(record_length), memo, state);
  write_records(port, columns, extent.high_row, state);
  port.write_byte(kEndOfData);
  port.flush();
  return port.write_ok();
}

}  // namespace kordave
