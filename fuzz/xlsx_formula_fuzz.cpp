// The .xlsx writer's formula translation on raw host formula code: the bytes
// as they are (a cell record's code up to its NUL or not). The walk must stay
// inside the bytes, and a translated formula must be within Excel's limit.
#include <cstddef>
#include <cstdint>

#include "tolva/xlsx/formula.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const xlsx::ExcelFormula f = xlsx::excel_formula(data, size);
  if (f.status == xlsx::FormulaStatus::kOk &&
      (f.text.empty() || f.text.size() > xlsx::kMaxFormulaText)) {
    __builtin_trap();
  }
  return 0;
}
