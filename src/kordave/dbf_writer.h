// KORDAVE's save routine: the sheet becomes a dBASE III file (or dBASE II).
// The sheet must be a table: row 1 holds the field names as labels, rows 2
// and below the records. Each field's type, length and decimals are worked
// out from the cells of its column.
#pragma once

#include "kordave/ports.h"

namespace kordave {

// Writes the sheet through `port` in the layout of `version` (2 or 3).
// Returns false, having written nothing, for an empty sheet, a sheet that
// does not start at row 1 and column 1, more columns than the layout holds,
// a value in row 1 or a column without any data cell; otherwise the
// writer's error result.
bool save_database(SavePort& port, int version);

}  // namespace kordave
