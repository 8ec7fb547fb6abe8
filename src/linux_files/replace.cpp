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
#include "linux_files/temporary.h"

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

namespace {

uint16_t error_of(int e) {
  return e == ENOENT || e == ENOTDIR ? kPathNotFound : kAccessDenied;
}

std::string folder_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Puts the synced temporary file in the place of `target_path` in one rename.
Result rename_into_place(const std::string& temp, const std::string& target_path) {
  if (uint16_t e = dos::take_fault(dos::Op::kReplace)) return {e, 0};
  if (int e = rename_temporary(temp, target_path)) return {error_of(e), 0};
  sync_folder_of(target_path);
  return {kOk, 0};
}

}  // namespace

Result replace_keeping_backup(const std::string& temp, const char* target, const char* backup) {
  const Result present = dos::get_attributes(target);
  const bool missing = present.error == kFileNotFound || present.error == kPathNotFound;
  if (!missing && !present.ok()) return present;
  if (!missing && (present.value & dos::kAttrDirectory) != 0) return {kAccessDenied, 0};
  if (sync_file(temp) != 0) return {kAccessDenied, 0};
  const std::string target_path = dos::host_path(target, true);
  if (missing || backup == nullptr) return rename_into_place(temp, target_path);

  // The old target gets a second name of its own; the new file then takes
  // the target's name in one rename, and the second name becomes the backup
  // in another: the target is never missing, and a run beside this one
  // finds either the old file or a whole new one under its name.
  if (uint16_t e = dos::take_fault(dos::Op::kReplace)) return {e, 0};
  std::string aside;
  bool moved = false;
  if (int e = set_aside(target_path, "backup", &aside, &moved)) {
    // Gone since it was looked at (another run moved it): nothing to keep.
    if (e == ENOENT) return rename_into_place(temp, target_path);
    return {error_of(e), 0};
  }
  const auto give_back = [&] {
    if (moved) {
      (void)rename_temporary(aside, target_path);
    } else {
      discard_temporary(aside);
    }
  };
  Result r = rename_into_place(temp, target_path);
  if (!r.ok()) {
    give_back();
    return r;
  }
  const std::string backup_path = dos::host_path(backup, true);
  uint16_t e = dos::take_fault(dos::Op::kReplace);
  if (e == 0) {
    if (int failed = rename_temporary(aside, backup_path)) e = error_of(failed);
  }
  if (e != 0) {
    // The old file takes its name again, in one rename over the new one.
    (void)rename_temporary(aside, target_path);
    return {e, 0};
  }
  // A backup that was already a second name of the old file leaves the
  // aside name standing (a rename between two names of one file does
  // nothing).
  (void)::unlink(aside.c_str());
  if (folder_part(backup_path) != folder_part(target_path)) sync_folder_of(backup_path);
  return {kOk, 0};
}

}  // namespace linux_files
