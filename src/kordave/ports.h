// What KORDAVE's load and save routines need of their surroundings: the
// buffered reader or writer over the open file, the spreadsheet's cell
// services and its settings block, the number formatting services and the
// date. The add-in binds these to the runtime; tests bind them to byte
// buffers.
#pragma once

#include <cstdint>

#include "pc/dos.h"

namespace kordave {

// Room given to the formatting services for one text, NUL included.
constexpr int kFormatRoom = 320;

class LoadPort {
 public:
  virtual ~LoadPort() = default;
  virtual void start_reading() = 0;
  virtual uint8_t read_byte() = 0;
  // The count of bytes taken since it was last zeroed (16 bits).
  virtual uint16_t consumed() const = 0;
  virtual void zero_consumed() = 0;
  // True once the reader has been asked for bytes beyond the end of the
  // file (what it then delivers is not the file's).
  virtual bool data_ended() const = 0;
  // The reader's error result: false when a DOS read failed.
  virtual bool read_ok() const = 0;
  // `StoreCell`: the record is stored, or false when refused.
  virtual bool store_cell(const uint8_t* record) = 0;
  // The `SheetSettings` block of the request.
  virtual uint8_t settings_byte(uint16_t offset) const = 0;
  virtual void set_settings_byte(uint16_t offset, uint8_t value) = 0;
};

class SavePort {
 public:
  virtual ~SavePort() = default;
  virtual void start_writing() = 0;
  virtual void write_byte(uint8_t value) = 0;
  virtual void flush() = 0;
  // The writer's error result: false when a DOS write failed or wrote short.
  virtual bool write_ok() const = 0;
  // `FirstCell` and `NextCell`: the next `CellRecord` by row then column,
  // or nullptr past the last (the record of length 0 is not returned).
  virtual void first_cell() = 0;
  virtual const uint8_t* next_cell() = 0;
  virtual uint8_t settings_byte(uint16_t offset) const = 0;
  // `LoadValue` with the 8-byte value, then `FormatValue` (general form) or
  // `FormatFixed` (mode 0) into `dest`, which has kFormatRoom bytes.
  virtual void load_value(const uint8_t* value) = 0;
  virtual void format_value(char* dest) = 0;
  virtual void format_fixed(char* dest, int integer_width, int decimals_plus_one) = 0;
  virtual pc::dos::Date date() = 0;
};

}  // namespace kordave
