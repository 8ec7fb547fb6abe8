#include "sheet/number_format.h"

#include "sheet/cell_record.h"
#include "sheet/number_format_table.h"

namespace sheet {
namespace {

constexpr uint8_t kDecimalsMask = 0x0F;
constexpr uint8_t kWorksheetDefault = 0xFF;
constexpr uint8_t kWorksheetProtected = 0x80;

const OwnFormat* own_format(uint8_t byte) {
  if (((byte >> 4) & 0x07) != kWorksheetSpecialType) return nullptr;
  for (size_t i = 0; i < kOwnFormatCount; ++i) {
    if (kOwnFormats[i].number == (byte & kDecimalsMask)) return &kOwnFormats[i];
  }
  return nullptr;
}

}  // namespace

NumberStyle style_of_code(uint8_t code) {
  if (code & 0x01) {
    for (size_t i = 0; i < kOddCodeCount; ++i) {
      if (kOddCodes[i].code == (code & 0xFE)) return kOddCodes[i].style;
    }
    return kOddCodeOther;
  }
  for (size_t i = 0; i < kBitCodeCount; ++i) {
    if (code & kBitCodes[i].bit) return kBitCodes[i].style;
  }
  return kBitCodeOther;
}

DisplayFormat display_format(uint8_t decimals, uint8_t code, uint8_t default_decimals,
                             uint8_t default_format) {
  DisplayFormat f;
  uint8_t d = decimals & kDecimalsMask;
  if (d == kDecimalsDefault) d = default_decimals & kDecimalsMask;
  f.decimals = d == kDecimalsDefault ? kFallbackDecimals : d;
  const uint8_t c = code == kFormatDefault ? default_format : code;
  f.style = c == kFormatDefault ? NumberStyle::kGeneral : style_of_code(c);
  return f;
}

void code_of_worksheet_format(uint8_t byte, uint8_t* decimals, uint8_t* code) {
  const uint8_t type = (byte >> 4) & 0x07, low = byte & kDecimalsMask;
  const WorksheetType& t = kWorksheetTypes[type];
  if (t.keeps_decimals) {
    *decimals = low;
    *code = t.code;
    return;
  }
  *decimals = kDecimalsDefault;
  *code = type == kWorksheetSpecialType ? kWorksheetSpecialCodes[low] : t.code;
}

uint8_t worksheet_format_of_code(uint8_t decimals, uint8_t code) {
  const uint8_t d = decimals & kDecimalsMask;
  if (code == kFormatDefault && d == kDecimalsDefault) return kWorksheetDefault;
  const NumberStyle style = style_of_code(code);
  for (size_t i = 0; i < kSavedStyleCount; ++i) {
    const SavedStyle& s = kSavedStyles[i];
    if (s.style != style) continue;
    return s.special != 0 ? s.special : static_cast<uint8_t>(kWorksheetProtected | s.type | d);
  }
  return static_cast<uint8_t>(kWorksheetProtected | d);
}

bool worksheet_own_format(uint8_t byte, DisplayFormat* format) {
  const OwnFormat* own = own_format(byte);
  if (own == nullptr) return false;
  format->style = own->style;
  format->decimals = 0;
  return true;
}

const char* worksheet_format_name(uint8_t byte) {
  const OwnFormat* own = own_format(byte);
  return own ? own->name : "format";
}

}  // namespace sheet
