// The tables behind tolva/show.h (the styles themselves come from the one
// mapping of format codes, sheet/number_format.h).
#pragma once

namespace tolva {

extern const char* const kMonthNames[12];

}  // namespace tolva
