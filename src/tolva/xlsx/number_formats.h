// A value cell's format code and decimals as an Excel number format.
#pragma once

#include <cstdint>
#include <string>

namespace xlsx {

// The decimals of a cell (or of the sheet's default) that mean "the sheet's
// default", and the decimals used where the sheet gives none either.
constexpr uint8_t kDecimalsDefault = 15;
constexpr uint8_t kDecimalsFallback = 2;

// The number format of format code `code` with `decimals` (both already
// resolved against the sheet's defaults): "0.00", "#,##0.00;(#,##0.00)",
// "d-mmm-yy", "General" for the plain and default codes and any code the
// table does not hold.
std::string number_format(uint8_t code, uint8_t decimals);

}  // namespace xlsx
