// A cell's display format (sheet/number_format.h, the one mapping of format
// codes that tolva show uses too) as an Excel number format.
#pragma once

#include <cstdint>
#include <string>

#include "sheet/number_format.h"

namespace xlsx {

// "0.00", "#,##0.00;(#,##0.00)", "d-mmm-yy", "mm/dd/yy", "hh:mm AM/PM",
// ";;;" (hidden), "@" (text), "General".
std::string number_format(const sheet::DisplayFormat& format);

// The same for a format code and decimals already resolved against the
// sheet's defaults (0xFF is General).
std::string number_format(uint8_t code, uint8_t decimals);

}  // namespace xlsx
