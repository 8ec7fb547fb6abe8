// The recalculation engine: a sheet's cells in, every formula's value out.
//
//   calc::Engine e;
//   e.add_number(1, 1, calc::Value::of(2));          // A1: 2
//   e.add_formula(1, 2, code, length, stored);       // B1: its code, its stored value
//   calc::Summary s = e.run(settings, options);
//   for (size_t i = 0; i < e.formula_count(); ++i) e.formula(i).computed ...
//
// Cells are given by row (1 to 65535) and column (1 to 254) in any order; a
// later cell at the same position replaces the earlier one. A label counts
// as 0 wherever a number is read and is counted by COUNT and the statistics
// over a range; a blank (no cell) counts as 0 and is left out of every
// function over a range.
//
// Order. Natural order computes every formula after the formulas it refers
// to (directly or through a range), found by a depth-first walk with a work
// stack of its own, so a chain as long as the sheet is deep takes no
// recursion. The cells of a circular reference (every strongly connected
// group of formulas, and a formula that refers to itself) are named; they
// are computed from the values they had, the whole sheet once more for every
// further iteration the settings ask for. By column and by row compute in
// that order, every pass repeated as many times as the iteration count.
//
// Memory is linear in the cells and the formulas' code; capacities per
// formula are fixed (compiled.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/compiled.h"
#include "calc/value.h"

namespace calc {

// A cell's key: row << 8 | column (the order of the cells, row by row).
constexpr uint32_t cell_key(uint16_t row, uint8_t column) {
  return (static_cast<uint32_t>(row) << 8) | column;
}

enum class Order : uint8_t { kNatural, kByColumn, kByRow };

struct Settings {
  Order order = Order::kNatural;
  // Passes over a sheet with a circular reference (natural order) or over
  // every sheet (by column, by row); 0 is taken as 1.
  uint16_t iterations = 1;
};

// What makes a recalculation repeatable: the date TODAY gives (a serial of
// the 1900 day count, arithmetic.h) and the seed of RAND's numbers.
struct Options {
  int32_t today = 1;
  uint64_t seed = 1;
};

// A formula's flags after a run.
constexpr uint8_t kFormulaMalformed = 0x01;        // its code could not be read: ERR
constexpr uint8_t kFormulaUnknownFunction = 0x02;  // calls a function the sheet does not have: ERR
constexpr uint8_t kFormulaArguments = 0x04;        // a function with arguments it cannot take: ERR
constexpr uint8_t kFormulaCircular = 0x08;         // on a circular reference
constexpr uint8_t kFormulaVolatile = 0x10;         // uses RAND or TODAY, directly or not

struct FormulaResult {
  uint16_t row;
  uint8_t column;
  uint8_t flags;
  Value stored;    // as given
  Value computed;  // after the run
};

// A circular reference: its cells (at most kMaxCycleCells of them, in the
// order the walk met them) and how many cells it has.
constexpr size_t kMaxCycles = 16;
constexpr size_t kMaxCycleCells = 32;
struct Cycle {
  std::vector<uint32_t> cells;  // row << 8 | column
  size_t size = 0;
};

struct Summary {
  size_t formulas = 0;
  size_t computed = 0;  // formula evaluations, every pass counted
  size_t passes = 0;    // passes over the formulas
  size_t circular = 0;  // circular references found (cycles beyond kMaxCycles counted, not kept)
  std::vector<Cycle> cycles;
  size_t malformed = 0;  // formulas whose code could not be read
  size_t unknown = 0;    // formulas calling a function the sheet does not have
  size_t arguments = 0;  // formulas calling a function with arguments it cannot take
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void reserve(size_t cells, size_t formulas);
  void add_label(uint16_t row, uint8_t column);
  void add_number(uint16_t row, uint8_t column, Value value);
  // `code`: the formula code (`length` bytes, up to and perhaps without its
  // NUL); `stored`: the value the sheet holds for it.
  void add_formula(uint16_t row, uint8_t column, const uint8_t* code, size_t length, Value stored);

  // Computes the formulas; once, after every cell was added.
  Summary run(const Settings& settings, const Options& options);

  // The formulas, by row then column, after run().
  size_t formula_count() const;
  const FormulaResult& formula(size_t i) const;
  // The value a formula or a number cell holds (0 for a label or a blank).
  Value value_at(uint16_t row, uint8_t column) const;

 private:
  struct State;
  State* s_;
};

}  // namespace calc
