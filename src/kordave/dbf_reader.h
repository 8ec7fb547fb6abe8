// KORDAVE's load routine: a dBASE II or dBASE III file becomes a table.
// Row 1 holds the field names as centred labels and is made the title row;
// each record fills the next row, one field per column, typed by its field
// (see field_types.h). Deleted records leave their row empty.
#pragma once

#include "kordave/ports.h"

namespace kordave {

// Reads the whole file through `port`. Returns false, with nothing more
// read, on an unknown version, a record count of 0 or above 9998, more
// field descriptors than the layout holds, a record length below 2, a
// dBASE III header length shorter than its descriptors, data ending before
// the file's own counts are met, or a refused cell; cells stored until
// then stay. On success the title row, the cursor and the load-done flag
// are set, and the result is the reader's error result.
bool load_database(LoadPort& port);

}  // namespace kordave
