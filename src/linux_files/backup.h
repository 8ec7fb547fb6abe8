// The replace that keeps the old file as a backup, as VORNEC and PLAVEN
// save: over the one-step replace (replace.h) and the temporary files of
// their own (temporary.h).
#pragma once

#include <string>

#include "pc/dos.h"

namespace linux_files {

using pc::dos::Result;

// Puts the finished file at the Linux path `temp` (a temporary file of
// temporary.h, or any file) in the place of the DOS name `target` and keeps
// the old target, if there is one, under `backup`, whose previous file is
// replaced. The new file is synced first; the old target gets a second name
// of its own (set_aside), the new file takes the target's name in one
// rename and the second name becomes the backup in another, so that the
// target is never missing, not even for a run beside this one. A failing
// step undoes the steps before it: on failure the old target and the old
// backup are as they were, and `temp` is the caller's to delete (when the
// backup step failed it is gone already: the old target took its name back
// over the new file). `backup` null: no backup is kept. The error of the
// step that failed. Each step counts as a replace for the fault injection.
Result replace_keeping_backup(const std::string& temp, const char* target, const char* backup);
}  // namespace linux_files
