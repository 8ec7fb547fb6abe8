// How a value cell shows its number: the one mapping from a cell's decimals
// byte and format code (sheet/cell_record.h) to a display format, for the
// grid of `tolva show`, the number formats of an .xlsx workbook and the
// format byte a worksheet save writes, so that a sheet looks the same
// whatever road it takes.
//
// The format codes are read by their bits, as the worksheet save maps them
// to a worksheet's format bytes (so a sheet shows as its saved worksheet
// does): an odd code is scientific or a date, chosen by the code without
// bit 0 (any code the table does not hold is a day-month-year date); an even
// one by its highest distinguishing bit (currency 0x10, percent 0x80, comma
// 0x40, which takes the plain numbers of database and accounting imports
// too), else fixed. 0xFF and the decimals 15 stand for the sheet's default.
//
// A worksheet also has formats the sheet has no code for (month/day/year
// dates, times, hidden, text, general); their format bytes are kept beside
// the sheet (host::CellFormats) and map to a display format of their own.
#pragma once

#include <cstdint>

namespace sheet {

enum class NumberStyle {
  kGeneral,
  kFixed,
  kScientific,
  kCurrency,
  kComma,
  kPercent,
  kDateDmy,
  kDateDm,
  kDateMy,
  // The worksheet's own formats, from a kept format byte.
  kDateMdy,      // 07/03/96
  kDateMd,       // 07/03
  kTimeHmsAmPm,  // 01:30:00 PM
  kTimeHmAmPm,   // 01:30 PM
  kTimeHms,      // 13:30:00
  kTimeHm,       // 13:30
  kHidden,       // nothing shown
  kText,         // a formula's text, a number as general
};

struct DisplayFormat {
  NumberStyle style = NumberStyle::kGeneral;
  int decimals = 0;  // 0 to 15, for the styles that have decimals
};

// Decimals used where neither the cell nor the sheet gives any (both 15).
constexpr int kFallbackDecimals = 2;

// The style of format code `code` alone, by its bits (0xFF, not resolved
// against the sheet's default, reads as the odd code it is).
NumberStyle style_of_code(uint8_t code);

// The display format of a cell's decimals byte and format code, the sheet's
// default decimals and format (SheetSettings 0x2A and 0x2B) standing in for
// 15 and 0xFF; a default format of 0xFF is general.
DisplayFormat display_format(uint8_t decimals, uint8_t code, uint8_t default_decimals,
                             uint8_t default_format);

// --- A worksheet's format byte: bit 7 protection (ignored), bits 6-4 the
// type (0 fixed, 1 scientific, 2 currency, 3 percent, 4 comma, 7 special),
// bits 3-0 the decimals or the special format's number.

// The decimals byte and format code a worksheet load gives a cell of format
// byte `byte` (the sheet's codes; any format the sheet has none for takes
// the sheet's default, decimals 15 and code 0xFF).
void code_of_worksheet_format(uint8_t byte, uint8_t* decimals, uint8_t* code);
// The worksheet format byte a save writes for a cell's decimals and code.
uint8_t worksheet_format_of_code(uint8_t decimals, uint8_t code);
// Whether `byte` is a worksheet format the sheet has no code for and shows
// its own way (the byte is then kept beside the sheet); its display format
// in `*format`.
bool worksheet_own_format(uint8_t byte, DisplayFormat* format);
// The name of such a format, for reports ("month/day/year date").
const char* worksheet_format_name(uint8_t byte);

}  // namespace sheet
