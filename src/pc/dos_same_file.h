// Whether two DOS names stand for one file, for programs that must not read
// a file they are writing.
#pragma once

namespace pc::dos {

// True when both names (mapped as `host_path` maps them) exist and are the
// same file: the same name written differently, another path to it, a link.
bool same_file(const char* a, const char* b);

}  // namespace pc::dos
