#include "calc/engine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "calc/arithmetic.h"

namespace calc {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kRows = 65536;

enum class Kind : uint8_t { kLabel, kNumber, kFormula };

// Host function codes.
namespace fn {
constexpr uint8_t kTrue = 0x00, kFalse = 0x01, kNa = 0x02, kErr = 0x03, kPi = 0x04, kRand = 0x05,
                  kParentheses = 0x06, kNot = 0x07, kExp = 0x08, kInt = 0x09, kAcos = 0x13,
                  kIsErr = 0x14, kIsNa = 0x15, kMod = 0x16, kAtan2 = 0x17, kRound = 0x18,
                  kIf = 0x19, kFv = 0x1A, kPv = 0x1B, kPmt = 0x1C, kChoose = 0x1D, kCount = 0x1E,
                  kMax = 0x1F, kMin = 0x20, kSum = 0x21, kAvg = 0x22, kStd = 0x23, kVar = 0x24,
                  kNpv = 0x26, kIrr = 0x27, kHlookup = 0x2A, kVlookup = 0x2B, kDate = 0x2E,
                  kYear = 0x2F, kMonth = 0x30, kDay = 0x31, kToday = 0x32, kIndex = 0x33;
}  // namespace fn

// IRR: Newton's steps from the guess, until a step is below this part of
// the rate; ERR when that does not happen within kIrrSteps.
constexpr int kIrrSteps = 50;
constexpr double kIrrTolerance = 1e-12;

constexpr uint32_t key_of(uint16_t row, uint8_t column) {
  return (static_cast<uint32_t>(row) << 8) | column;
}

// A grid of cell indexes over the sheet's bounding box is kept where it
// takes at most this many slots per cell (beyond kGridSlack): a cell is then
// found by its position; in a sparser sheet, by a search of its row.
constexpr size_t kGridSlotsPerCell = 4;
constexpr size_t kGridSlack = 4096;

// A value on the evaluation stack: a value or a range.
struct Slot {
  Value value;
  bool range = false;
  uint16_t row1 = 0, row2 = 0;
  uint8_t column1 = 0, column2 = 0;
};

// A formula on the walk's work stack: where its search for the formulas it
// refers to stands.
struct Visit {
  uint32_t formula;
  uint32_t step;  // the step being looked at
  uint32_t at;    // in a range: the next formula position to look at (kNone: not begun)
};

// The steps of every formula in blocks that never move, a formula's steps
// together in one block, so the store grows without copying and without
// the slack of a doubling array.
class StepStore {
 public:
  static constexpr int kBlockBits = 13;
  static constexpr uint32_t kBlockSteps = uint32_t{1} << kBlockBits;
  static_assert(kMaxSteps <= kBlockSteps);

  // Copies `n` steps in; returns the index of the first.
  uint32_t append(const Step* steps, size_t n) {
    if (blocks_.empty() || fill_ + n > kBlockSteps) {
      blocks_.push_back(std::make_unique<Step[]>(kBlockSteps));
      fill_ = 0;
    }
    std::copy(steps, steps + n, blocks_.back().get() + fill_);
    const auto at = static_cast<uint32_t>(((blocks_.size() - 1) << kBlockBits) + fill_);
    fill_ += static_cast<uint32_t>(n);
    return at;
  }
  // Frees every step.
  void release() {
    std::vector<std::unique_ptr<Step[]>>().swap(blocks_);
    fill_ = 0;
  }
  const Step* at(uint32_t i) const {
    return blocks_[i >> kBlockBits].get() + (i & (kBlockSteps - 1));
  }

 private:
  std::vector<std::unique_ptr<Step[]>> blocks_;
  uint32_t fill_ = 0;
};

// Ranges the walk found to hold no formula: a range a sheet's formulas
// share (a lookup table, a column of data) is searched once, not once for
// every formula that reads it. A direct-mapped table: a range whose place
// is taken is searched again.
class FreeRanges {
 public:
  bool holds(const Step& s) const { return slots_[place(s)] == tag(s); }
  void add(const Step& s) { slots_[place(s)] = tag(s); }

 private:
  static constexpr size_t kSlots = 256;
  // The corners, with a bit that no empty slot has.
  static uint64_t tag(const Step& s) {
    return uint64_t{1} << 63 | uint64_t{s.row1()} << 32 | uint64_t{s.row2()} << 16 |
           uint64_t{s.column1()} << 8 | s.column2();
  }
  static size_t place(const Step& s) {
    return static_cast<size_t>((tag(s) * 0x9E3779B97F4A7C15ull) >> 56) % kSlots;
  }
  uint64_t slots_[kSlots] = {};
};

uint64_t next_random(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

struct Engine::State {
  // The cells, as added until finished (`sorted` while every cell came after
  // the one before it), then by key with one cell a position, and where each
  // row begins.
  bool finished = false;
  bool sorted = true;
  std::vector<uint32_t> keys;
  std::vector<Kind> kinds;
  std::vector<Value> values;
  std::vector<uint32_t> cell_formula;  // formula index of a formula cell
  std::vector<uint32_t> row_start;     // kRows + 1 entries
  // The grid (empty for a sparse sheet): the cell index at each position of
  // the bounding box, row by row.
  std::vector<uint32_t> grid;
  uint16_t grid_row = 0;
  uint8_t grid_column = 0;
  uint32_t grid_rows = 0, grid_columns = 0;
  // The formulas, as added until finished, then by key.
  std::vector<uint8_t> formula_flags;
  std::vector<uint64_t> stored;  // as a cell record's 8 bytes
  std::vector<uint32_t> first_step;
  std::vector<uint16_t> step_count;
  std::vector<uint32_t> formula_cell;
  std::vector<uint32_t> formula_keys;
  std::vector<uint32_t> formula_row_start;
  StepStore steps;
  NumberTable numbers;
  Step scratch[kMaxSteps];
  // After the run, when the steps are gone.
  std::vector<FormulaResult> results;

  // Evaluation.
  Slot stack[kMaxSteps];
  uint8_t flags = 0;  // of the formula being evaluated
  uint64_t random = 0;
  int32_t today = 1;

  void add_cell(uint16_t row, uint8_t column, Kind kind, Value value, uint32_t formula);
  void finish();
  void sort_cells();
  void build_grid();
  size_t cell_at(uint16_t row, uint8_t column) const {
    if (grid.empty()) return find(keys, row_start, row, column);
    const uint32_t r = static_cast<uint32_t>(row) - grid_row;
    const uint32_t c = static_cast<uint32_t>(column) - grid_column;
    if (r >= grid_rows || c >= grid_columns) return kNone;
    return grid[r * grid_columns + c];
  }
  uint32_t formula_at(uint16_t row, uint8_t column) const {
    const size_t i = cell_at(row, column);
    return i == kNone ? kNone : cell_formula[i];
  }
  size_t find(const std::vector<uint32_t>& k, const std::vector<uint32_t>& starts, uint16_t row,
              uint8_t column) const;
  size_t first_in_row(const std::vector<uint32_t>& k, const std::vector<uint32_t>& starts,
                      uint16_t row, uint8_t column) const;
  Value cell_value(size_t i) const { return kinds[i] == Kind::kLabel ? Value::of(0.0) : values[i]; }
  Value value_at(uint16_t row, uint8_t column) const {
    const size_t i = cell_at(row, column);
    return i == kNone ? Value::of(0.0) : cell_value(i);
  }

  // The order and the cycles.
  void natural_order(std::vector<uint32_t>* order, Summary* summary);
  uint32_t next_reference(Visit* v);
  FreeRanges free_ranges;

  // Evaluation.
  Value evaluate(uint32_t f);
  Value call(uint8_t code, Slot* args, uint16_t n);
  Value scalar(const Slot& s) const { return s.range ? Value::err() : s.value; }
  Value bad_arguments() {
    flags |= kFormulaArguments;
    return Value::err();
  }
  template <typename F>
  void each_value(const Slot* args, uint16_t n, F&& take) const;
  Value aggregate(uint8_t code, const Slot* args, uint16_t n) const;
  Value lookup(bool vertical, Slot* args, uint16_t n);
  Value index(Slot* args);
  Value npv(const Slot& rate, const Slot& flows) const;
  Value irr(const Slot& guess, const Slot& flows) const;
};

void Engine::State::add_cell(uint16_t row, uint8_t column, Kind kind, Value value,
                             uint32_t formula) {
  const uint32_t key = key_of(row, column);
  if (!keys.empty() && key <= keys.back()) sorted = false;
  keys.push_back(key);
  kinds.push_back(kind);
  values.push_back(value);
  cell_formula.push_back(formula);
}

// Cells given out of order: sorted by key, the last of each position kept,
// the formulas put in the order of their cells.
void Engine::State::sort_cells() {
  std::vector<uint32_t> by_key(keys.size());
  for (uint32_t i = 0; i < by_key.size(); ++i) by_key[i] = i;
  std::stable_sort(by_key.begin(), by_key.end(),
                   [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  std::vector<uint32_t> new_keys, new_cell_formula, new_first_step, new_formula_cell;
  std::vector<Kind> new_kinds;
  std::vector<Value> new_values;
  std::vector<uint8_t> new_flags;
  std::vector<uint64_t> new_stored;
  std::vector<uint16_t> new_step_count;
  for (size_t n = 0; n < by_key.size(); ++n) {
    // A later cell at the same position replaces the earlier one.
    if (n + 1 < by_key.size() && keys[by_key[n + 1]] == keys[by_key[n]]) continue;
    const uint32_t i = by_key[n];
    uint32_t f = kNone;
    if (kinds[i] == Kind::kFormula) {
      const uint32_t old = cell_formula[i];
      f = static_cast<uint32_t>(new_flags.size());
      new_flags.push_back(formula_flags[old]);
      new_stored.push_back(stored[old]);
      new_first_step.push_back(first_step[old]);
      new_step_count.push_back(step_count[old]);
      new_formula_cell.push_back(static_cast<uint32_t>(new_keys.size()));
    }
    new_keys.push_back(keys[i]);
    new_kinds.push_back(kinds[i]);
    new_values.push_back(values[i]);
    new_cell_formula.push_back(f);
  }
  keys.swap(new_keys);
  kinds.swap(new_kinds);
  values.swap(new_values);
  cell_formula.swap(new_cell_formula);
  formula_flags.swap(new_flags);
  stored.swap(new_stored);
  first_step.swap(new_first_step);
  step_count.swap(new_step_count);
  formula_cell.swap(new_formula_cell);
}

void Engine::State::build_grid() {
  grid.clear();
  if (keys.empty()) return;
  uint16_t last_row = 0;
  uint8_t first_column = 0xFF, last_column = 0;
  for (uint32_t k : keys) {
    first_column = std::min(first_column, static_cast<uint8_t>(k & 0xFF));
    last_column = std::max(last_column, static_cast<uint8_t>(k & 0xFF));
  }
  grid_row = static_cast<uint16_t>(keys.front() >> 8);
  last_row = static_cast<uint16_t>(keys.back() >> 8);
  grid_column = first_column;
  grid_rows = last_row - grid_row + 1u;
  grid_columns = last_column - first_column + 1u;
  const size_t slots = size_t{grid_rows} * grid_columns;
  if (slots > kGridSlotsPerCell * keys.size() + kGridSlack) return;
  grid.assign(slots, kNone);
  for (uint32_t i = 0; i < keys.size(); ++i) {
    const uint32_t row = (keys[i] >> 8) - grid_row, column = (keys[i] & 0xFF) - grid_column;
    grid[row * grid_columns + column] = i;
  }
}

void Engine::State::finish() {
  if (finished) return;
  finished = true;
  // Cells come in the sheet's order from a load: sorted already.
  if (!sorted) sort_cells();
  formula_keys.resize(formula_cell.size());
  for (size_t f = 0; f < formula_cell.size(); ++f) formula_keys[f] = keys[formula_cell[f]];
  auto starts = [](const std::vector<uint32_t>& k, std::vector<uint32_t>* out) {
    out->assign(kRows + 1, 0);
    size_t i = 0;
    for (uint32_t r = 0; r <= kRows; ++r) {
      while (i < k.size() && (k[i] >> 8) < r) ++i;
      (*out)[r] = static_cast<uint32_t>(i);
    }
  };
  starts(keys, &row_start);
  starts(formula_keys, &formula_row_start);
  build_grid();
}

size_t Engine::State::first_in_row(const std::vector<uint32_t>& k,
                                   const std::vector<uint32_t>& starts, uint16_t row,
                                   uint8_t column) const {
  const auto b = k.begin() + starts[row], e = k.begin() + starts[row + 1u];
  return static_cast<size_t>(std::lower_bound(b, e, key_of(row, column)) - k.begin());
}

size_t Engine::State::find(const std::vector<uint32_t>& k, const std::vector<uint32_t>& starts,
                           uint16_t row, uint8_t column) const {
  const size_t i = first_in_row(k, starts, row, column);
  return i < starts[row + 1u] && k[i] == key_of(row, column) ? i : kNone;
}

// The next formula that the visited formula refers to, or kNone when it
// refers to no more.
uint32_t Engine::State::next_reference(Visit* v) {
  const uint32_t end = first_step[v->formula] + step_count[v->formula];
  for (; v->step < end; ++v->step, v->at = kNone) {
    const Step& s = *steps.at(v->step);
    if (s.kind == StepKind::kCell) {
      if (v->at != kNone) continue;
      v->at = 0;
      const uint32_t g = formula_at(s.row1(), s.column1());
      if (g != kNone) return g;
    } else if (s.kind == StepKind::kRange) {
      if (v->at == kNone && free_ranges.holds(s)) continue;
      size_t i = v->at != kNone
                     ? v->at
                     : first_in_row(formula_keys, formula_row_start, s.row1(), s.column1());
      while (i < formula_keys.size()) {
        const uint32_t k = formula_keys[i];
        const auto r = static_cast<uint16_t>(k >> 8);
        const auto c = static_cast<uint8_t>(k & 0xFF);
        if (r > s.row2()) break;
        if (c < s.column1()) {
          i = first_in_row(formula_keys, formula_row_start, r, s.column1());
          continue;
        }
        if (c > s.column2()) {
          if (r == s.row2()) break;
          i = formula_row_start[r + 1u];
          continue;
        }
        v->at = static_cast<uint32_t>(i + 1);
        return static_cast<uint32_t>(i);
      }
      if (v->at == kNone) free_ranges.add(s);
    }
  }
  return kNone;
}

// Tarjan's strongly connected groups over a work stack: the formulas come
// out after those they refer to, and every group of more than one formula,
// or a formula that refers to itself, is a circular reference.
void Engine::State::natural_order(std::vector<uint32_t>* order, Summary* summary) {
  const size_t n = formula_cell.size();
  std::vector<uint32_t> number(n, kNone), low(n, 0);
  std::vector<uint8_t> on_stack(n, 0), volatile_flag(n, 0);
  std::vector<uint32_t> group;
  std::vector<Visit> work;
  order->clear();
  order->reserve(n);
  uint32_t counter = 0;
  for (uint32_t root = 0; root < n; ++root) {
    if (number[root] != kNone) continue;
    auto enter = [&](uint32_t f) {
      number[f] = low[f] = counter++;
      on_stack[f] = 1;
      group.push_back(f);
      volatile_flag[f] = (formula_flags[f] & kFormulaVolatile) ? 1 : 0;
      work.push_back({f, first_step[f], kNone});
    };
    enter(root);
    while (!work.empty()) {
      Visit& v = work.back();
      const uint32_t f = v.formula;
      const uint32_t g = next_reference(&v);
      if (g != kNone) {
        if (g == f) {
          formula_flags[f] |= kFormulaCircular;
        } else if (number[g] == kNone) {
          enter(g);
        } else if (on_stack[g]) {
          low[f] = std::min(low[f], number[g]);
        } else {
          volatile_flag[f] |= volatile_flag[g];
        }
        continue;
      }
      work.pop_back();
      if (!work.empty()) {
        const uint32_t parent = work.back().formula;
        low[parent] = std::min(low[parent], low[f]);
        volatile_flag[parent] |= volatile_flag[f];
      }
      if (low[f] != number[f]) continue;
      // f heads a group: the formulas above it on the group stack.
      size_t from = group.size() - 1;
      while (group[from] != f) --from;
      const size_t size = group.size() - from;
      const bool circular = size > 1 || (formula_flags[f] & kFormulaCircular);
      if (circular) {
        ++summary->circular;
        if (summary->cycles.size() < kMaxCycles) {
          Cycle c;
          c.size = size;
          for (size_t i = from; i < group.size() && c.cells.size() < kMaxCycleCells; ++i)
            c.cells.push_back(formula_keys[group[i]]);
          std::sort(c.cells.begin(), c.cells.end());
          summary->cycles.push_back(std::move(c));
        }
      }
      uint8_t group_volatile = 0;
      for (size_t i = from; i < group.size(); ++i) group_volatile |= volatile_flag[group[i]];
      for (size_t i = from; i < group.size(); ++i) {
        const uint32_t g2 = group[i];
        on_stack[g2] = 0;
        if (circular) formula_flags[g2] |= kFormulaCircular;
        if (group_volatile) formula_flags[g2] |= kFormulaVolatile;
        volatile_flag[g2] = group_volatile;
        order->push_back(g2);
      }
      if (!work.empty() && group_volatile) volatile_flag[work.back().formula] = 1;
      group.resize(from);
    }
  }
}

Value Engine::State::evaluate(uint32_t f) {
  const Step* s = steps.at(first_step[f]);
  const uint16_t count = step_count[f];
  flags = 0;
  if (formula_flags[f] & kFormulaMalformed) return Value::err();
  size_t sp = 0;
  for (uint16_t i = 0; i < count; ++i, ++s) {
    switch (s->kind) {
      case StepKind::kNumber:
        stack[sp++] = {Value::of(numbers.at(s->number()))};
        break;
      case StepKind::kCell:
        stack[sp++] = {value_at(s->row1(), s->column1())};
        break;
      case StepKind::kRange: {
        Slot r;
        r.range = true;
        r.row1 = s->row1();
        r.row2 = s->row2();
        r.column1 = s->column1();
        r.column2 = s->column2();
        stack[sp++] = r;
        break;
      }
      case StepKind::kBadRef:
        stack[sp++] = {Value::err()};
        break;
      case StepKind::kNegate: {
        if (sp < 1) return Value::err();
        Value v = scalar(stack[sp - 1]);
        if (v.is_number()) v.number = -v.number;
        stack[sp - 1] = {v};
        break;
      }
      case StepKind::kOperator: {
        if (sp < 2) return Value::err();
        const Value a = scalar(stack[sp - 2]), b = scalar(stack[sp - 1]);
        --sp;
        stack[sp - 1] = {a.is_error() || b.is_error()
                             ? worse(a, b)
                             : apply_operator(s->code, a.number, b.number)};
        break;
      }
      case StepKind::kCall: {
        const uint16_t n = s->count();
        if (sp < n) return Value::err();
        sp -= n;
        const Value v = call(s->code, stack + sp, n);
        stack[sp++] = {v};
        break;
      }
    }
  }
  return sp == 1 ? scalar(stack[0]) : Value::err();
}

template <typename F>
void Engine::State::each_value(const Slot* args, uint16_t n, F&& take) const {
  for (uint16_t a = 0; a < n; ++a) {
    const Slot& s = args[a];
    if (!s.range) {
      take(s.value);
      continue;
    }
    for (uint32_t row = s.row1; row <= s.row2; ++row) {
      const size_t end = row_start[row + 1];
      for (size_t i = first_in_row(keys, row_start, static_cast<uint16_t>(row), s.column1);
           i < end && (keys[i] & 0xFF) <= s.column2; ++i) {
        take(cell_value(i));
      }
    }
  }
}

Value Engine::State::aggregate(uint8_t code, const Slot* args, uint16_t n) const {
  size_t count = 0;
  double sum = 0.0, low = 0.0, high = 0.0;
  Value bad = Value::of(0.0);
  each_value(args, n, [&](Value v) {
    if (v.is_error()) {
      bad = worse(bad, v);
      if (code != fn::kCount) return;
      v = Value::of(0.0);
    }
    if (count == 0 || v.number < low) low = v.number;
    if (count == 0 || v.number > high) high = v.number;
    sum += v.number;
    ++count;
  });
  if (code == fn::kCount) return Value::of(static_cast<double>(count));
  if (bad.is_error()) return bad;
  switch (code) {
    case fn::kSum:
      return checked(sum);
    case fn::kMin:
      return Value::of(low);
    case fn::kMax:
      return Value::of(high);
    case fn::kAvg:
      return count == 0 ? Value::err() : checked(sum / static_cast<double>(count));
    default: {
      // STD and VAR of the population, the squares taken about the mean.
      if (count == 0) return Value::err();
      const double mean = sum / static_cast<double>(count);
      double squares = 0.0;
      each_value(args, n, [&](Value v) {
        const double d = v.number - mean;
        squares += d * d;
      });
      const double var = squares / static_cast<double>(count);
      return checked(code == fn::kVar ? var : std::sqrt(var));
    }
  }
}

Value Engine::State::lookup(bool vertical, Slot* args, uint16_t n) {
  if (n != 2 && n != 3) return bad_arguments();
  const Value x = scalar(args[0]);
  if (x.is_error()) return x;
  const Slot& r = args[1];
  if (!r.range) return Value::err();
  const Value off = n == 3 ? scalar(args[2]) : Value::of(1.0);
  if (off.is_error()) return off;
  const double o = std::trunc(off.number);
  const int across = vertical ? r.column2 - r.column1 + 1 : r.row2 - r.row1 + 1;
  if (!(o >= 0 && o < across)) return Value::err();
  // The keys are the first column (row); a key that is no number is passed
  // over. The match is the last key not above x before the first above it.
  const uint32_t first = vertical ? r.row1 : r.column1, last = vertical ? r.row2 : r.column2;
  uint32_t found = kNone;
  for (uint32_t k = first; k <= last; ++k) {
    const uint16_t row = vertical ? static_cast<uint16_t>(k) : r.row1;
    const uint8_t column = vertical ? r.column1 : static_cast<uint8_t>(k);
    const size_t i = cell_at(row, column);
    if (i == kNone || kinds[i] == Kind::kLabel) continue;
    const Value key = values[i];
    if (key.is_error()) return key;
    if (key.number > x.number) break;
    found = k;
  }
  if (found == kNone) return Value::err();
  const auto step = static_cast<uint32_t>(o);
  return vertical ? value_at(static_cast<uint16_t>(found), static_cast<uint8_t>(r.column1 + step))
                  : value_at(static_cast<uint16_t>(r.row1 + step), static_cast<uint8_t>(found));
}

Value Engine::State::index(Slot* args) {
  const Slot& r = args[0];
  const Value column = scalar(args[1]), row = scalar(args[2]);
  if (column.is_error() || row.is_error()) return worse(column, row);
  if (!r.range) return Value::err();
  const double c = std::trunc(column.number), w = std::trunc(row.number);
  if (!(c >= 0 && c <= r.column2 - r.column1 && w >= 0 && w <= r.row2 - r.row1)) {
    return Value::err();
  }
  return value_at(static_cast<uint16_t>(r.row1 + static_cast<uint32_t>(w)),
                  static_cast<uint8_t>(r.column1 + static_cast<uint32_t>(c)));
}

Value Engine::State::npv(const Slot& rate, const Slot& flows) const {
  const Value i = scalar(rate);
  if (i.is_error()) return i;
  if (i.number <= -1.0) return Value::err();
  const double factor = 1.0 + i.number;
  double total = 0.0, discount = 1.0;
  Value bad = Value::of(0.0);
  each_value(&flows, 1, [&](Value v) {
    if (v.is_error()) {
      bad = worse(bad, v);
      return;
    }
    discount *= factor;
    total += v.number / discount;
  });
  return bad.is_error() ? bad : checked(total);
}

Value Engine::State::irr(const Slot& guess, const Slot& flows) const {
  const Value g = scalar(guess);
  if (g.is_error()) return g;
  Value bad = Value::of(0.0);
  each_value(&flows, 1, [&](Value v) { bad = worse(bad, v); });
  if (bad.is_error()) return bad;
  // f(r) = sum of v_t / (1 + r)^t from t = 0, and its derivative.
  double r = g.number;
  for (int step = 0; step < kIrrSteps; ++step) {
    if (!(r > -1.0)) return Value::err();
    const double factor = 1.0 / (1.0 + r);
    double f = 0.0, d = 0.0, discount = 1.0, t = 0.0;
    each_value(&flows, 1, [&](Value v) {
      f += v.number * discount;
      d -= t * v.number * discount * factor;
      discount *= factor;
      t += 1.0;
    });
    if (!std::isfinite(f) || !std::isfinite(d) || d == 0.0) return Value::err();
    const double move = f / d;
    r -= move;
    if (!std::isfinite(r)) return Value::err();
    if (std::fabs(move) <= kIrrTolerance * std::max(1.0, std::fabs(r))) return Value::of(r);
  }
  return Value::err();
}

Value Engine::State::call(uint8_t code, Slot* args, uint16_t n) {
  auto fixed = [&](uint16_t wanted) { return n == wanted; };
  // The first error among the arguments (ERR before NA), or a number.
  auto firsts = [&](uint16_t count) {
    Value v = Value::of(0.0);
    for (uint16_t i = 0; i < count; ++i) v = worse(v, scalar(args[i]));
    return v;
  };
  switch (code) {
    case fn::kTrue:
    case fn::kFalse:
    case fn::kNa:
    case fn::kErr:
    case fn::kPi:
    case fn::kRand:
    case fn::kToday:
      if (!fixed(0)) return bad_arguments();
      switch (code) {
        case fn::kTrue:
          return Value::of(1.0);
        case fn::kFalse:
          return Value::of(0.0);
        case fn::kNa:
          return Value::na();
        case fn::kErr:
          return Value::err();
        case fn::kPi:
          return Value::of(std::numbers::pi);
        case fn::kRand:
          return Value::of(static_cast<double>(next_random(&random) >> 11) * 0x1.0p-53);
        default:
          return Value::of(today);
      }
    case fn::kParentheses:
      if (!fixed(1)) return bad_arguments();
      return scalar(args[0]);
    case fn::kIsErr:
    case fn::kIsNa: {
      if (!fixed(1)) return bad_arguments();
      const Value v = scalar(args[0]);
      const ValueKind k = code == fn::kIsErr ? ValueKind::kErr : ValueKind::kNa;
      return Value::of(v.kind == k ? 1.0 : 0.0);
    }
    case fn::kIf: {
      if (!fixed(3)) return bad_arguments();
      const Value c = scalar(args[0]);
      if (c.is_error()) return c;
      return scalar(args[c.number != 0.0 ? 1 : 2]);
    }
    case fn::kChoose: {
      if (n < 1) return bad_arguments();
      const Value c = scalar(args[0]);
      if (c.is_error()) return c;
      const double i = std::trunc(c.number);
      if (!(i >= 0 && i < n - 1)) return Value::err();
      return scalar(args[1 + static_cast<uint16_t>(i)]);
    }
    case fn::kCount:
    case fn::kMax:
    case fn::kMin:
    case fn::kSum:
    case fn::kAvg:
    case fn::kStd:
    case fn::kVar:
      if (n < 1) return bad_arguments();
      return aggregate(code, args, n);
    case fn::kNpv:
      if (!fixed(2)) return bad_arguments();
      return npv(args[0], args[1]);
    case fn::kIrr:
      if (!fixed(2)) return bad_arguments();
      return irr(args[0], args[1]);
    case fn::kHlookup:
    case fn::kVlookup:
      return lookup(code == fn::kVlookup, args, n);
    case fn::kIndex:
      if (!fixed(3)) return bad_arguments();
      return index(args);
    default:
      break;
  }
  // The functions of numbers only: every argument's error propagates.
  uint16_t wanted = 1;
  switch (code) {
    case fn::kMod:
    case fn::kAtan2:
      wanted = 2;
      break;
    case fn::kRound:
      wanted = n == 1 ? 1 : 2;
      break;
    case fn::kFv:
    case fn::kPv:
    case fn::kPmt:
    case fn::kDate:
      wanted = 3;
      break;
    default:
      if (code == fn::kNot || (code >= fn::kExp && code <= fn::kAcos) || code == fn::kYear ||
          code == fn::kMonth || code == fn::kDay) {
        break;
      }
      flags |= kFormulaUnknownFunction;
      return Value::err();
  }
  if (!fixed(wanted)) return bad_arguments();
  const Value bad = firsts(wanted);
  if (bad.is_error()) return bad;
  const double a = args[0].value.number;
  const double b = wanted > 1 ? args[1].value.number : 0.0;
  const double c = wanted > 2 ? args[2].value.number : 0.0;
  switch (code) {
    case fn::kNot:
      return Value::of(a == 0.0 ? 1.0 : 0.0);
    case fn::kInt:
      return int_part(a);
    case fn::kMod:
      return mod(a, b);
    case fn::kAtan2:
      return atan2_point(a, b);
    case fn::kRound:
      return round_places(a, b);
    case fn::kFv:
      return future_value(a, b, c);
    case fn::kPv:
      return present_value(a, b, c);
    case fn::kPmt:
      return payment(a, b, c);
    case fn::kDate:
      return date_serial(a, b, c);
    case fn::kYear:
      return date_part(a, DatePart::kYear);
    case fn::kMonth:
      return date_part(a, DatePart::kMonth);
    case fn::kDay:
      return date_part(a, DatePart::kDay);
    default:
      return math_function(code, a);
  }
}

Engine::Engine() : s_(new State) {}
Engine::~Engine() {
  delete s_;
}

void Engine::reserve(size_t cells, size_t formulas) {
  s_->keys.reserve(cells);
  s_->kinds.reserve(cells);
  s_->values.reserve(cells);
  s_->cell_formula.reserve(cells);
  s_->formula_flags.reserve(formulas);
  s_->stored.reserve(formulas);
  s_->first_step.reserve(formulas);
  s_->step_count.reserve(formulas);
  s_->formula_cell.reserve(formulas);
}

void Engine::add_label(uint16_t row, uint8_t column) {
  s_->add_cell(row, column, Kind::kLabel, Value::of(0.0), kNone);
}

void Engine::add_number(uint16_t row, uint8_t column, Value value) {
  s_->add_cell(row, column, Kind::kNumber, value, kNone);
}

void Engine::add_formula(uint16_t row, uint8_t column, const uint8_t* code, size_t length,
                         Value stored) {
  State& s = *s_;
  const CompileResult r = compile_formula(code, length, s.scratch, &s.numbers);
  uint8_t flags = 0;
  size_t steps = r.steps;
  if (r.status != CompileStatus::kOk) {
    flags |= kFormulaMalformed;
    steps = 0;
  }
  if (r.unknown_function) flags |= kFormulaUnknownFunction;
  if (r.volatile_call) flags |= kFormulaVolatile;
  const auto f = static_cast<uint32_t>(s.formula_flags.size());
  s.formula_flags.push_back(flags);
  s.stored.push_back(bits_of_value(stored));
  s.first_step.push_back(s.steps.append(s.scratch, steps));
  s.step_count.push_back(static_cast<uint16_t>(steps));
  s.formula_cell.push_back(static_cast<uint32_t>(s.keys.size()));
  s.add_cell(row, column, Kind::kFormula, stored, f);
}

Summary Engine::run(const Settings& settings, const Options& options) {
  State& s = *s_;
  s.finish();
  s.random = options.seed;
  s.today = options.today;
  Summary summary;
  summary.formulas = s.formula_cell.size();
  std::vector<uint32_t> order;
  size_t passes = std::max<uint16_t>(settings.iterations, 1);
  if (settings.order == Order::kNatural) {
    s.natural_order(&order, &summary);
    if (summary.circular == 0) passes = 1;
  } else {
    // The walk still names the circular references; the order is the
    // sheet's, column by column or row by row.
    std::vector<uint32_t> unused;
    s.natural_order(&unused, &summary);
    order.resize(s.formula_cell.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    if (settings.order == Order::kByColumn) {
      std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const uint32_t ka = s.formula_keys[a], kb = s.formula_keys[b];
        return (ka & 0xFF) != (kb & 0xFF) ? (ka & 0xFF) < (kb & 0xFF) : ka < kb;
      });
    }
  }
  for (size_t pass = 0; pass < passes; ++pass) {
    for (uint32_t f : order) {
      const Value v = s.evaluate(f);
      s.formula_flags[f] |= s.flags;
      s.values[s.formula_cell[f]] = v;
    }
    summary.computed += order.size();
  }
  summary.passes = passes;
  // The steps and the order are done with: the results take their place.
  std::vector<uint32_t>().swap(order);
  s.steps.release();
  s.results.reserve(s.formula_cell.size());
  for (uint32_t f = 0; f < s.formula_cell.size(); ++f) {
    const uint8_t flags = s.formula_flags[f];
    if (flags & kFormulaMalformed) ++summary.malformed;
    if (flags & kFormulaUnknownFunction) ++summary.unknown;
    if (flags & kFormulaArguments) ++summary.arguments;
    const uint32_t key = s.formula_keys[f];
    s.results.push_back({static_cast<uint16_t>(key >> 8), static_cast<uint8_t>(key & 0xFF), flags,
                         value_of_bits(s.stored[f]), s.values[s.formula_cell[f]]});
  }
  return summary;
}

size_t Engine::formula_count() const {
  return s_->results.size();
}

const FormulaResult& Engine::formula(size_t i) const {
  return s_->results[i];
}

Value Engine::value_at(uint16_t row, uint8_t column) const {
  return s_->finished ? s_->value_at(row, column) : Value::of(0.0);
}

}  // namespace calc
