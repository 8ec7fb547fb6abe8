#include "tolva/archive/identify.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tolva/dbase/table_reader.h"
#include "tolva/faces.h"
#include "tolva/file_probe.h"

namespace tolva::archive {
namespace {

// JSON Lines as tolva dump writes them: the first line an object of a cell
// or of the settings.
bool sheet_lines(const addin::FileHead& h) {
  static const char* const kStarts[] = {"{\"cell\":", "{\"settings\":"};
  for (const char* start : kStarts) {
    const size_t n = std::strlen(start);
    if (h.count >= n && std::memcmp(h.bytes, start, n) == 0) return true;
  }
  return false;
}

// The add-ins' faces asked in turn; false when none takes the file.
bool by_face(const addin::FileHead& h, const std::string& path, bool by_name, Identity* identity) {
  for (const addin::Face* f : faces()) {
    if (f->identify == nullptr) continue;
    const addin::Identified found = f->identify(h, path, by_name, !identity->what.empty());
    if (found.extension == nullptr) continue;
    identity->format = found.extension;
    if (found.what && identity->what.empty()) identity->what = found.what;
    return true;
  }
  return false;
}

}  // namespace

bool identify(const std::string& path, Identity* identity, std::string* error) {
  *identity = Identity{};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = std::strerror(errno);
    return false;
  }
  static thread_local addin::FileHead h;
  h.count = std::fread(h.bytes, 1, addin::FileHead::kBytes, f);
  const bool failed = std::ferror(f) != 0;
  const int saved = errno;
  struct stat st;
  h.size = ::fstat(fileno(f), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : h.count;
  std::fclose(f);
  if (failed) {
    *error = std::strerror(saved);
    return false;
  }
  identity->what = describe_file(path);
  if (h.count == 0) return true;  // an empty file is of no format
  // By content first (the add-ins' signatures, then tolva's JSON Lines),
  // then by name: the add-ins' formats without a signature, and CSV.
  if (by_face(h, path, false, identity)) return true;
  // The later layouts of the dBASE family, which tolva reads itself.
  const std::string table = family_extension(addin::Family::kDbaseTable);
  if (!table.empty() && dbase::looks_like_table(h.bytes, h.count, h.size)) {
    identity->format = table;
    return true;
  }
  if (sheet_lines(h)) {
    identity->format = ".JSONL";
    identity->what = "JSON Lines of a sheet";
    return true;
  }
  if (by_face(h, path, true, identity)) return true;
  if (extension_of(path) == ".CSV" && identity->what.empty() && addin::text_head(h)) {
    identity->format = ".CSV";
    identity->what = "CSV text";
  }
  return true;
}

}  // namespace tolva::archive
