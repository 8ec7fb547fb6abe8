// The worksheet's settings records, both ways: on load each record's body is
// written into the spreadsheet's settings block (and its range-name table,
// header and footer, grown through the host's MakeRoom service); on save the
// block is written out as the records that follow the file's first record.
//
// The settings block and the lists it points to lie in the host's stack
// segment; `HostSegment` gives byte access to that segment (offsets wrap at
// 64 KiB, so no access leaves it) and its MakeRoom service. The record bytes
// come from a `ByteSource` and go to a `ByteSink`, the add-in's buffered
// file reader and writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "korshen/worksheet_kind.h"

namespace korshen {

class HostSegment {
 public:
  virtual ~HostSegment() = default;
  virtual uint8_t get(uint16_t offset) const = 0;
  virtual void put(uint16_t offset, uint8_t value) = 0;
  // Opens `count` bytes at `offset`, moving what lies from there on up (and
  // the host's own pointers to it); false when the segment has no room.
  virtual bool make_room(uint16_t offset, uint16_t count) = 0;

  uint16_t get_word(uint16_t offset) const {
    return static_cast<uint16_t>(get(offset) | (get(static_cast<uint16_t>(offset + 1)) << 8));
  }
  void put_word(uint16_t offset, uint16_t value) {
    put(offset, static_cast<uint8_t>(value));
    put(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
  }
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint8_t read_byte() = 0;
  uint16_t read_word() {
    uint16_t low = read_byte();
    return static_cast<uint16_t>(low | (read_byte() << 8));
  }
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write_byte(uint8_t value) = 0;
  void write_word(uint16_t value) {
    write_byte(static_cast<uint8_t>(value));
    write_byte(static_cast<uint8_t>(value >> 8));
  }
};

// The settings block of the current sheet: where it lies in the host segment.
struct Sheet {
  HostSegment* segment;
  uint16_t block;  // offset of the settings block

  uint8_t byte(uint16_t field) const { return segment->get(at(field)); }
  uint16_t word(uint16_t field) const { return segment->get_word(at(field)); }
  void set_byte(uint16_t field, uint8_t value) const { segment->put(at(field), value); }
  void set_word(uint16_t field, uint16_t value) const { segment->put_word(at(field), value); }
  uint16_t at(uint16_t field) const { return static_cast<uint16_t>(block + field); }
};

// --- Load.

// What a load keeps between records: the protection read from the file,
// applied to the sheet only when the load reaches the end record.
struct SettingsLoadState {
  uint8_t protection = 0;
};

// Starts a load: the held protection goes back to 0, so a file without a
// protection record never takes another file's.
void begin_settings_load(SettingsLoadState* state);
// The end record was reached: applies the deferred settings.
void finish_settings_load(const Sheet& sheet, const SettingsLoadState& state);

// A load handler reads exactly `length` body bytes from `in`. A body shorter
// than the record's layout is read and dropped, changing nothing; bytes past
// the layout are dropped. Returns false only when MakeRoom failed.
using SettingsLoadHandler = bool (*)(ByteSource& in, uint16_t length, const Sheet& sheet,
                                     WorksheetKind kind, SettingsLoadState* state);

struct SettingsRecordHandler {
  uint16_t type;
  SettingsLoadHandler load;
};
// Every settings record type a worksheet load hands on: 0x0002 0x0007 0x0008
// 0x000B 0x001A 0x001B 0x001D 0x0023 0x0024 0x0025 0x0026 0x0028 0x0029 0x002F
// 0x003E 0x0047 0x0064.
extern const SettingsRecordHandler kSettingsLoadHandlers[];
extern const size_t kSettingsLoadHandlerCount;
// The handler for a record type, or nullptr when the type is not a settings
// record.
SettingsLoadHandler find_settings_handler(uint16_t type);

// --- Save.

// Writes the settings records that follow the first record and the RANGE
// record, in the file's order: CALCCOUNT, CALCMODE, WINDOW1, the column
// widths, the hidden columns (.WK1 only), the named ranges, PRANGE, SRANGE,
// the two sort keys, PROTEC, FOOTER, HEADER, MARGINS, LABELFMT.
void save_settings(ByteSink& out, const Sheet& sheet, WorksheetKind kind);

// The single records, for the save above and for tests.
void save_calc_count(ByteSink& out, const Sheet& sheet);
void save_calc_mode(ByteSink& out, const Sheet& sheet);
void save_window(ByteSink& out, const Sheet& sheet, WorksheetKind kind);
void save_column_widths(ByteSink& out, const Sheet& sheet);
void save_hidden_columns(ByteSink& out, const Sheet& sheet);
void save_named_ranges(ByteSink& out, const Sheet& sheet, WorksheetKind kind);
void save_print_range(ByteSink& out, const Sheet& sheet);
void save_sort_range(ByteSink& out, const Sheet& sheet);
void save_sort_keys(ByteSink& out, const Sheet& sheet);
void save_protection(ByteSink& out, const Sheet& sheet);
void save_footer(ByteSink& out, const Sheet& sheet);
void save_header(ByteSink& out, const Sheet& sheet);
void save_margins(ByteSink& out, const Sheet& sheet);
void save_label_format(ByteSink& out, const Sheet& sheet);

// --- Shared with the cell writer and reader.

// The worksheet format byte of a value cell's decimals and format code.
uint8_t sheet_format_byte(uint8_t decimals, uint8_t format_code);
// The decimals and format code of a worksheet format byte.
void host_format(uint8_t sheet_format, uint8_t* decimals, uint8_t* format_code);

}  // namespace korshen
