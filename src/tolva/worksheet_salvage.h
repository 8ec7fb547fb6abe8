// What comes before the damage of a Lotus-family worksheet: the file is a
// row of records (a 16-bit type and a 16-bit length, little-endian, then
// the body), beginning with the beginning-of-file record (type 0) and
// ended by the end-of-file record (type 1). A file cut inside a record, or
// cut before its end-of-file record, is whole up to the last whole record;
// salvage loads that part, closed with an end-of-file record of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "addin/face.h"

namespace tolva {

struct WorksheetCut {
  bool cut = false;         // the file ends before its end-of-file record
  uint64_t stopped_at = 0;  // offset of the first record not whole (or the end)
  uint16_t type = 0;        // that record's type, when its head is there
  bool head = false;        // its head (type and length) is in the file
  uint32_t whole_records = 0;
};

// Walks the records of a worksheet's bytes. False when the bytes do not
// begin with a beginning-of-file record of release 1A or 2 (version 0x0404
// to 0x0406): not a worksheet to salvage.
bool find_worksheet_cut(std::string_view bytes, WorksheetCut* cut);

// The bytes up to the last whole record, closed with an end-of-file record.
std::string salvaged_worksheet(std::string_view bytes, const WorksheetCut& cut);

// "it is cut short inside the record at offset 1,234 (type 0x000E)".
std::string worksheet_cut_text(const WorksheetCut& cut);

// The loss of a salvaged worksheet in the report.
extern const addin::LossKind kWorksheetCut;

}  // namespace tolva
