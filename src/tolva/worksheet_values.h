// The values a .WKS or .WK1 file stored for the formulas its load gave the
// label "CANNOT CONVERT" in place of (a function code the sheet lacks, a
// code that runs past its record), read from the file after it was loaded,
// to be kept beside the sheet (host::CellValues): the .xlsx and CSV write
// the number in place of the label, the dump gives it beside the label as
// "value".
//
// The file is walked record by record
// (worksheet_records.h); each FORMULA record whose place in the loaded
// sheet holds that label gives its eight-byte value, when it is a finite
// number (a formula of text stores a not-a-number, ERR and NA theirs; an
// infinity has no number in those outputs).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/sheet_view.h"
#include "host/standin.h"

namespace tolva {

// The stored values of the worksheet at `path` (a Linux path) for the cells
// of `view` loaded from it as "CANNOT CONVERT", by the key of the cell;
// empty for a file that is no worksheet or has none.
host::CellValues read_worksheet_values(const std::string& path, const host::SheetView& view);
// The same of the file's bytes, as read_worksheet_file gives them.
host::CellValues read_worksheet_values(std::span<const uint8_t> file, const host::SheetView& view);

}  // namespace tolva
