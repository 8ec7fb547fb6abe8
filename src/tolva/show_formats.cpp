// The month names of the dates tolva show writes, as data.
#include "tolva/show_formats.h"

namespace tolva {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace tolva
