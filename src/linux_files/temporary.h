// Temporary files that a program writes beside the file they are to replace,
// so that the old file stays whole until the new one is complete.
//
// Each temporary file gets a name of its own, created exclusively (it never
// opens a file that exists) in the target's directory: ".NAME.TAG-XXXXXX",
// where NAME is the Linux name of the target (as it is or as it would be
// created), TAG names the program and XXXXXX are six random lower-case
// letters and digits, drawn again on a collision. Runs saving into one
// directory at once never share a file, a user's own files are never
// touched, and a file a killed run leaves behind says what it is (hidden, as
// editors hide theirs).
//
// The names are Linux names, used as they are: an 8.3 DOS name holds
// neither the target's whole name nor a marker and enough randomness, and a
// DOS name would be matched against the directory without regard to case
// before it is created. The programs never see these names.
//
// Until a temporary file is committed or discarded it is deleted when the
// process ends on SIGINT, SIGTERM or SIGHUP: the handler deletes the pending
// files, then gives the signal to the action it replaced (the default one,
// or another handler that ends the process in its turn). A signal the
// process ignores stays ignored.
#pragma once

#include <string>

#include "pc/dos.h"

namespace linux_files {

using pc::dos::Result;

// Temporary files that can be pending at once.
constexpr int kMaxTemporaries = pc::dos::kMaxHandles;

// Creates a temporary file beside the DOS name `beside`, open for reading and
// writing. value: the handle; `*path` receives its Linux path.
Result create_temporary(const char* beside, const char* tag, std::string* path);
// Puts the temporary file in the place of the DOS name `to` (see
// `replace_file`); when that fails the temporary file is deleted.
Result commit_temporary(const std::string& path, const char* to);
// The same for a target given as a Linux path, taken exactly as it is (see
// `replace_file_exact`).
Result commit_temporary_exact(const std::string& path, const std::string& to);
// Deletes the temporary file.
void discard_temporary(const std::string& path);

// The same for a program that writes the file itself rather than through
// DOS handles: a temporary file beside the Linux path `target` (taken as
// it is, a symbolic link followed as `replaced_path` does), named and
// deleted on the signals as above. value: the open file descriptor, or -1
// with errno set.
int create_temporary_file(const std::string& target, const char* tag, std::string* path);
// Puts it in the place of `target` as `replace_file_exact` does (the old
// file's permissions kept, a link followed), synced to the disk before the
// rename and its folder after (see durable.h): 0, or the errno of the failed
// sync or rename, and then the temporary file is deleted.
int commit_temporary_file(const std::string& path, const std::string& target);

// Gives the existing file `path` a second name of its own beside it
// (".NAME.TAG-XXXXXX", a hard link), registered as a temporary file so that
// the signals delete that name, which loses nothing: the file keeps its own
// name throughout. On a file system without hard links the file is moved to
// such a name instead, and `*moved` is set: `path` is then missing until
// the caller puts a file there again. 0 with `*aside` set, or an errno.
int set_aside(const std::string& path, const char* tag, std::string* aside, bool* moved);

// Renames a temporary file (or any file) to the Linux path `to`, replacing
// the name itself, and forgets its registration: 0, or the errno of the
// failed rename (the file then stays registered under its name).
int rename_temporary(const std::string& path, const std::string& to);

// Registers a path for the signal handler to remove until `keep_on_signals`:
// a file of the caller's own making, or (`folder`) a scratch folder, removed
// after the files once it is empty. False when no slot is free.
bool remove_on_signals(const std::string& path, bool folder);
void keep_on_signals(const std::string& path);

}  // namespace linux_files
