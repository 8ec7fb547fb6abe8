// The mapping between a worksheet cell's format byte and the two format bytes
// of a value cell (decimals and format code), both ways.
#include <cstddef>

#include "korshen/settings.h"

namespace korshen {
namespace {

// Save direction. A code with bit 0 set is a scientific or date format,
// chosen by the code with bit 0 cleared; the others by their highest
// distinguishing bit, tested in this order.
struct SpecialFormat {
  uint8_t code;  // format code with bit 0 cleared
  uint8_t sheet;
};
constexpr uint8_t kScientific = 0x10;
constexpr uint8_t kDayMonthYear = 0xF2;
const SpecialFormat kSpecialFormats[] = {
    {0x00, 0},                   // scientific: 0x80 | 0x10 | decimals, below
    {0x02, 0xF2}, {0x04, 0xF2},  // day-month-year
    {0x06, 0xF3}, {0x08, 0xF3},  // day-month
    {0x0A, 0xF4}, {0x0C, 0xF4},  // month-year
};
struct BitFormat {
  uint8_t bit;
  uint8_t type;
};
const BitFormat kBitFormats[] = {
    {0x10, 0x20},  // currency
    {0x80, 0x30},  // percent
    {0x40, 0x40},  // comma (also the plain numbers of database imports)
};

// Load direction: by the type bits 6-4 of the worksheet byte.
struct TypeFormat {
  bool keeps_decimals;
  uint8_t code;
};
const TypeFormat kTypeFormats[8] = {
    {true, 0x00},   // fixed
    {true, 0x01},   // scientific
    {true, 0x54},   // currency
    {true, 0x80},   // percent
    {true, 0x44},   // comma
    {false, 0xFF},  // not used: the sheet default
    {false, 0xFF},  // not used: the sheet default
    {false, 0xFF},  // special: by number, below
};
// Special formats (type 7) by their number in bits 3-0: the three dates.
const uint8_t kSpecialCodes[16] = {
    0xFF, 0xFF, 0x05, 0x07, 0x0B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

}  // namespace

uint8_t sheet_format_byte(uint8_t decimals, uint8_t format_code) {
  const uint8_t d = decimals & 0x0F;
  if (format_code == 0xFF && d == 0x0F) return 0xFF;
  if (format_code & 0x01) {
    const uint8_t code = format_code & 0xFE;
    for (const SpecialFormat& s : kSpecialFormats) {
      if (s.code != code) continue;
      return s.sheet == 0 ? static_cast<uint8_t>(0x80 | kScientific | d) : s.sheet;
    }
    return kDayMonthYear;
  }
  for (const BitFormat& b : kBitFormats) {
    if (format_code & b.bit) return static_cast<uint8_t>(0x80 | b.type | d);
  }
  return static_cast<uint8_t>(0x80 | d);  // fixed
}

void host_format(uint8_t sheet_format, uint8_t* decimals, uint8_t* format_code) {
  const TypeFormat& t = kTypeFormats[(sheet_format >> 4) & 0x07];
  const uint8_t low = sheet_format & 0x0F;
  if (t.keeps_decimals) {
    *decimals = low;
    *format_code = t.code;
  } else {
    *decimals = 0x0F;
    *format_code = ((sheet_format >> 4) & 0x07) == 7 ? kSpecialCodes[low] : 0xFF;
  }
}

}  // namespace korshen
