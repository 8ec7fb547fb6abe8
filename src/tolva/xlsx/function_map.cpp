// The table of the spreadsheet's functions in Excel's terms (see
// function_map.h). The host codes are those of the spreadsheet's formula
// code; the parentheses (0x06) are no function of Excel's and are rendered
// by the translator itself.
#include "tolva/xlsx/function_map.h"

namespace xlsx {
namespace {

constexpr FunctionMapping kMappings[] = {
    {0x00, 0, "TRUE()", false, Logical::kYes},
    {0x01, 0, "FALSE()", false, Logical::kYes},
    {0x02, 0, "NA()", false, Logical::kNo},
    // ERR: an error value that ISERR takes and ISNA does not.
    {0x03, 0, "#VALUE!", false, Logical::kNo},
    {0x04, 0, "PI()", false, Logical::kNo},
    {0x05, 0, "RAND()", false, Logical::kNo},
    {0x07, 1, "NOT({1})", false, Logical::kYes},
    {0x08, 1, "EXP({1})", false, Logical::kNo},
    // INT drops the fraction towards zero: INT(-2.5) is -2.
    {0x09, 1, "TRUNC({1})", false, Logical::kNo},
    {0x0A, 1, "LN({1})", false, Logical::kNo},
    {0x0B, 1, "LOG10({1})", false, Logical::kNo},
    {0x0C, 1, "SQRT({1})", false, Logical::kNo},
    {0x0D, 1, "ABS({1})", false, Logical::kNo},
    {0x0E, 1, "COS({1})", false, Logical::kNo},
    {0x0F, 1, "SIN({1})", false, Logical::kNo},
    {0x10, 1, "TAN({1})", false, Logical::kNo},
    {0x11, 1, "ATAN({1})", false, Logical::kNo},
    {0x12, 1, "ASIN({1})", false, Logical::kNo},
    {0x13, 1, "ACOS({1})", false, Logical::kNo},
    {0x14, 1, "ISERR({1})", false, Logical::kYes},
    {0x15, 1, "ISNA({1})", false, Logical::kYes},
    // MOD keeps the sign of the dividend (MOD(-7,3) is -1); Excel's takes
    // the divisor's.
    {0x16, 2, "{1!}-{2!}*TRUNC({1!}/{2!})", true, Logical::kNo},
    // ATAN2(x,y) in both, the angle of the point (x,y).
    {0x17, 2, "ATAN2({1},{2})", false, Logical::kNo},
    {0x18, 1, "ROUND({1},0)", false, Logical::kNo},
    {0x18, 2, "ROUND({1},{2})", false, Logical::kNo},
    {0x19, 3, "IF({1},{2},{3})", false, Logical::kFromValues},
    // FV(payment,interest,term), PV(payment,interest,term) and
    // PMT(principal,interest,term) give positive amounts for positive
    // arguments; Excel's take (rate,periods,amount) and give the cash flow's
    // sign.
    {0x1A, 3, "-FV({2},{3},{1})", true, Logical::kNo},
    {0x1B, 3, "-PV({2},{3},{1})", true, Logical::kNo},
    {0x1C, 3, "-PMT({2},{3},{1})", true, Logical::kNo},
    // CHOOSE(0,a,b) is a.
    {0x1D, -1, "CHOOSE({1+1},{2..})", false, Logical::kFromValues},
    // COUNT counts every cell that is not blank, labels too; the statistics
    // take a label in a range as 0; STD and VAR are of the population.
    {0x1E, -1, "COUNTA({1..})", false, Logical::kNo},
    {0x1F, -1, "MAXA({1..})", false, Logical::kNo},
    {0x20, -1, "MINA({1..})", false, Logical::kNo},
    {0x21, -1, "SUM({1..})", false, Logical::kNo},
    {0x22, -1, "AVERAGEA({1..})", false, Logical::kNo},
    {0x23, -1, "STDEVPA({1..})", false, Logical::kNo},
    {0x24, -1, "VARPA({1..})", false, Logical::kNo},
    {0x26, 2, "NPV({1},{2})", false, Logical::kNo},
    // IRR(guess,range); Excel's IRR(values,guess).
    {0x27, 2, "IRR({2},{1})", false, Logical::kNo},
    // The lookups' offset 0 is the range's first row or column.
    {0x2A, 2, "HLOOKUP({1},{2},2)", false, Logical::kNo},
    {0x2A, 3, "HLOOKUP({1},{2},{3+1})", false, Logical::kNo},
    {0x2B, 2, "VLOOKUP({1},{2},2)", false, Logical::kNo},
    {0x2B, 3, "VLOOKUP({1},{2},{3+1})", false, Logical::kNo},
    // DATE(year less 1900,month,day); YEAR gives the year less 1900.
    {0x2E, 3, "DATE({1+1900},{2},{3})", false, Logical::kNo},
    {0x2F, 1, "YEAR({1})-1900", true, Logical::kNo},
    {0x30, 1, "MONTH({1})", false, Logical::kNo},
    {0x31, 1, "DAY({1})", false, Logical::kNo},
    {0x32, 0, "TODAY()", false, Logical::kNo},
    // INDEX(range,column offset,row offset) from 0; Excel's
    // INDEX(range,row,column) from 1.
    {0x33, 3, "INDEX({1},{3+1},{2+1})", false, Logical::kNo},
};

}  // namespace

const FunctionMapping* find_mapping(uint8_t host_code, int arguments) {
  for (const FunctionMapping& m : kMappings) {
    if (m.host_code != host_code) continue;
    if (m.arguments == arguments || (m.arguments < 0 && arguments > 0)) return &m;
  }
  return nullptr;
}

const FunctionMapping* mappings_begin() {
  return kMappings;
}
const FunctionMapping* mappings_end() {
  return kMappings + sizeof kMappings / sizeof kMappings[0];
}

}  // namespace xlsx
