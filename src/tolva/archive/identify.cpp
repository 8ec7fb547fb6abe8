#include "tolva/archive/identify.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "pc/le_bytes.h"
#include "tolva/file_probe.h"

namespace tolva::archive {
namespace {

constexpr size_t kHeadBytes = 4096;  // enough to see a text file's first line

struct Head {
  uint8_t bytes[kHeadBytes];
  size_t count = 0;
  unsigned long long size = 0;
};

// A worksheet of the releases KORSHEN reads: the beginning-of-file record
// (type 0, length 2) with version 0x0404 (release 1A) or 0x0406 (release 2).
const char* worksheet_format(const Head& h) {
  if (h.count < 6 || pc::le16(h.bytes) != 0 || pc::le16(h.bytes + 2) != 2) return nullptr;
  const uint16_t version = pc::le16(h.bytes + 4);
  if (version == 0x0404) return ".WKS";
  if (version == 0x0406) return ".WK1";
  return nullptr;
}

bool valid_date(uint8_t month, uint8_t day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// A dBASE III table (version byte 0x03, or 0x83 with memos): a valid date
// of last update, a header length that holds its descriptors and ends on
// the 0x0D terminator, a record length, and a file that holds the header.
bool dbase3_table(const Head& h) {
  if (h.count < 33) return false;
  if (h.bytes[0] != 0x03 && h.bytes[0] != 0x83) return false;
  if (!valid_date(h.bytes[2], h.bytes[3])) return false;
  const uint16_t header = pc::le16(h.bytes + 8);
  const uint16_t record = pc::le16(h.bytes + 10);
  if (header < 65 || (header - 1) % 32 != 0 || record < 2 || h.size < header) return false;
  if (header <= h.count && h.bytes[header - 1] != 0x0D) return false;
  return true;
}

// A dBASE II table (version byte 0x02): records, a valid date, a record
// length, and the fixed header of 521 bytes with the first field's name in
// upper-case letters.
bool dbase2_table(const Head& h) {
  if (h.count < 9 || h.bytes[0] != 0x02) return false;
  if (!valid_date(h.bytes[4], h.bytes[5])) return false;
  if (pc::le16(h.bytes + 6) < 2 || h.size < 521) return false;
  return h.bytes[8] >= 'A' && h.bytes[8] <= 'Z';
}

// JSON Lines as tolva dump writes them: the first line an object of a cell
// or of the settings.
bool sheet_lines(const Head& h) {
  static const char* const kStarts[] = {"{\"cell\":", "{\"settings\":"};
  for (const char* start : kStarts) {
    const size_t n = std::strlen(start);
    if (h.count >= n && std::memcmp(h.bytes, start, n) == 0) return true;
  }
  return false;
}

// No NUL bytes in the first part of the file: text.
bool text_head(const Head& h) {
  return std::memchr(h.bytes, 0, h.count) == nullptr;
}

// The .KEY file beside an accounting data file, found without regard to case.
bool key_file_beside(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string key = name.substr(0, name.size() - 4) + ".KEY";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, key.c_str()) == 0) found = true;
  }
  ::closedir(d);
  return found;
}

}  // namespace

bool identify(const std::string& path, Identity* identity, std::string* error) {
  *identity = Identity{};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = std::strerror(errno);
    return false;
  }
  static thread_local Head h;
  h.count = std::fread(h.bytes, 1, kHeadBytes, f);
  const bool failed = std::ferror(f) != 0;
  const int saved = errno;
  struct stat st;
  h.size = ::fstat(fileno(f), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : h.count;
  std::fclose(f);
  if (failed) {
    *error = std::strerror(saved);
    return false;
  }
  const std::string ext = extension_of(path);
  identity->what = describe_file(path);
  if (h.count == 0) return true;  // an empty file is of no format
  if (const char* format = worksheet_format(h)) {
    identity->format = format;
  } else if (dbase3_table(h) || dbase2_table(h)) {
    identity->format = ".DBF";
  } else if (sheet_lines(h)) {
    identity->format = ".JSONL";
    identity->what = "JSON Lines of a sheet";
  } else if (ext == ".DAT" && key_file_beside(path)) {
    identity->format = ".DAT";
    if (identity->what.empty()) identity->what = "an accounting master file with its key file";
  } else if ((ext == ".CDF" || ext == ".CSV") && identity->what.empty() && text_head(h)) {
    identity->format = ext;
    identity->what = ext == ".CDF" ? "comma-delimited text" : "CSV text";
  }
  return true;
}

}  // namespace tolva::archive
