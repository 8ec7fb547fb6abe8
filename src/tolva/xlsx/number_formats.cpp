// The Excel patterns of the display styles. A pattern's "D" stands for the
// decimals: nothing for none, else a point and that many zeros. Negative
// amounts in the comma and currency formats stand in parentheses, as the
// spreadsheet shows them.
#include "tolva/xlsx/number_formats.h"

#include "sheet/cell_record.h"

namespace xlsx {
namespace {

struct StylePattern {
  sheet::NumberStyle style;
  const char* pattern;
};

using Style = sheet::NumberStyle;

constexpr StylePattern kPatterns[] = {
    {Style::kGeneral, "General"},
    {Style::kFixed, "0D"},
    {Style::kScientific, "0DE+00"},
    {Style::kComma, "#,##0D;(#,##0D)"},
    {Style::kCurrency, "$#,##0D;($#,##0D)"},
    {Style::kPercent, "0D%"},
    {Style::kDateDmy, "d-mmm-yy"},
    {Style::kDateDm, "d-mmm"},
    {Style::kDateMy, "mmm-yy"},
    {Style::kDateMdy, "mm/dd/yy"},
    {Style::kDateMd, "mm/dd"},
    {Style::kTimeHmsAmPm, "hh:mm:ss AM/PM"},
    {Style::kTimeHmAmPm, "hh:mm AM/PM"},
    {Style::kTimeHms, "hh:mm:ss"},
    {Style::kTimeHm, "hh:mm"},
    {Style::kHidden, ";;;"},
    {Style::kText, "@"},
};

}  // namespace

std::string number_format(const sheet::DisplayFormat& format) {
  const char* pattern = "General";
  for (const StylePattern& p : kPatterns) {
    if (p.style == format.style) pattern = p.pattern;
  }
  std::string places;
  if (format.decimals > 0) places = "." + std::string(static_cast<size_t>(format.decimals), '0');
  std::string out;
  for (const char* c = pattern; *c != '\0'; ++c) {
    if (*c == 'D') {
      out += places;
    } else {
      out += *c;
    }
  }
  return out;
}

std::string number_format(uint8_t code, uint8_t decimals) {
  return number_format(
      sheet::display_format(decimals, code, sheet::kDecimalsDefault, sheet::kFormatDefault));
}

}  // namespace xlsx
