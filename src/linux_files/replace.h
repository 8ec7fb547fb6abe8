// Replacing a file by another in one step, for programs that write a new
// version beside the old one and keep the old until the new one is complete.
// The targets are DOS names (mapped as pc::dos::host_path maps them) or
// Linux paths; the results and errors are the DOS layer's.
#pragma once

#include <cstddef>
#include <string>

#include "pc/dos.h"

namespace linux_files {

using pc::dos::Result;

// Puts the file `from` in the place of `to`: an existing `to` (matched as
// `host_path` matches names, so it keeps its name) is replaced at once, never
// left missing; a new `to` is created as `create` names it. `from` is synced
// to the disk before the rename and the folder after (durable.h). value: 0.
Result replace_file(const char* from, const char* to);
// The same for a file given by its Linux path, as it is written.
Result replace_file_from_host(const std::string& from, const char* to);

// The same with both given as Linux paths, the target taken exactly as it
// is (no matching of names without regard to case, no lower-casing): for
// files a user names on a Linux command line.
Result replace_file_exact(const std::string& from, const std::string& to);

// The file a replace puts its new version in place of: `path` itself, or,
// when `path` is a symbolic link to a regular file, the file it leads to, so
// that the link stays and the file it names gets the new version.
// replace_file_from_host and replace_file_exact, which put a save in place,
// follow the link this way and keep the permissions of the file they
// replace; replace_file replaces the name itself, as DOS does.
std::string replaced_path(const std::string& path);

// The name a new version of `name` is written under until it is complete:
// `name` with its extension (after the last "." of its last part) cut to two
// characters and filled up to three with `mark` -- KEYS.MAC gives KEYS.MA$,
// LIST gives LIST.$$$ -- so that a file left behind by a killed run shows
// what it was meant to become. `out` holds `size` bytes; false when the name
// does not fit.
bool temporary_name(const char* name, char mark, char* out, size_t size);

// temporary_name with the mark "$", or "~" or "!" when the "$" name (and
// then the "~" name) would be `avoid1` or `avoid2` (either may be null), as
// DOS compares names: without regard to case.
bool temporary_name_avoiding(const char* name, const char* avoid1, const char* avoid2, char* out,
                             size_t size);

}  // namespace linux_files
