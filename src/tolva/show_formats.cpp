// The format codes of value cells and the styles they are shown in, and
// the month names of the dates, as data. The codes are tested as the
// worksheet add-in maps them to a worksheet's format bytes, so a sheet
// shows as its saved worksheet does: an odd code is scientific or a date,
// chosen by the code without bit 0; an even one by its highest
// distinguishing bit, in this order.
#include "tolva/show_formats.h"

namespace tolva {

const OddFormat kOddFormats[] = {
    {0x00, NumberStyle::kScientific}, {0x02, NumberStyle::kDateDmy}, {0x04, NumberStyle::kDateDmy},
    {0x06, NumberStyle::kDateDm},     {0x08, NumberStyle::kDateDm},  {0x0A, NumberStyle::kDateMy},
    {0x0C, NumberStyle::kDateMy},
};
const size_t kOddFormatCount = sizeof kOddFormats / sizeof kOddFormats[0];
const NumberStyle kOddFormatOther = NumberStyle::kDateDmy;

const BitFormat kBitFormats[] = {
    {0x10, NumberStyle::kCurrency},
    {0x80, NumberStyle::kPercent},
    {0x40, NumberStyle::kComma},  // also the plain numbers of database imports
};
const size_t kBitFormatCount = sizeof kBitFormats / sizeof kBitFormats[0];
const NumberStyle kBitFormatOther = NumberStyle::kFixed;

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace tolva
