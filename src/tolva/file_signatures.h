// The signatures by which tolva names a file it was given: the first byte of
// dBASE-family tables and the version of the beginning-of-file record of
// Lotus-family worksheets. Only dBASE II and III tables and Lotus release 1A
// and 2 worksheets are read; the others are listed so that a refusal can say
// what the file is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolva {

struct TableSignature {
  uint8_t version;   // byte 0 of the file
  const char* what;  // "a dBASE IV table with memos"
};
extern const TableSignature kTableSignatures[];
extern const size_t kTableSignatureCount;

struct WorksheetSignature {
  uint16_t version;       // the beginning-of-file record's body
  const char* what;       // "a Lotus 1-2-3 release 3 worksheet"
  const char* extension;  // the extension such files have
};
extern const WorksheetSignature kWorksheetSignatures[];
extern const size_t kWorksheetSignatureCount;

}  // namespace tolva
