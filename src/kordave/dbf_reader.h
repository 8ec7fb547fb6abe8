// KORDAVE's load routine: a dBASE II or dBASE III file becomes a table.
// Row 1 holds the field names as centred labels and is made the title row;
// each record fills the next row, one field per column, typed by its field
// (see field_types.h). Deleted records leave their row empty.
#pragma once

#include "kordave/ports.h"

namespace kordave {

// How a load ended. A caller that needs to say why a load failed asks
// last_load_status() after it.
enum class LoadStatus : uint8_t {
  kLoaded,          // the whole table is in the sheet
  kNotADatabase,    // a version byte other than 2 or 3 (low 7 bits)
  kNoRecords,       // a record count of 0
  kTooManyRecords,  // more records than the sheet has rows below the titles
  kBadHeader,       // too many descriptors, a record length below 2, or a
                    // dBASE III header length shorter than its descriptors
  kCutShort,        // the data ended before the file's own counts were met
  kCellRefused,     // the spreadsheet refused a cell
  kReadFailed,      // a read of the file failed
};

// Most records a table can have: the sheet's rows (1 to 65535) less the
// title row. Every table the writer writes has at most this many.
constexpr uint32_t kMaxRecords = 65534;

// Reads the whole file through `port`. Returns false, with nothing more
// read, on an unknown version, a record count of 0 or above kMaxRecords,
// more field descriptors than the layout holds, a record length below 2, a
// dBASE III header length shorter than its descriptors, data ending before
// the file's own counts are met, or a refused cell; cells stored until
// then stay. On success the title row, the cursor and the load-done flag
// are set, and the result is the reader's error result.
bool load_database(LoadPort& port);

// The way the last load_database ended.
LoadStatus last_load_status();

}  // namespace kordave
