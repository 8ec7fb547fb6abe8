// Helpers for the compile-mode tests: compile a source text in a fresh
// directory and look at the macro file, the .TMP file and the console.
#pragma once

#include <string>
#include <vector>

#include "vornec_test_support.h"

namespace compile_test {

using vornec_test::Bytes;
using vornec_test::words;

struct Outcome {
  int code = -1;
  std::string console;  // after the banner
  bool mac_exists = false;
  Bytes mac;
  bool tmp_exists = false;
  Bytes tmp;
};

// Writes `source` as keys.txt (plus `files`, name and contents) in the
// current directory, runs `vornec keys.txt` with `options` in process, and
// collects keys.mac and keys.tmp.
inline Outcome compile_here(const Bytes& source, const std::vector<std::string>& options = {},
                            const std::vector<std::pair<std::string, Bytes>>& files = {}) {
  vornec_test::write_file("keys.txt", source);
  for (const auto& f : files) vornec_test::write_file(f.first, f.second);
  std::vector<std::string> args = {"keys.txt"};
  args.insert(args.end(), options.begin(), options.end());
  vornec_test::RunResult r = vornec_test::run_in_process(args);
  Outcome o;
  o.code = r.code;
  const std::string& banner = vornec_test::banner();
  o.console = r.console.compare(0, banner.size(), banner) == 0 ? r.console.substr(banner.size())
                                                               : r.console;
  o.mac_exists = vornec_test::exists("keys.mac");
  if (o.mac_exists) o.mac = vornec_test::read_file("keys.mac");
  o.tmp_exists = vornec_test::exists("keys.tmp");
  if (o.tmp_exists) o.tmp = vornec_test::read_file("keys.tmp");
  return o;
}

// The same in a fresh temporary directory of its own.
inline Outcome compile(const Bytes& source, const std::vector<std::string>& options = {},
                       const std::vector<std::pair<std::string, Bytes>>& files = {}) {
  vornec_test::TempDir dir;
  return compile_here(source, options, files);
}

// The console text of an error in the source text.
inline std::string at_line(const std::string& file, int line, const std::string& message) {
  char number[16];
  std::snprintf(number, sizeof number, "(%05d)", line);
  return file + number + "\r\nERROR: " + message;
}

// A macro record as the compiler writes it: key, length, the description
// padded to an odd length, the body words, the terminator.
inline Bytes record(uint16_t key, std::string description, const std::vector<uint16_t>& body) {
  if (description.size() % 2 == 0) description += ' ';
  Bytes b;
  Bytes body_bytes;
  for (uint16_t w : body) body_bytes += words({w});
  const auto length = static_cast<uint16_t>(2 + 1 + description.size() + body_bytes.size());
  b += words({key, length});
  b.push_back(static_cast<char>(description.size()));
  b += description;
  b += body_bytes;
  b += words({0});
  return b;
}

inline Bytes mac(const std::vector<Bytes>& records) {
  Bytes b = words({0x6D6D});
  for (const Bytes& r : records) b += r;
  return b + words({0});
}

// Source lines joined with CR LF, each line ended.
inline Bytes lines(const std::vector<std::string>& ls) {
  Bytes b;
  for (const std::string& l : ls) b += l + "\r\n";
  return b;
}

}  // namespace compile_test
