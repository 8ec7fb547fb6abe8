// tolva show: the sheet as a grid of text, as the spreadsheet showed it:
// column letters above, row numbers at the left, each column at its own
// width (hidden columns left out), labels aligned by their prefix (left,
// right, centred, repeated; none: the sheet's default), numbers in their
// cell's format. A label wider than its column runs on over the empty
// cells to its right and is cut at the next filled one; a number that does
// not fit shows as asterisks. Text is shown in UTF-8 through the code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/sheet_view.h"
#include "sheet/number_format.h"
#include "tolva/codepage.h"

namespace tolva {

struct ShowRange {
  uint16_t top = 1, bottom = 0;  // bottom 0: the last used row
  uint8_t left = 1, right = 0;   // right 0: the last used column
};

// "B2..D10", "B2:D10" or one cell "C3" (any case). False for anything else.
bool parse_show_range(std::string_view text, ShowRange* range);

// How a number is shown: the spreadsheet's one mapping of format codes.
using NumberStyle = sheet::NumberStyle;

// The style and decimals of a value cell's decimals byte and format code,
// the sheet's defaults (SheetSettings 0x2A and 0x2B) standing in for 15 and
// 0xFF (sheet::display_format).
NumberStyle number_style(uint8_t decimals, uint8_t format, uint8_t default_decimals,
                         uint8_t default_format, int* shown_decimals);
// `value` in that style in at most `room` characters, or `room` asterisks
// when it does not fit (hidden: nothing; text: as general).
std::string format_number(double value, NumberStyle style, int decimals, size_t room);

struct ShowResult {
  std::string grid;
  // The columns left out because the terminal is too narrow, as "H..M"
  // pieces separated by commas (empty when none).
  std::string left_out;
};

// `width`: the terminal's columns (0: no limit).
ShowResult show_sheet(const host::SheetView& view, const Charset& charset, const ShowRange& range,
                      size_t width);

}  // namespace tolva
