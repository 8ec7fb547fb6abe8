#include "linux_files/backup.h"

#include <unistd.h>

#include <cerrno>

#include "linux_files/durable.h"
#include "linux_files/replace.h"
#include "linux_files/temporary.h"

namespace linux_files {

namespace dos = pc::dos;
using dos::kAccessDenied;
using dos::kFileNotFound;
using dos::kOk;
using dos::kPathNotFound;

namespace {

uint16_t error_of(int e) {
  return e == ENOENT || e == ENOTDIR ? kPathNotFound : kAccessDenied;
}

std::string folder_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Puts the synced temporary file in the place of `target_path` in one
// rename; the folder is synced when `last`, else after the step that ends
// the replace.
Result rename_into_place(const std::string& temp, const std::string& target_path, bool last) {
  if (uint16_t e = dos::take_fault(dos::Op::kReplace)) return {e, 0};
  if (int e = rename_temporary(temp, target_path)) return {error_of(e), 0};
  if (last) sync_folder_of(target_path);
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
  if (missing || backup == nullptr) return rename_into_place(temp, target_path, true);

  // The old target gets a second name of its own; the new file then takes
  // the target's name in one rename, and the second name becomes the backup
  // in another: the target is never missing, and a run beside this one
  // finds either the old file or a whole new one under its name.
  if (uint16_t e = dos::take_fault(dos::Op::kReplace)) return {e, 0};
  std::string aside;
  bool moved = false;
  if (int e = set_aside(target_path, "backup", &aside, &moved)) {
    // Gone since it was looked at (another run moved it): nothing to keep.
    if (e == ENOENT) return rename_into_place(temp, target_path, true);
    return {error_of(e), 0};
  }
  const auto give_back = [&] {
    if (moved) {
      (void)rename_temporary(aside, target_path);
    } else {
      discard_temporary(aside);
    }
  };
  Result r = rename_into_place(temp, target_path, false);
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
    sync_folder_of(target_path);
    return {e, 0};
  }
  // A backup that was already a second name of the old file leaves the
  // aside name standing (a rename between two names of one file does
  // nothing).
  (void)::unlink(aside.c_str());
  sync_folder_of(target_path);
  if (folder_part(backup_path) != folder_part(target_path)) sync_folder_of(backup_path);
  return {kOk, 0};
}
}  // namespace linux_files
