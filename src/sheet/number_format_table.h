// The tables behind sheet/number_format.h, as data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sheet/number_format.h"

namespace sheet {

// Odd format codes, by the code without bit 0.
struct OddCode {
  uint8_t code;
  NumberStyle style;
};
extern const OddCode kOddCodes[];
extern const size_t kOddCodeCount;
extern const NumberStyle kOddCodeOther;

// Even format codes, by their highest distinguishing bit, tested in order.
struct BitCode {
  uint8_t bit;
  NumberStyle style;
};
extern const BitCode kBitCodes[];
extern const size_t kBitCodeCount;
extern const NumberStyle kBitCodeOther;

// A worksheet format byte's type (bits 6-4) on load: whether bits 3-0 are
// the decimals, and the sheet's format code.
struct WorksheetType {
  bool keeps_decimals;
  uint8_t code;
};
constexpr uint8_t kWorksheetSpecialType = 7;
extern const WorksheetType kWorksheetTypes[8];
// Type 7: the sheet's code of each special format number (0xFF: none).
extern const uint8_t kWorksheetSpecialCodes[16];

// On save: the type bits of the styles with decimals, and the whole byte of
// the dates.
struct SavedStyle {
  NumberStyle style;
  uint8_t type;     // bits 6-4, with the decimals in bits 3-0
  uint8_t special;  // or the whole byte (0: by type)
};
extern const SavedStyle kSavedStyles[];
extern const size_t kSavedStyleCount;

// The worksheet's special formats the sheet has no code for, shown their
// own way.
struct OwnFormat {
  uint8_t number;  // bits 3-0 of a type 7 byte
  NumberStyle style;
  const char* name;
};
extern const OwnFormat kOwnFormats[];
extern const size_t kOwnFormatCount;

}  // namespace sheet
