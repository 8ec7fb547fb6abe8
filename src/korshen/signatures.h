// The version of the beginning-of-file record of Lotus-family worksheets,
// by which tolva names a file. Only release 1A and 2 worksheets are read;
// the others are listed so that a refusal can say what the file is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korshen {

struct WorksheetSignature {
  uint16_t version;       // the beginning-of-file record's body
  const char* what;       // "a Lotus 1-2-3 release 3 worksheet"
  const char* extension;  // the extension such files have
};
extern const WorksheetSignature kWorksheetSignatures[];
extern const size_t kWorksheetSignatureCount;

}  // namespace korshen
