// Importing the inventory (41 columns, dates and quantity formulas) and the
// payroll file (80 columns) through the spreadsheet stand-in.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "host/session.h"
#include "korbalt/layouts.h"
#include "korbalt/program.h"

namespace {

void BM_Import(benchmark::State& state, int layout) {
  char dir_template[] = "/tmp/korbalt_benchXXXXXX";
  if (mkdtemp(dir_template) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = dir_template;
  std::vector<korbalt::fixture::Entry> entries;
  for (int64_t i = 0; i < state.range(0); ++i) {
    entries.push_back({'1', "K" + std::to_string(100000 + i), static_cast<int>(i)});
  }
  const korbalt::fixture::Files files = korbalt::fixture::make_files(layout, entries);
  std::string name = dir + "/" + korbalt::kNames[layout];
  std::string key = name;
  key.replace(key.size() - 3, 3, "KEY");
  korbalt::fixture::spit(name, files.data);
  korbalt::fixture::spit(key, files.keys);
  host::Session s({&korbalt::program()});
  s.command("TOLVACALC");
  s.command("KORBALT");
  for (auto _ : state) {
    s.new_sheet();
    if (!s.load(name)) state.SkipWithError("load failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  std::system(("rm -rf " + dir).c_str());
}

void BM_Inventory(benchmark::State& state) {
  BM_Import(state, 9);
}
void BM_Payroll(benchmark::State& state) {
  BM_Import(state, 12);
}
BENCHMARK(BM_Inventory)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Payroll)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
