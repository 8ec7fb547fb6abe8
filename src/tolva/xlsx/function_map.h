// The spreadsheet's functions and their counterparts in an .xlsx workbook's
// formulas. Several differ in more than the name: the lookups, CHOOSE and
// INDEX count their offsets from 0 where Excel counts from 1, INT truncates
// where Excel's INT floors, COUNT and the statistics count labels, MOD takes
// the sign of the dividend, the financial functions take their arguments in
// another order and give the opposite sign, YEAR is the year less 1900 and
// DATE takes it so. Each entry is a template of the Excel text, filled in
// with the translated arguments:
//   {n}     argument n as it is (in an argument position of a call)
//   {n!}    argument n as one operand: in parentheses when it is compound
//   {n+K}   argument n plus the integer K, folded into a number given
//           as a plain number ({3+1} of 0 is 1)
//   {n..}   arguments n to the last, separated by commas
#pragma once

#include <cstdint>

namespace xlsx {

// Whether the Excel result is a logical value (TRUE or FALSE), where the
// spreadsheet's is the number 1 or 0.
enum class Logical : uint8_t {
  kNo,
  kYes,
  kFromValues,  // logical when a value argument (the 2nd on) is
};

struct FunctionMapping {
  uint8_t host_code;
  int8_t arguments;  // the number of arguments this template takes; -1 any (at least one)
  const char* excel;
  bool compound;  // the text is an expression, not one call
  Logical logical;
};

// The template for host function `host_code` called with `arguments`
// arguments, or nullptr when Excel has no counterpart.
const FunctionMapping* find_mapping(uint8_t host_code, int arguments);

// Every entry, for tests that go through the whole table.
const FunctionMapping* mappings_begin();
const FunctionMapping* mappings_end();

}  // namespace xlsx
