// Which of the two worksheet formats a load or a save works on, taken from
// the extension of the file name the add-in matched: .WKS (the first name,
// 1) or .WK1 (the second, 2). It decides the version word of the first
// record, the row limit of relative references, the functions only .WK1
// knows, and the settings records and fields only .WK1 has.
#pragma once

#include <cstdint>

namespace korshen {

enum class WorksheetKind : uint8_t {
  kWks = 1,
  kWk1 = 2,
};

}  // namespace korshen
