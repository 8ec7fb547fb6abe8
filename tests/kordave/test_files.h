// Whole-file reading and writing for the tests that put files on disk.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace kordave_test {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace kordave_test
