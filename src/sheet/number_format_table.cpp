// The spreadsheet's format codes and a worksheet's format bytes, as data.
#include "sheet/number_format_table.h"

#include "sheet/cell_record.h"

namespace sheet {

const OddCode kOddCodes[] = {
    {0x00, NumberStyle::kScientific}, {0x02, NumberStyle::kDateDmy}, {0x04, NumberStyle::kDateDmy},
    {0x06, NumberStyle::kDateDm},     {0x08, NumberStyle::kDateDm},  {0x0A, NumberStyle::kDateMy},
    {0x0C, NumberStyle::kDateMy},
};
const size_t kOddCodeCount = sizeof kOddCodes / sizeof kOddCodes[0];
const NumberStyle kOddCodeOther = NumberStyle::kDateDmy;

const BitCode kBitCodes[] = {
    {0x10, NumberStyle::kCurrency},
    {0x80, NumberStyle::kPercent},
    {0x40, NumberStyle::kComma},  // also the plain numbers of database imports
};
const size_t kBitCodeCount = sizeof kBitCodes / sizeof kBitCodes[0];
const NumberStyle kBitCodeOther = NumberStyle::kFixed;

const WorksheetType kWorksheetTypes[8] = {
    {true, kFormatFixed},       // 0 fixed
    {true, kFormatScientific},  // 1 scientific
    {true, kFormatCurrency},    // 2 currency
    {true, kFormatPercent},     // 3 percent
    {true, kFormatComma},       // 4 comma
    {false, kFormatDefault},    // 5 not used
    {false, kFormatDefault},    // 6 not used
    {false, kFormatDefault},    // 7 special: by number
};

const uint8_t kWorksheetSpecialCodes[16] = {
    kFormatDefault, kFormatDefault, kFormatDateDmy, kFormatDateDm,  kFormatDateMy,  kFormatDefault,
    kFormatDefault, kFormatDefault, kFormatDefault, kFormatDefault, kFormatDefault, kFormatDefault,
    kFormatDefault, kFormatDefault, kFormatDefault, kFormatDefault,
};

const SavedStyle kSavedStyles[] = {
    {NumberStyle::kFixed, 0x00, 0},    {NumberStyle::kScientific, 0x10, 0},
    {NumberStyle::kCurrency, 0x20, 0}, {NumberStyle::kPercent, 0x30, 0},
    {NumberStyle::kComma, 0x40, 0},    {NumberStyle::kDateDmy, 0, 0xF2},
    {NumberStyle::kDateDm, 0, 0xF3},   {NumberStyle::kDateMy, 0, 0xF4},
};
const size_t kSavedStyleCount = sizeof kSavedStyles / sizeof kSavedStyles[0];

const OwnFormat kOwnFormats[] = {
    {1, NumberStyle::kGeneral, "general"},
    {5, NumberStyle::kText, "text"},
    {6, NumberStyle::kHidden, "hidden"},
    {7, NumberStyle::kTimeHmsAmPm, "hour:minute:second AM/PM time"},
    {8, NumberStyle::kTimeHmAmPm, "hour:minute AM/PM time"},
    {9, NumberStyle::kDateMdy, "month/day/year date"},
    {10, NumberStyle::kDateMd, "month/day date"},
    {11, NumberStyle::kTimeHms, "hour:minute:second time"},
    {12, NumberStyle::kTimeHm, "hour:minute time"},
};
const size_t kOwnFormatCount = sizeof kOwnFormats / sizeof kOwnFormats[0];

}  // namespace sheet
