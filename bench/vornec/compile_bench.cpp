// Compiling a large source through the preprocessor: 255 definitions with
// parameters spread over 40 included files, nested invocations (chains of up
// to eight macros, each invoking the one defined before it), and comment and
// blank lines in bulk.
// The argument is the amount of comment text in KiB, so that the figures
// show how the time grows with the input.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "vornec/driver.h"

namespace {

constexpr int INCLUDED_FILES = 40;
constexpr int DEFINITIONS = 255;
constexpr int INVOCATIONS = 1000;  // each gives one key: the image stays small

class Silent : public pc::dos::Console {
 public:
  void put(uint8_t) override {}
  int get() override { return -1; }
};

void write(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// Writes the source files into the current directory; returns the total
// number of bytes of source text.
size_t make_sources(size_t comment_bytes) {
  const std::string comment =
      "; a comment line that the preprocessor copies and the compiler skips\r\n\r\n";
  const size_t per_file = comment_bytes / (INCLUDED_FILES + 1);
  size_t total = 0;
  std::string main = "[ASSIGN <Alt Z> generated]\r\n";
  int defined = 0;
  for (int f = 0; f < INCLUDED_FILES; ++f) {
    std::string inc;
    int share = (DEFINITIONS - defined) / (INCLUDED_FILES - f);
    for (int i = 0; i < share; ++i, ++defined) {
      // M0(A,B) is A, M1(A,B) invokes M0(A,B), and so on up to M7; M8 is A
      // again and starts the next chain.
      inc += "#DEFINE M" + std::to_string(defined) + "(A,B) ";
      inc += defined % 8 == 0 ? "A\r\n" : " M" + std::to_string(defined - 1) + "(A,B)\r\n";
    }
    for (size_t n = 0; n < per_file; n += comment.size()) inc += comment;
    const std::string name = "inc" + std::to_string(f) + ".txt";
    write(name, inc);
    total += inc.size();
    main += "#INCLUDE " + name + "\r\n";
  }
  for (size_t n = 0; n < per_file; n += comment.size()) main += comment;
  for (int i = 0; i < INVOCATIONS; ++i) {
    // Macros from every chain and every depth: up to 8 passes each.
    main += "M" + std::to_string((i * 37) % DEFINITIONS) + "(x,y) ";
    if (i % 10 == 9) main += "; ten invocations\r\n";
  }
  write("big.txt", main);
  return total + main.size();
}

void BM_CompileLargeSource(benchmark::State& state) {
  char pattern[] = "/tmp/vornec_bench_XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const size_t bytes = make_sources(static_cast<size_t>(state.range(0)) * 1024);

  const char* argv[] = {"big.txt"};
  uint8_t psp[pc::dos::kPspSize] = {};
  pc::dos::set_command_tail(psp, 1, argv);
  Silent console;
  pc::dos::set_console(&console);
  for (auto _ : state) {
    int code = vornec::run_vornec(psp);
    if (code != 0) {
      state.SkipWithError("compilation failed");
      break;
    }
  }
  pc::dos::set_console(nullptr);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["source_bytes"] = static_cast<double>(bytes);
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_CompileLargeSource)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
