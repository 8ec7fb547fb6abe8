// Recalculating a generated sheet: 8192 rows of 7 numbers and up to 13
// formulas (8192 x 20), 100,000 formulas in all (1x), and the same mix at 4
// and 16 times the formulas (32,768 x 20; 65,535 x 32). The formulas
// cycle through the kinds a real sheet holds: a running total down a
// column, sums over rows and over the ten rows above, lookups in a table of
// 256 keys, loan payments and present values, IF, ROUND and DATE. Cells are
// given in the sheet's order, as a load gives them; the time counts adding
// them (compiling the code) and the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/engine.h"
#include "sheet/formula_parse.h"

namespace {

constexpr int kNumberColumns = 7;

struct Cell {
  uint16_t row;
  uint8_t column;
  double number;              // a number cell
  std::vector<uint8_t> code;  // a formula cell (with its NUL)
};

std::string name(int column, int row) {
  std::string s;
  if (column > 26) s += static_cast<char>('A' + (column - 1) / 26 - 1);
  s += static_cast<char>('A' + (column - 1) % 26);
  return s + std::to_string(row);
}

// The formula of the k-th formula cell at (row, column).
std::string formula(int k, int row, int column) {
  const std::string a = name(1, row), g = name(kNumberColumns, row);
  const std::string above = name(column, std::max(1, row - 1));
  switch (k % 10) {
    case 0:
      return row == 1 ? a : above + "+" + a;  // a running total
    case 1:
      return "SUM(" + a + ".." + g + ")";
    case 2:
      return "SUM(" + name(2, std::max(1, row - 9)) + ".." + name(2, row) + ")*2";
    case 3:
      return "VLOOKUP(MOD(" + a + ",256)," + "$A$1..$C$256,2)";
    case 4:
      return "PMT(" + name(3, row) + "*1000,0.05/12,360)";
    case 5:
      return "PV(" + name(4, row) + ",0.07,10)+NPV(0.1," + a + ".." + g + ")";
    case 6:
      return "IF(" + a + ">" + name(2, row) + "," + a + "-" + name(2, row) + ",0)";
    case 7:
      return "ROUND(" + name(5, row) + "/7,2)";
    case 8:
      return "DATE(90,MOD(" + a + ",12)+1,MOD(" + a + ",28)+1)";
    default:
      return "AVG(" + a + ".." + g + ")+MAX(" + a + ".." + g + ")";
  }
}

// The sheet of `formulas` formulas over `rows` rows.
std::vector<Cell> make_sheet(int rows, int columns, int64_t formulas) {
  std::vector<Cell> cells;
  int64_t made = 0;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      if (c <= kNumberColumns) {
        cells.push_back({static_cast<uint16_t>(r),
                         static_cast<uint8_t>(c),
                         c == 1 ? r : (r * 7 + c * 13) % 1000 + 0.25,
                         {}});
      } else if (made < formulas) {
        Cell cell{static_cast<uint16_t>(r), static_cast<uint8_t>(c), 0, {}};
        std::string error;
        sheet::parse_formula(formula(static_cast<int>(made), r, c), &cell.code, &error);
        cell.code.push_back(0);
        cells.push_back(std::move(cell));
        ++made;
      }
    }
  }
  return cells;
}

void BM_Recalculate(benchmark::State& state) {
  const int64_t scale = state.range(0);
  const int rows = static_cast<int>(std::min<int64_t>(8192 * scale, 65535));
  const int columns = kNumberColumns + static_cast<int>((100000 * scale + rows - 1) / rows);
  const int64_t formulas = 100000 * scale;
  const std::vector<Cell> cells = make_sheet(rows, columns, formulas);
  for (auto _ : state) {
    calc::Engine e;
    e.reserve(cells.size(), static_cast<size_t>(formulas));
    for (const Cell& c : cells) {
      if (c.code.empty()) {
        e.add_number(c.row, c.column, calc::Value::of(c.number));
      } else {
        e.add_formula(c.row, c.column, c.code.data(), c.code.size(), calc::Value::of(0));
      }
    }
    const calc::Summary s = e.run(calc::Settings{}, calc::Options{});
    if (s.computed != static_cast<size_t>(formulas) || s.malformed != 0) {
      state.SkipWithError("not every formula was computed");
    }
    benchmark::DoNotOptimize(e.formula(0).computed);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * formulas);
  state.counters["formulas"] = static_cast<double>(formulas);
}
BENCHMARK(BM_Recalculate)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
