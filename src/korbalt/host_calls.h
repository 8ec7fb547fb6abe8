// The spreadsheet's services the importer calls, in a file of their own:
// addin/host_services.h and addin/cell_record.h both declare a kFormatFixed
// and cannot be included in one file.
#pragma once

#include "addin/program.h"
#include "pc/memory.h"

namespace korbalt {

bool store_cell(const addin::Context& ctx, pc::FarPtr record);
void sort_range(const addin::Context& ctx, pc::FarPtr range_block);

}  // namespace korbalt
