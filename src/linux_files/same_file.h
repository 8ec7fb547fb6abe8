// Whether two DOS names stand for one file, for programs that must not read
// a file they are writing.
#pragma once

namespace linux_files {

// True when both names (mapped as `host_path` maps them) exist and are the
// same file: the same name written differently, another path to it, a link.
bool same_file(const char* a, const char* b);

}  // namespace linux_files
