#include "linux_files/replace.h"

#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "linux_files/durable.h"

namespace linux_files {

namespace dos = pc::dos;
using dos::kAccessDenied;
using dos::kFileNotFound;
using dos::kOk;
using dos::kPathNotFound;

namespace {

// `saving`: the target is a file a user named for a save, whose symbolic
// link is followed and whose permissions the new version keeps, as a file
// written over in place would. The DOS programs' own renames (a backup, a
// .TMP file) replace the name itself, as on DOS.
Result replace_path(const std::string& source, const std::string& link_or_target, bool saving) {
  if (uint16_t e = dos::take_fault(dos::Op::kReplace)) return {e, 0};
  const std::string target = saving ? replaced_path(link_or_target) : link_or_target;
  struct stat st;
  if (::stat(source.c_str(), &st) != 0) return {kFileNotFound, 0};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {kAccessDenied, 0};
    if (saving && S_ISREG(st.st_mode)) (void)::chmod(source.c_str(), st.st_mode & 07777);
  }
  if (sync_file(source) != 0) return {kAccessDenied, 0};
  if (std::rename(source.c_str(), target.c_str()) != 0) {
    return {errno == ENOENT ? kPathNotFound : kAccessDenied, 0};
  }
  sync_folder_of(target);
  return {kOk, 0};
}

}  // namespace

std::string replaced_path(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

Result replace_file(const char* from, const char* to) {
  return replace_path(dos::host_path(from, false), dos::host_path(to, true), false);
}

Result replace_file_from_host(const std::string& source, const char* to) {
  return replace_path(source, dos::host_path(to, true), true);
}

Result replace_file_exact(const std::string& from, const std::string& to) {
  return replace_path(from, to, true);
}

bool temporary_name(const char* name, char mark, char* out, size_t size) {
  const size_t length = std::strlen(name);
  size_t base = 0;
  for (size_t i = 0; i < length; ++i) {
    if (name[i] == '\\' || name[i] == '/' || name[i] == ':') base = i + 1;
  }
  const char* dot = std::strrchr(name + base, '.');
  const size_t stem = dot != nullptr ? static_cast<size_t>(dot - name) : length;
  if (stem + 5 > size) return false;
  std::memcpy(out, name, stem);
  size_t n = stem;
  out[n++] = '.';
  const char* extension = dot != nullptr ? dot + 1 : "";
  for (int i = 0; i < 3; ++i) {
    const bool kept = i < 2 && static_cast<size_t>(i) < std::strlen(extension);
    out[n++] = kept ? extension[i] : mark;
  }
  out[n] = '\0';
  return true;
}

bool temporary_name_avoiding(const char* name, const char* avoid1, const char* avoid2, char* out,
                             size_t size) {
  static constexpr char kMarks[] = {'$', '~', '!'};
  for (char mark : kMarks) {
    if (!temporary_name(name, mark, out, size)) return false;
    const bool taken = (avoid1 != nullptr && strcasecmp(out, avoid1) == 0) ||
                       (avoid2 != nullptr && strcasecmp(out, avoid2) == 0);
    if (!taken) return true;
  }
  return false;
}

}  // namespace linux_files
