// Numbers whose text lies beyond the range of a double ("1e400", "-1e999"),
// as a .CDF, CSV or JSON Lines file may hold them: the sheet keeps the text,
// but a worksheet holds numbers in binary, where such a text would become 0
// (the worksheet add-in's conversion reads it so). Before a save to a
// worksheet each becomes a binary-number cell holding the infinity of its
// sign, as the sheet keeps the non-finite numbers it loads from worksheets;
// a target that holds numbers as text keeps the text. Either way the report
// says so. (The .xlsx writer reports such a number itself, as the error
// value it writes.)
#pragma once

#include <string>

#include "host/session.h"
#include "tolva/loss_report.h"

namespace tolva {

// Before the sheet is saved to `target` (a path; its extension names the
// format): the numbers beyond a double made what the format holds, each
// into `report`. Formats that hold no such numbers (.xlsx, JSON Lines) are
// left alone.
void keep_numbers_beyond_double(host::Session& session, const std::string& target,
                                LossReport* report);

}  // namespace tolva
