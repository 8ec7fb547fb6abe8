// What the fuzz targets share: one private working directory for the whole
// run (the programs' relative DOS names land in it), emptied after every
// input; a console and devices that swallow what the programs print; the
// split of one input into two files.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pc/dos.h"

namespace fuzz {

// The console of a run: output is dropped, and there is no input (every
// prompt sees the end of input at once).
class NullConsole : public pc::dos::Console {
 public:
  void put(uint8_t) override {}
  int get() override { return -1; }
};

// A device behind the standard handles that takes everything.
class NullDevice : public pc::dos::Device {
 public:
  bool write(const uint8_t*, uint16_t count, uint16_t* written) override {
    *written = count;
    return true;
  }
  bool read(uint8_t*, uint16_t, uint16_t* got) override {
    *got = 0;
    return true;
  }
};

// The working directory of the run, made in $TMPDIR (or /tmp) and entered
// at first use. libFuzzer ends the process without running exit handlers,
// so whoever starts the target removes it (run.sh gives each run a TMPDIR
// of its own and removes that).
inline const std::string& work_dir() {
  static const std::string* dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/suite-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    if (made == nullptr || ::chdir(made) != 0) std::abort();
    return new std::string(made);
  }();
  return *dir;
}

// Writes one file of the input into the working directory.
inline void put_file(const char* name, const uint8_t* data, size_t size) {
  work_dir();
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

// Removes everything a run left in the working directory.
inline void clear_work_dir() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(work_dir(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

// One input as two files: the first two bytes (low byte first) give the
// first file's length, cut to what follows; the rest is the second file.
struct Split {
  const uint8_t* first = nullptr;
  size_t first_size = 0;
  const uint8_t* second = nullptr;
  size_t second_size = 0;
};

inline Split split_input(const uint8_t* data, size_t size) {
  Split s;
  if (size < 2) {
    s.first = s.second = data + size;
    return s;
  }
  size_t n = static_cast<size_t>(data[0] | (data[1] << 8));
  if (n > size - 2) n = size - 2;
  s.first = data + 2;
  s.first_size = n;
  s.second = data + 2 + n;
  s.second_size = size - 2 - n;
  return s;
}

}  // namespace fuzz
