// The table of the formats tolva converts, as --help and "tolva formats"
// print it.
#pragma once

#include <string>

// The formats of the add-ins this build has (from their descriptions) and
// of tolva's own writers (see tolva/writers.h).
std::string formats_table();
