// KORCELT, the add-in that loads and saves comma-delimited text files
// (".CDF") for the spreadsheet.
#pragma once

#include "addin/program.h"

namespace korcelt {

const addin::Program& program();

}  // namespace korcelt
