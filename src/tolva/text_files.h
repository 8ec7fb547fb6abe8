// Whole files for tolva's own formats (CSV): read at once, and written
// through a temporary file beside the target that replaces it only when
// the whole text is written, as a save through the spreadsheet does: the
// same temporary names, deleted on SIGINT, SIGTERM and SIGHUP, the old
// file's permissions kept and a symbolic link followed.
#pragma once

#include <string>

namespace tolva {

// False with the reason (the system's message) when `path` cannot be read.
bool read_whole_file(const std::string& path, std::string* bytes, std::string* why);
// False with the reason ("cannot create it: ", "cannot write it: " or
// "cannot replace it: " and the system's message); the old file stays.
bool write_file_replacing(const std::string& path, const std::string& bytes, std::string* why);

// The file beside `path` with the same name and the extension `ext` (".dbt"),
// matched without regard to case as DOS names are; "" when there is none.
std::string file_beside(const std::string& path, const std::string& ext);

}  // namespace tolva
