// The engine's order of computation, its circular references and
// iterations, malformed and unknown code, and the error values in a cell's
// 8 bytes.
#include "calc/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/code_bytes.h"
#include "test_sheet.h"

namespace {

using calc::Value;
using calc_test::put;
using calc_test::same;
using namespace code_bytes;

Value at(const calc::Engine& e, const std::string& name) {
  const calc_test::Position p = calc_test::at(name);
  return e.value_at(p.row, p.column);
}

uint8_t flags_at(const calc::Engine& e, const std::string& name) {
  const uint32_t key = calc::cell_key(calc_test::at(name).row, calc_test::at(name).column);
  for (size_t i = 0; i < e.formula_count(); ++i) {
    const calc::FormulaResult& f = e.formula(i);
    if (calc::cell_key(f.row, f.column) == key) return f.flags;
  }
  ADD_FAILURE() << name << " is no formula";
  return 0;
}

TEST(Order, NaturalOrderComputesWhatAFormulaReadsFirst) {
  calc::Engine e;
  put(e, "A1", "=B1*2");
  put(e, "B1", "=C1+1");
  put(e, "C1", "=SUM(D1..D3)");
  put(e, "D2", "=A2+1");
  put(e, "A2", "4");
  const calc::Summary s = e.run({}, {});
  EXPECT_TRUE(same(at(e, "A1"), Value::of(12)));
  EXPECT_EQ(s.formulas, 4u);
  EXPECT_EQ(s.computed, 4u);
  EXPECT_EQ(s.circular, 0u);
}

TEST(Order, ByColumnAndByRowTakeTheSheetsOrder) {
  struct OrderCase {
    calc::Order order;
    double a2;
  };
  // A2 reads B1, which a pass by column reaches after A2.
  for (const OrderCase& c : {OrderCase{calc::Order::kNatural, 7}, OrderCase{calc::Order::kByRow, 7},
                             OrderCase{calc::Order::kByColumn, 0}}) {
    calc::Engine e;
    put(e, "A2", "=B1");
    put(e, "B1", "=7");
    calc::Settings settings;
    settings.order = c.order;
    e.run(settings, {});
    EXPECT_TRUE(same(at(e, "A2"), Value::of(c.a2))) << static_cast<int>(c.order);
  }
  // With two iterations the pass by column catches up.
  calc::Engine e;
  put(e, "A2", "=B1");
  put(e, "B1", "=7");
  calc::Settings settings{calc::Order::kByColumn, 2};
  const calc::Summary s = e.run(settings, {});
  EXPECT_TRUE(same(at(e, "A2"), Value::of(7)));
  EXPECT_EQ(s.passes, 2u);
}

TEST(Order, AChainAsLongAsTheSheetTakesNoRecursion) {
  // 65,535 formulas, each reading the one above (the last through a range),
  // given bottom first.
  calc::Engine e;
  for (uint32_t row = 65535; row >= 2; --row) {
    const std::string above = std::to_string(row - 1);
    put(e, "A" + std::to_string(row),
        row % 2 ? "=A" + above + "+1" : "=SUM(A" + above + "..A" + above + ")+1");
  }
  put(e, "A1", "=1");
  const calc::Summary s = e.run({}, {});
  EXPECT_TRUE(same(at(e, "A65535"), Value::of(65535)));
  EXPECT_EQ(s.circular, 0u);
  EXPECT_EQ(s.computed, 65535u);
}

TEST(Cycles, AreFoundAndNamed) {
  calc::Engine e;
  put(e, "A1", "=B1+1");
  put(e, "B1", "=SUM(A1..A2)");
  put(e, "C1", "=C1+1", Value::of(5));
  put(e, "D1", "=A1*0+1");  // reads the cycle, is not on it
  put(e, "E1", "=2");
  const calc::Summary s = e.run({}, {});
  ASSERT_EQ(s.circular, 2u);
  ASSERT_EQ(s.cycles.size(), 2u);
  std::vector<std::vector<uint32_t>> named;
  for (const calc::Cycle& c : s.cycles) named.push_back(c.cells);
  const std::vector<uint32_t> ab = {calc::cell_key(1, 1), calc::cell_key(1, 2)};
  const std::vector<uint32_t> c1 = {calc::cell_key(1, 3)};
  EXPECT_TRUE((named[0] == ab && named[1] == c1) || (named[0] == c1 && named[1] == ab));
  EXPECT_NE(flags_at(e, "A1") & calc::kFormulaCircular, 0);
  EXPECT_NE(flags_at(e, "B1") & calc::kFormulaCircular, 0);
  EXPECT_NE(flags_at(e, "C1") & calc::kFormulaCircular, 0);
  EXPECT_EQ(flags_at(e, "D1") & calc::kFormulaCircular, 0);
  EXPECT_EQ(flags_at(e, "E1") & calc::kFormulaCircular, 0);
  // One pass from the values the cells had.
  EXPECT_TRUE(same(at(e, "C1"), Value::of(6)));
  EXPECT_TRUE(same(at(e, "D1"), Value::of(1)));
}

TEST(Cycles, IterateAsManyTimesAsTheSettingsSay) {
  for (uint16_t iterations : {0, 1, 3, 50}) {
    calc::Engine e;
    put(e, "A1", "=A1+1");
    put(e, "B1", "=5");
    const calc::Summary s = e.run({calc::Order::kNatural, iterations}, {});
    const double passes = iterations == 0 ? 1 : iterations;
    EXPECT_TRUE(same(at(e, "A1"), Value::of(passes))) << iterations;
    EXPECT_EQ(s.passes, passes);
  }
  // A sheet without a circular reference is computed once.
  calc::Engine e;
  put(e, "A1", "=B1+1");
  put(e, "B1", "=5");
  EXPECT_EQ(e.run({calc::Order::kNatural, 20}, {}).computed, 2u);
  // A converging iteration: x = (x + 2/x) / 2 from 1 reaches the root of 2.
  calc::Engine root;
  put(root, "A1", "=(A1+2/A1)/2", Value::of(1));
  root.run({calc::Order::kNatural, 8}, {});
  EXPECT_TRUE(same(at(root, "A1"), Value::of(std::sqrt(2.0))));
}

TEST(Cycles, ALongRingIsOneCircularReference) {
  calc::Engine e;
  const uint32_t n = 65535;
  for (uint32_t row = 1; row <= n; ++row)
    put(e, "B" + std::to_string(row), "=B" + std::to_string(row == n ? 1 : row + 1) + "+1");
  const calc::Summary s = e.run({}, {});
  ASSERT_EQ(s.circular, 1u);
  EXPECT_EQ(s.cycles[0].size, n);
  EXPECT_EQ(s.cycles[0].cells.size(), calc::kMaxCycleCells);
}

TEST(Code, MalformedUnknownAndMisusedGiveErr) {
  struct CodeCase {
    Bytes code;
    uint8_t flag;
  };
  const CodeCase cases[] = {
      {h_cell(0x81, 1, 1, 0) + kNul, calc::kFormulaMalformed},  // first operand joined
      {h_cell(0x80, 1, 1, 0) + h_cell(0x80, 1, 2, 0) + kNul, calc::kFormulaMalformed},
      {h_cell(0x80, 1, 1, 0) + h_cell(0x8E, 1, 2, 0) + kNul,
       calc::kFormulaMalformed},  // operator 0x0E
      {Bytes{0x90} + kNul, calc::kFormulaMalformed},
      {Bytes{0x90} + text("1-2") + kNul, calc::kFormulaMalformed},
      {Bytes{0x42} + kNul, calc::kFormulaMalformed},
      {Bytes{0xA0, 0x21} + kClose + kNul, calc::kFormulaMalformed},    // empty argument
      {Bytes{0xA0, 0x21, 0x90, '1'} + kNul, calc::kFormulaMalformed},  // not closed
      {Bytes{0xA0, 0x25, 0x90, '1'} + kClose + kNul, calc::kFormulaUnknownFunction},
      {Bytes{0xA0, 0x40} + kNul, calc::kFormulaUnknownFunction},
      {Bytes{0xA0, 0x16, 0x90, '1'} + kClose + kNul, calc::kFormulaArguments},  // MOD(1)
      {Bytes{0xA0, 0x19, 0x90, '1'} + kClose + kNul, calc::kFormulaArguments},  // IF(1)
  };
  for (const CodeCase& c : cases) {
    calc::Engine e;
    e.add_formula(1, 1, c.code.data(), c.code.size(), Value::of(3));
    const calc::Summary s = e.run({}, {});
    EXPECT_TRUE(same(e.value_at(1, 1), Value::err())) << ::testing::PrintToString(c.code);
    EXPECT_EQ(e.formula(0).flags & c.flag, c.flag) << ::testing::PrintToString(c.code);
    EXPECT_EQ(s.malformed + s.unknown + s.arguments, 1u);
  }
}

TEST(Code, TheAccountingImportersFormulas) {
  // Its quantity: the value's text, then division by column E of the row,
  // a negative value with its sign in the text; its dates: DATE of three
  // numbers.
  calc::Engine e;
  e.add_number(4, 5, Value::of(4));
  const Bytes quantity = Bytes{0x90} + text("-6") + h_cell(0x84, 4, 5, 0) + kNul;
  e.add_formula(4, 6, quantity.data(), quantity.size(), Value::of(0));
  const Bytes date = Bytes{0xA0, 0x2E, 0x90} + text("05") + kComma + Bytes{0x90} + text("01") +
                     kComma + Bytes{0x90} + text("15") + kClose + kNul;
  e.add_formula(4, 7, date.data(), date.size(), Value::of(0));
  e.run({}, {});
  EXPECT_TRUE(same(e.value_at(4, 6), Value::of(-1.5)));
  EXPECT_TRUE(same(e.value_at(4, 7), Value::of(1842)));
}

TEST(Code, VolatileFormulasAreMarkedWithWhatReadsThem) {
  calc::Engine e;
  put(e, "A1", "=RAND");
  put(e, "B1", "=A1*2");
  put(e, "C1", "=SUM(B1..B1)");
  put(e, "D1", "=TODAY");
  put(e, "E1", "=5");
  e.run({}, {});
  for (const char* name : {"A1", "B1", "C1", "D1"})
    EXPECT_NE(flags_at(e, name) & calc::kFormulaVolatile, 0) << name;
  EXPECT_EQ(flags_at(e, "E1") & calc::kFormulaVolatile, 0);
}

TEST(Cells, LaterCellsReplaceEarlierOnesAndStoredValuesAreKept) {
  calc::Engine e;
  put(e, "A1", "=99");
  put(e, "A1", "3");
  put(e, "B1", "=A1+1", Value::of(7));
  e.run({}, {});
  ASSERT_EQ(e.formula_count(), 1u);
  EXPECT_TRUE(same(e.formula(0).stored, Value::of(7)));
  EXPECT_TRUE(same(e.formula(0).computed, Value::of(4)));
}

TEST(Cells, ADenseAndASparseSheetGiveTheSameValues) {
  // A cell far away makes the sheet too sparse for a grid of its bounding
  // box: cells are then found by their rows. Two formulas read the same
  // range free of formulas, one a range of formulas.
  for (const bool sparse : {false, true}) {
    calc::Engine e;
    put(e, "A1", "1");
    put(e, "A2", "2");
    put(e, "A3", "3");
    put(e, "B1", "=SUM(A1..A5)");
    put(e, "B2", "=VLOOKUP(2,A1..A3,0)");
    put(e, "C1", "=SUM(A1..A3)+D9");
    put(e, "C2", "=SUM(A1..A3)*2");
    put(e, "C3", "=SUM(B1..B2)");
    if (sparse) put(e, "IV65535", "=C3+1");
    const calc::Summary s = e.run({}, {});
    EXPECT_EQ(s.circular, 0u) << sparse;
    EXPECT_TRUE(same(at(e, "B1"), Value::of(6))) << sparse;
    EXPECT_TRUE(same(at(e, "B2"), Value::of(2))) << sparse;
    EXPECT_TRUE(same(at(e, "C1"), Value::of(6))) << sparse;
    EXPECT_TRUE(same(at(e, "C2"), Value::of(12))) << sparse;
    EXPECT_TRUE(same(at(e, "C3"), Value::of(8))) << sparse;
    EXPECT_TRUE(same(at(e, "D9"), Value::of(0))) << sparse;
    if (sparse) {
      EXPECT_TRUE(same(at(e, "IV65535"), Value::of(9)));
    }
  }
}

TEST(Values, ErrorValuesInACellsEightBytes) {
  EXPECT_EQ(calc::value_of_bits(calc::kErrBits).kind, calc::ValueKind::kErr);
  EXPECT_EQ(calc::value_of_bits(calc::kNaBits).kind, calc::ValueKind::kNa);
  EXPECT_EQ(calc::value_of_bits(0x7FF8000000000000ull).kind, calc::ValueKind::kErr);
  EXPECT_EQ(calc::value_of_bits(0x7FF0000000000000ull).kind, calc::ValueKind::kErr);
  EXPECT_EQ(calc::value_of_bits(0xFFF0000000000000ull).kind, calc::ValueKind::kErr);
  EXPECT_EQ(calc::bits_of_value(Value::na()), calc::kNaBits);
  EXPECT_EQ(calc::bits_of_value(Value::err()), calc::kErrBits);
  EXPECT_EQ(calc::value_of_double(-0.5).number, -0.5);
  // A number cell holding an error value passes it on.
  calc::Engine e;
  e.add_number(1, 1, calc::value_of_bits(calc::kNaBits));
  put(e, "B1", "=A1+1");
  put(e, "C1", "=ISNA(A1)");
  e.run({}, {});
  EXPECT_EQ(e.value_at(1, 2).kind, calc::ValueKind::kNa);
  EXPECT_TRUE(same(e.value_at(1, 3), Value::of(1)));
}

}  // namespace
