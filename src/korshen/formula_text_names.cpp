// The tables behind the readable formula text.
#include "korshen/formula_text_names.h"

namespace korshen {
namespace {

constexpr FunctionName kNames[] = {
    {0x00, "TRUE", true, 0},     {0x01, "FALSE", true, 0},    {0x02, "NA", true, 0},
    {0x03, "ERR", true, 0},      {0x04, "PI", true, 0},       {0x05, "RAND", true, 0},
    {0x06, "", false, 0},        {0x07, "#NOT#", false, 0},   {0x08, "EXP", false, 0},
    {0x09, "INT", false, 0},     {0x0A, "LN", false, 0},      {0x0B, "LOG", false, 0},
    {0x0C, "SQRT", false, 0},    {0x0D, "ABS", false, 0},     {0x0E, "COS", false, 0},
    {0x0F, "SIN", false, 0},     {0x10, "TAN", false, 0},     {0x11, "ATAN", false, 0},
    {0x12, "ASIN", false, 0},    {0x13, "ACOS", false, 0},    {0x14, "ISERR", false, 0},
    {0x15, "ISNA", false, 0},    {0x16, "MOD", false, 0},     {0x17, "ATAN2", false, 0},
    {0x18, "ROUND", false, 0},   {0x19, "IF", false, 0},      {0x1A, "FV", false, 0},
    {0x1B, "PV", false, 0},      {0x1C, "PMT", false, 0},     {0x1D, "CHOOSE", false, 0},
    {0x1E, "COUNT", false, 0},   {0x1F, "MAX", false, 0},     {0x20, "MIN", false, 0},
    {0x21, "SUM", false, 0},     {0x22, "AVG", false, 0},     {0x23, "STD", false, 0},
    {0x24, "VAR", false, 0},     {0x26, "NPV", false, 2},     {0x27, "IRR", false, 2},
    {0x2A, "HLOOKUP", false, 2}, {0x2B, "VLOOKUP", false, 2}, {0x2E, "DATE", false, 0},
    {0x2F, "YEAR", false, 0},    {0x30, "MONTH", false, 0},   {0x31, "DAY", false, 0},
    {0x32, "TODAY", true, 0},    {0x33, "INDEX", false, 1},
};

constexpr const char* kOperators[16] = {nullptr, "+", "-",  "*", "/",  "^",  " AND ", " OR ",
                                        "<",     "=", "<=", ">", "<>", ">=", nullptr, nullptr};

}  // namespace

const FunctionName* function_name(uint8_t host_code) {
  for (const FunctionName& f : kNames)
    if (f.host_code == host_code) return &f;
  return nullptr;
}

const char* operator_text(uint8_t op) {
  return op < 16 ? kOperators[op] : nullptr;
}

}  // namespace korshen
