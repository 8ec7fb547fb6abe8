// Writes the seeds that are made rather than copied (make_seeds.sh runs it):
//   fuzz_seeds korbalt DIR             the thirteen file kinds with their key files
//   fuzz_seeds split A B OUT           two files as one input of a two-file target
//   fuzz_seeds formulas DIR FILE...    the formula codes of worksheet files
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "korbalt/layouts.h"

namespace {

// The two-file input form of fuzz_support.h's split_input.
std::string two_files(const std::string& first, const std::string& second) {
  std::string out;
  out.push_back(static_cast<char>(first.size() & 0xFF));
  out.push_back(static_cast<char>((first.size() >> 8) & 0xFF));
  return out + first + second;
}

unsigned word(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8);
}

int korbalt_seeds(const std::string& dir) {
  using korbalt::fixture::make_files;
  for (int k = 0; k < korbalt::kLayoutCount; ++k) {
    const korbalt::fixture::Files f = make_files(k, korbalt::fixture::standard_entries());
    std::string seed(1, static_cast<char>(k));
    korbalt::fixture::spit(dir + "/layout" + std::to_string(k), seed + two_files(f.keys, f.data));
  }
  return 0;
}

// Worksheet records: type word, length word, body. A FORMULA record (type
// 0x10) has format, column, row, value, code length, code.
int formula_seeds(const std::string& dir, int argc, char** argv) {
  int n = 0;
  for (int i = 0; i < argc; ++i) {
    const std::string s = korbalt::fixture::slurp(argv[i]);
    for (size_t at = 0; at + 4 <= s.size();) {
      const unsigned type = word(s, at);
      const unsigned length = word(s, at + 2);
      const size_t body = at + 4;
      if (body + length > s.size()) break;
      if (type == 0x10 && length >= 15) {
        const unsigned code_length = word(s, body + 13);
        if (15 + code_length <= length) {
          std::string seed = s.substr(body + 1, 4) + s.substr(body + 15, code_length);
          korbalt::fixture::spit(dir + "/formula" + std::to_string(n++), seed);
        }
      }
      at = body + length;
    }
  }
  std::printf("%d formulas\n", n);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "korbalt" && argc == 3) return korbalt_seeds(argv[2]);
  if (what == "split" && argc == 5) {
    korbalt::fixture::spit(
        argv[4], two_files(korbalt::fixture::slurp(argv[2]), korbalt::fixture::slurp(argv[3])));
    return 0;
  }
  if (what == "formulas" && argc >= 3) return formula_seeds(argv[2], argc - 3, argv + 3);
  std::fprintf(stderr, "usage: fuzz_seeds korbalt DIR | split A B OUT | formulas DIR FILE...\n");
  return 2;
}
