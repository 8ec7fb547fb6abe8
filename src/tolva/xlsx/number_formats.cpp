// The table of the spreadsheet's format codes. A pattern's "D" stands for
// the decimals: nothing for none, else a point and that many zeros.
// Negative amounts in the comma and currency formats stand in parentheses,
// as the spreadsheet shows them.
#include "tolva/xlsx/number_formats.h"

#include "sheet/cell_record.h"

namespace xlsx {
namespace {

struct FormatPattern {
  uint8_t code;
  const char* pattern;
};

constexpr FormatPattern kPatterns[] = {
    {sheet::kFormatFixed, "0D"},
    {sheet::kFormatScientific, "0DE+00"},
    {sheet::kFormatComma, "#,##0D;(#,##0D)"},
    {sheet::kFormatCurrency, "$#,##0D;($#,##0D)"},
    {sheet::kFormatPercent, "0D%"},
    {sheet::kFormatDateDmy, "d-mmm-yy"},
    {sheet::kFormatDateDm, "d-mmm"},
    {sheet::kFormatDateMy, "mmm-yy"},
    {sheet::kFormatPlain, "General"},
    {sheet::kFormatDefault, "General"},
};

}  // namespace

std::string number_format(uint8_t code, uint8_t decimals) {
  const char* pattern = "General";
  for (const FormatPattern& p : kPatterns) {
    if (p.code == code) pattern = p.pattern;
  }
  std::string places;
  if (decimals > 0 && decimals < kDecimalsDefault) places = "." + std::string(decimals, '0');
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

}  // namespace xlsx
