#include "tolva/worksheet_records.h"

#include <cstdio>

namespace tolva {
namespace {

constexpr uint16_t kBof = 0x0000;
constexpr uint8_t kWorksheetRelease = 0x04;  // high byte of the version word

}  // namespace

bool read_worksheet_file(const std::string& path, std::vector<uint8_t>* bytes) {
  bytes->clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t block[1 << 16];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
    bytes->insert(bytes->end(), block, block + n);
  }
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  // The beginning-of-file record: type 0, length 2, the version word.
  const std::vector<uint8_t>& b = *bytes;
  return ok && b.size() >= 6 && pc::le16(&b[0]) == kBof && pc::le16(&b[2]) == 2 &&
         b[5] == kWorksheetRelease;
}

}  // namespace tolva
