// The accounting and payroll package's master files as KORBALT knows them:
// the thirteen file names it recognises and, for each file kind, its title,
// key entry length, record length, and the list of the record's fields with
// the conversion, heading and width of the column each one fills. The
// importer does the same for every kind; everything that differs is here.
#pragma once

#include <cstdint>

namespace korbalt {

// How a field's bytes become a cell.
enum class Conversion : uint8_t {
  kText,        // label: the bytes up to the first NUL
  kCharacter,   // label of one character; a byte below 20h gives "0" + its value
  kTypeFlag,    // as kCharacter, but a blank and "0" give "O", "1" gives "B"
  kDouble,      // 8-byte IEEE double, a number
  kSingle,      // 4-byte IEEE single, widened to a double
  kSigned32,    // 32-bit integer as a double
  kUnsigned16,  // 16-bit unsigned integer as a double
  kSigned16,    // 16-bit signed integer, a number
  kDate,        // 32-bit YYMMDD, a DATE formula (0: a blank label)
  kQuantity,    // 8-byte double in fractions of the unit, divided by the Fraction column
  kSkipped,     // no cell and no column
};

// Label alignments (the label cell's kind).
constexpr uint8_t kLeft = 0;
constexpr uint8_t kRight = 1;
constexpr uint8_t kCentre = 2;

// One field of a record and the column it fills. `detail` is the alignment of
// a label or the decimals of a number (unused by dates and skipped fields).
struct Field {
  uint16_t bytes;
  Conversion conversion;
  uint8_t detail;
  const char* heading;  // the column's heading in row 3 (nullptr when skipped)
  uint8_t heading_alignment;
  uint8_t width;
};

// A file kind. The key fills column 1; the fields, in record order, fill
// columns 2 on (skipped fields take none). Bytes of a record after its last
// field are skipped.
struct Layout {
  const char* name;  // the last 11 characters of the file name
  const char* title;
  uint8_t key_entry;  // bytes of one key file entry
  uint16_t record;    // bytes of one data file record
  Field key;          // column 1: its heading and width (read as left text)
  const Field* fields;
  uint8_t field_count;
};

constexpr int kLayoutCount = 13;
constexpr int kNameSize = 11;
constexpr uint16_t kMaxRecord = 925;
constexpr uint8_t kMaxKeyEntry = 15;
constexpr uint8_t kTitleWidth = 10;  // column 1's width while the title is stored

extern const Layout kLayouts[kLayoutCount];
// The names of kLayouts, in the same order, for the runtime's name match.
extern const char* const kNames[kLayoutCount];

}  // namespace korbalt
