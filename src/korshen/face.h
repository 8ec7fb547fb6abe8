// KORSHEN's face in tolva (addin/face.h): its two formats with the rows
// their spreadsheets show and the functions they hold, the signatures of
// the Lotus family, why a worksheet was refused, and the formulas a load
// could not convert.
#pragma once

#include "addin/face.h"

namespace korshen {

// What a load leaves in its record (addin::LoadRecord) of the formulas it
// loaded as the label "CANNOT CONVERT": `count` them all; for the first
// `places` (up to kNoted), the cell's row in `rows` and in `amounts` its
// column, the worksheet code that has no counterpart in the sheet (bits 8
// to 15) and kCodePastRecord when the code ran past its record instead.
constexpr uint32_t kCodePastRecord = 1u << 16;

extern const addin::LossKind kCannotConvertOnLoad;

const addin::Face& face();

}  // namespace korshen
