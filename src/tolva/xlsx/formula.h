// The spreadsheet's formula code as the text of an Excel formula, for the
// .xlsx writer: ranges A1..B3 as A1:B3, "$" before an absolute column or
// row kept, the invalid reference as #REF!, the operators with the
// spreadsheet's precedence (^ before * and /, before + and -, before the
// comparisons, before AND and OR, each grouping from the left; a negated
// operand is negated before any operator takes it), AND, OR and #NOT# as
// Excel's functions, and every function through its template in the
// function map (function_map.h). The spreadsheet's comparisons and logical
// functions give 1 or 0 where Excel's give TRUE or FALSE; a formula whose
// result is such a value is wrapped in N() so that the cell holds the number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace xlsx {

enum class FormulaStatus : uint8_t {
  kOk,
  kNoCounterpart,  // a function that Excel has no counterpart for
  kTooLong,        // the text would pass Excel's 8192 characters
  kTooDeep,        // operators and calls nested deeper than kMaxFormulaDepth
  kMalformed,      // the code cannot be walked
};

struct ExcelFormula {
  FormulaStatus status = FormulaStatus::kMalformed;
  std::string text;            // without the leading "=", when kOk
  uint8_t function = 0;        // kNoCounterpart: the host code of the function
  int function_arguments = 0;  // and the number of arguments it was given
};

// Excel's limit on the length of a formula's text.
constexpr size_t kMaxFormulaText = 8192;
// The deepest tree of operators and calls the translation renders (each
// level one call of the renderer on the stack). A cell's code of at most
// 512 bytes nests less than half as deep; deeper code comes only from
// elsewhere and is written as its value.
constexpr int kMaxFormulaDepth = 256;

// Translates the code at `code` (at most `available` bytes, up to its NUL).
ExcelFormula excel_formula(const uint8_t* code, size_t available);

}  // namespace xlsx
