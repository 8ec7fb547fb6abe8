// KORCELT load and save of generated sheets inside one session, by the
// number of cells, with the fitted complexity.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/session.h"
#include "korcelt/program.h"

namespace {

std::string sheet_text(int cells) {
  std::string s;
  const int cols = 10;
  for (int i = 0; i < cells; ++i) {
    int c = i % cols;
    if (c > 0) s += ",";
    switch (i % 4) {
      case 0:
        s += "item" + std::to_string(i);
        break;
      case 1:
        s += std::to_string(i % 10007) + ".25";
        break;
      case 2:
        s += "\"" + std::to_string(i) + ", \"\"q\"\"\"";
        break;
      default:
        s += "-" + std::to_string(c) + "e3";
        break;
    }
    if (c == cols - 1 && i + 1 < cells) s += "\r\n";
  }
  return s;
}

std::string write_input(int cells) {
  std::string path =
      (std::filesystem::temp_directory_path() / ("tolva-bench-" + std::to_string(cells) + ".CDF"))
          .string();
  std::ofstream(path, std::ios::binary) << sheet_text(cells);
  return path;
}

void BM_Load(benchmark::State& state) {
  int cells = static_cast<int>(state.range(0));
  std::string path = write_input(cells);
  host::Session s({&korcelt::program()});
  s.start_host();
  s.run(korcelt::program(), "");
  for (auto _ : state) {
    if (!s.load(path)) state.SkipWithError("load failed");
  }
  state.SetComplexityN(cells);
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate);
  std::filesystem::remove(path);
}

void BM_Save(benchmark::State& state) {
  int cells = static_cast<int>(state.range(0));
  std::string path = write_input(cells);
  std::string out = path + ".OUT.CDF";
  host::Session s({&korcelt::program()});
  s.start_host();
  s.run(korcelt::program(), "");
  s.load(path);
  for (auto _ : state) {
    if (!s.save(out)) state.SkipWithError("save failed");
  }
  state.SetComplexityN(cells);
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate);
  std::filesystem::remove(path);
  std::filesystem::remove(out);
}

BENCHMARK(BM_Load)->Arg(12500)->Arg(50000)->Arg(200000)->Arg(400000)->Complexity()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(12500)->Arg(50000)->Arg(200000)->Arg(400000)->Complexity()->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
