// The accounting-data importer: turns one of the package's data files, with
// its key file, into a titled table of cells. The file kind (the index of
// the name that matched) picks the layout; the code is the same for all.
//
// Sheet produced: row 1 the title (a left label in column 1), row 3 the
// column headings with their widths, rows 4 on one row per live key entry:
// the key in column 1, then the record's fields that are not skipped, sorted
// by the key afterwards with the spreadsheet's SortRange.
#pragma once

#include <cstdint>

#include "addin/program.h"
#include "korbalt/layouts.h"

namespace korbalt {

// The add-in's own area: the record and key entry being converted, the cell
// record being built, and the RangeBlock for SortRange.
constexpr uint16_t kOwnRecord = 0;
constexpr uint16_t kOwnKey = kOwnRecord + kMaxRecord + 1;
constexpr uint16_t kCellRoom = 96;
constexpr uint16_t kOwnCell = kOwnKey + kMaxKeyEntry + 1;
constexpr uint16_t kOwnRange = kOwnCell + kCellRoom;
constexpr uint16_t kOwnSize = kOwnRange + 18;

// The first row of records and the column whose value divides a quantity.
constexpr uint16_t kFirstRecordRow = 4;
constexpr uint8_t kFractionColumn = 5;

// Imports the open data file (ctx.handle, ctx.length) with its key file
// (ctx.key_handle, ctx.key_length) as layout ctx.match.
bool import_file(addin::Context& ctx);

// --- The conversions, each building the text or formula code of one cell.

// The label character of a character field: a byte below 20h becomes "0"
// plus its value (0 to 9 become digits).
uint8_t character_of(uint8_t byte);
// A type flag: a blank and "0" are "O", "1" is "B", else as a character.
uint8_t type_flag_of(uint8_t byte);

// Room for the longest formula code the importer builds, NUL included.
constexpr int kCodeRoom = 48;

// The code of DATE(YY,MM,DD) for a nonzero YYMMDD, NUL included; returns its
// length with the NUL. A negative value keeps its sign on the year.
uint16_t date_code(int32_t yymmdd, uint8_t* code);
// The code of value / (the Fraction column of `row`), NUL included; returns
// its length with the NUL. A negative value's sign is the number token's
// negate bit.
uint16_t quantity_code(uint64_t value_bits, uint16_t row, uint8_t* code);

}  // namespace korbalt
