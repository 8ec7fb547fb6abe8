// KORSHEN, the worksheet add-in: .WKS and .WK1 files in the Lotus 1-2-3
// worksheet format, loaded into the spreadsheet and saved from it.
#pragma once

#include "addin/program.h"

namespace korshen {

// The add-in as the runtime starts it.
const addin::Program& program();

}  // namespace korshen
