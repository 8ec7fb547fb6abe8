#include "kordave/dbf_reader.h"

#include <cstring>

#include "kordave/cells.h"
#include "kordave/dbf_format.h"
#include "kordave/field_types.h"

namespace kordave {
namespace {

// What the reader keeps of each field descriptor.
struct FieldEntry {
  uint8_t type;
  uint8_t length;
  uint8_t decimals;
};

struct ReaderState {
  FieldEntry fields[kMaxFields];
  int field_count = 0;
  uint8_t descriptor[32];
  uint8_t field_bytes[kMaxText + 1];
  uint8_t record[kRecordRoom];
  uint8_t number[kMaxText + 1];
};

// Skips `count` bytes; stops early once the data has ended.
void skip(LoadPort& port, uint32_t count) {
  for (uint32_t i = 0; i < count && !port.data_ended(); ++i) port.read_byte();
}

uint32_t little_endian(const uint8_t* p, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

int text_length(const uint8_t* bytes, int length) {
  const void* nul = std::memchr(bytes, 0, size_t(length));
  return nul ? int(static_cast<const uint8_t*>(nul) - bytes) : length;
}

// The descriptors up to the 0x0D that ends them: the field table, the name
// labels of row 1 and the column widths.
LoadStatus read_descriptors(LoadPort& port, const HeaderLayout& layout, ReaderState& state) {
  for (;;) {
    const uint8_t first = port.read_byte();
    if (port.data_ended()) return LoadStatus::kCutShort;
    if (first == kHeaderEnd) return LoadStatus::kLoaded;
    if (state.field_count == layout.max_fields) return LoadStatus::kBadHeader;
    state.descriptor[0] = first;
    for (int i = 1; i < layout.descriptor_size; ++i) state.descriptor[i] = port.read_byte();
    if (port.data_ended()) return LoadStatus::kCutShort;

    const int column = state.field_count + 1;
    FieldEntry& field = state.fields[state.field_count++];
    field.type = state.descriptor[layout.type_at];
    field.length = state.descriptor[layout.length_at];
    field.decimals = state.descriptor[layout.decimals_at];

    const int name_length = text_length(state.descriptor, layout.name_size);
    make_label(state.record, 1, uint8_t(column), sheet::kAlignCentre, state.descriptor,
               name_length);
    if (!port.store_cell(state.record)) return LoadStatus::kCellRefused;
    uint8_t width = field.length > kMaxWidth ? kMaxWidth : field.length;
    if (read_type(field.type).rule == ReadRule::kMemo) width = 0;
    port.set_settings_byte(uint16_t(sheet::kSetDefaultWidth + column), width);
  }
}

// Stores one field's bytes as the cell of its type.
bool store_field(LoadPort& port, ReaderState& state, const FieldEntry& field, uint16_t row,
                 uint8_t column) {
  const ReadType& type = read_type(field.type);
  const int length = text_length(state.field_bytes, field.length);
  if (type.rule == ReadRule::kNumber) {
    int digits = 0;
    for (int i = 0; i < length; ++i) {
      if (state.field_bytes[i] != ' ') state.number[digits++] = state.field_bytes[i];
    }
    if (digits == 0) state.number[digits++] = '0';
    if (is_number_text(state.number, digits)) {
      const uint8_t decimals = field.decimals < sheet::kDecimalsDefault ? field.decimals : 14;
      make_number(state.record, row, column, decimals, sheet::kFormatPlain, state.number, digits);
      return port.store_cell(state.record);
    }
    // Not a number ("***" of an overflow or a null, a lone "."): kept as
    // the text the file holds.
    make_label(state.record, row, column, sheet::kAlignLeft, state.field_bytes, length);
    return port.store_cell(state.record);
  }
  if (type.rule == ReadRule::kMemo) {
    uint8_t* text = state.number;
    std::memcpy(text, kMemoPrefix, kMemoPrefixLength);
    int total = kMemoPrefixLength;
    for (int i = 0; i < length && total < kMaxText; ++i) text[total++] = state.field_bytes[i];
    make_label(state.record, row, column, type.kind, text, total);
    return port.store_cell(state.record);
  }
  make_label(state.record, row, column, type.kind, state.field_bytes, length);
  return port.store_cell(state.record);
}

// One live record, after its deletion flag. Records lie `record_length`
// bytes apart: a field reaching past the record's end reads blanks there,
// and bytes after the last field are skipped.
LoadStatus read_record(LoadPort& port, ReaderState& state, uint16_t row, uint32_t record_length) {
  const uint32_t available = record_length - 1;
  uint32_t taken = 0;
  for (int k = 0; k < state.field_count; ++k) {
    const FieldEntry& field = state.fields[k];
    for (int i = 0; i < field.length; ++i) {
      state.field_bytes[i] = taken < available ? port.read_byte() : ' ';
      ++taken;
    }
    if (port.data_ended()) return LoadStatus::kCutShort;
    if (!store_field(port, state, field, row, uint8_t(k + 1))) return LoadStatus::kCellRefused;
  }
  if (taken < available) skip(port, available - taken);
  return port.data_ended() ? LoadStatus::kCutShort : LoadStatus::kLoaded;
}

ReaderState g_state;
LoadStatus g_last_status = LoadStatus::kLoaded;

LoadStatus load_table(LoadPort& port) {
  ReaderState& state = g_state;
  state.field_count = 0;
  port.start_reading();
  port.zero_consumed();

  uint8_t header[32] = {};
  header[0] = port.read_byte();
  if (port.data_ended()) return LoadStatus::kCutShort;
  const HeaderLayout* found = layout_for_version(header[0]);
  if (found == nullptr) return LoadStatus::kNotADatabase;
  const HeaderLayout& layout = *found;
  for (int i = 1; i < layout.fixed_size; ++i) header[i] = port.read_byte();
  if (port.data_ended()) return LoadStatus::kCutShort;

  const uint32_t records = little_endian(header + layout.count_offset, layout.count_size);
  if (records == 0) return LoadStatus::kNoRecords;
  if (records > kMaxRecords) return LoadStatus::kTooManyRecords;
  const uint32_t record_length = get_word(header + layout.record_length_offset);
  if (record_length < 2) return LoadStatus::kBadHeader;

  const LoadStatus descriptors = read_descriptors(port, layout, state);
  if (descriptors != LoadStatus::kLoaded) return descriptors;
  if (layout.fixed_slots != 0) {
    skip(port, uint32_t(layout.descriptor_size) * uint32_t(layout.fixed_slots - state.field_count));
  } else {
    const uint16_t header_length = get_word(header + layout.header_length_offset);
    const uint16_t read_so_far = port.consumed();
    if (header_length < read_so_far) return LoadStatus::kBadHeader;
    skip(port, uint32_t(header_length - read_so_far));
  }
  if (port.data_ended()) return LoadStatus::kCutShort;

  for (uint32_t r = 0; r < records; ++r) {
    const uint16_t row = uint16_t(r + 2);
    const uint8_t flag = port.read_byte();
    if (port.data_ended()) return LoadStatus::kCutShort;
    if (flag != kLiveRecord) {
      skip(port, record_length - 1);
      if (port.data_ended()) return LoadStatus::kCutShort;
      continue;
    }
    const LoadStatus record = read_record(port, state, row, record_length);
    if (record != LoadStatus::kLoaded) return record;
  }

  port.set_settings_byte(sheet::kSetTitleRow, 1);
  port.set_settings_byte(sheet::kSetTitleRow + 1, 0);
  port.set_settings_byte(sheet::kSetTitleRows, 1);
  port.set_settings_byte(sheet::kSetTitleColumn, 1);
  port.set_settings_byte(sheet::kSetTitleColumns, 0);
  port.set_settings_byte(sheet::kSetCursorRow, 2);
  port.set_settings_byte(sheet::kSetCursorRow + 1, 0);
  port.set_settings_byte(sheet::kSetCursorColumn, 1);
  port.set_settings_byte(sheet::kSetLoadDone, 1);
  return port.read_ok() ? LoadStatus::kLoaded : LoadStatus::kReadFailed;
}

}  // namespace

bool load_database(LoadPort& port) {
  g_last_status = load_table(port);
  return g_last_status == LoadStatus::kLoaded;
}

LoadStatus last_load_status() {
  return g_last_status;
}

}  // namespace kordave
