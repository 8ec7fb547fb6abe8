// The first byte of the dBASE family's tables, by which tolva names a file.
// Only dBASE II and III tables are read; the others are listed so that a
// refusal can say what the file is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kordave {

struct TableSignature {
  uint8_t version;   // byte 0 of the file
  const char* what;  // "a dBASE IV table with memos"
};
extern const TableSignature kTableSignatures[];
extern const size_t kTableSignatureCount;

}  // namespace kordave
