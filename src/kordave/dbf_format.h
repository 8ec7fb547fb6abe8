// The two database file layouts KORDAVE reads and writes: dBASE II (version
// byte 2, a fixed 521-byte header) and dBASE III (version byte 3, or 0x83
// with memo fields, a header of 32 bytes plus 32 per field plus one).
//
// Both layouts are described here as data: where each header field lies and
// how wide it is, and where each part of a field descriptor lies. The reader
// and the writer share these tables.
#pragma once

#include <cstdint>

namespace kordave {

// Room of the per-field table (the dBASE III limit; dBASE II allows 32).
constexpr int kMaxFields = 128;
// Longest field the sheet shows as a column width, and the longest field
// the writer makes from a label.
constexpr int kMaxWidth = 254;
// The byte that ends the descriptors, and the end-of-data byte.
constexpr uint8_t kHeaderEnd = 0x0D;
constexpr uint8_t kEndOfData = 0x1A;
// Deletion flag of a live record; any other value marks a deleted one.
constexpr uint8_t kLiveRecord = ' ';
// Version bit 7 of dBASE III: memo fields exist.
constexpr uint8_t kMemoFlag = 0x80;

// One header layout. Offsets count from the start of the file; a size or
// offset of 0 means the layout has no such field.
struct HeaderLayout {
  uint8_t version;       // low 7 bits of byte 0
  uint8_t fixed_size;    // bytes before the first descriptor
  uint8_t count_offset;  // number of records
  uint8_t count_size;    // 2 or 4 bytes
  uint8_t date_offset;   // date of last update, 3 bytes
  uint8_t date_year_at;  // place of year, month and day within them
  uint8_t date_month_at;
  uint8_t date_day_at;
  uint8_t header_length_offset;  // 0: the header has a fixed length
  uint8_t record_length_offset;
  uint8_t descriptor_size;  // 16 or 32
  uint8_t name_size;        // 11
  uint8_t type_at;          // within a descriptor
  uint8_t length_at;
  uint8_t decimals_at;
  uint8_t max_fields;   // descriptor slots the layout allows
  uint8_t fixed_slots;  // slots always present (dBASE II), else 0
  // The language-driver byte, naming the code page of the text (dBASE III
  // only; the reader does not use it).
  uint8_t language_driver_offset;
};

extern const HeaderLayout kDbase2Layout;
extern const HeaderLayout kDbase3Layout;

// The layout of a version byte (only its low 7 bits count), or nullptr for
// any other version.
const HeaderLayout* layout_for_version(uint8_t version_byte);

// Total header length of a dBASE II file: fixed part, 32 slots of 16 bytes
// and the closing byte.
constexpr int kDbase2HeaderLength = 8 + 32 * 16 + 1;
static_assert(kDbase2HeaderLength == 521);

// Header length of a dBASE III file with n fields.
constexpr int dbase3_header_length(int n) {
  return 32 + 32 * n + 1;
}

// Bytes of the largest header (dBASE III with 128 fields).
constexpr int kMaxHeaderLength = 32 + 32 * kMaxFields + 1;

}  // namespace kordave
