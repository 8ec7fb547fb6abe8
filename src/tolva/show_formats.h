// The tables behind host/show.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tolva/show.h"

namespace tolva {

struct OddFormat {
  uint8_t code;  // the format code without bit 0
  NumberStyle style;
};
struct BitFormat {
  uint8_t bit;
  NumberStyle style;
};

extern const OddFormat kOddFormats[];
extern const size_t kOddFormatCount;
extern const NumberStyle kOddFormatOther;
extern const BitFormat kBitFormats[];
extern const size_t kBitFormatCount;
extern const NumberStyle kBitFormatOther;
extern const char* const kMonthNames[12];

}  // namespace tolva
