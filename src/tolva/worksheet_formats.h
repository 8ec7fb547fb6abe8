// The worksheet's own format bytes that the sheet has no code for (month/day
// /year and month/day dates, the times, hidden, text, general), read from a
// .WKS or .WK1 file after it was loaded, to be kept beside the sheet
// (host::CellFormats) as a table's memo texts are: tolva show and the .xlsx
// writer show those cells as the worksheet did, and the loss report names
// them after an add-in's save (which writes what the sheet holds only).
//
// The file is walked record by record (worksheet_records.h) from its
// beginning-of-file record to its end record; each value cell
// (INTEGER, NUMBER, FORMULA) whose format byte is such a format, and each
// label whose format byte is hidden, is taken at the place the worksheet
// load puts it (file column + 1 for columns 0 to 253, file row + 1).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/standin.h"

namespace tolva {

// The formats of the worksheet at `path` (a Linux path), by the key of the
// cell each applies to; empty for a file that is no worksheet or has none.
host::CellFormats read_worksheet_formats(const std::string& path);
// The same of the file's bytes, as read_worksheet_file gives them.
host::CellFormats read_worksheet_formats(std::span<const uint8_t> file);

}  // namespace tolva
