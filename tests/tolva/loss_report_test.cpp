// The loss report's comparison of a saved sheet with the file read back, for
// the kinds that no add-in of today produces end to end, and the report's
// lines.
#include "tolva/loss_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "korcelt/face.h"
#include "kordave/face.h"

namespace {

using host::Cell;
using tolva::Loss;
using tolva::LossReport;

Cell label(uint16_t row, uint8_t column, const std::string& text) {
  Cell c;
  c.row = row;
  c.column = column;
  c.kind = 7;
  c.record.assign(6, 0);
  c.record.insert(c.record.end(), text.begin(), text.end());
  c.record.insert(c.record.end(), {0, 0, 0});
  return c;
}

Cell number(uint16_t row, uint8_t column, const std::string& text) {
  Cell c = label(row, column, "");
  c.kind = 0x80;
  c.record.assign(8, 0);
  c.record.insert(c.record.end(), text.begin(), text.end());
  c.record.insert(c.record.end(), {0, 0, 0});
  return c;
}

// A number held as its eight bytes.
Cell binary(uint16_t row, uint8_t column, double value) {
  Cell c = label(row, column, "");
  c.kind = 0xC0;
  c.record.assign(8, 0);
  c.record.resize(16);
  std::memcpy(c.record.data() + 8, &value, 8);
  c.record.insert(c.record.end(), {0, 0});
  return c;
}

// A formula cell with the host code `code` (without its NUL).
Cell formula(uint16_t row, uint8_t column, double value,
             const std::vector<uint8_t>& code = {0x80, 1, 0, 1, 0}) {
  Cell c = label(row, column, "");
  c.kind = 0x81;
  c.record.assign(16, 0);
  std::memcpy(c.record.data() + 8, &value, 8);
  c.record.insert(c.record.end(), code.begin(), code.end());
  c.record.insert(c.record.end(), {0, 0, 0});
  return c;
}

std::vector<uint8_t> hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::vector<std::string> compare(const std::vector<Cell>& before, const std::vector<Cell>& after,
                                 const std::string& ext = ".CDF") {
  LossReport report;
  tolva::compare_saved(before, after, ext, &report);
  return report.lines();
}

TEST(LossReport, EachDifferenceHasItsKind) {
  const struct {
    const char* what;
    std::vector<Cell> before, after;
    std::string line;
  } cases[] = {
      {"a cell not read back", {label(1, 1, "x")}, {}, "1 cell not saved: A1"},
      {"another number",
       {number(2, 3, "1.5E+3")},
       {number(2, 3, "0")},
       "1 number saved as another value: C2 (1.5E+3 to 0)"},
      {"fewer digits than the sheet holds",
       {number(1, 1, "0.30000000000000004")},
       {number(1, 1, "0.3")},
       "1 value saved with fewer digits than the sheet holds: A1 (0.30000000000000004 to 0.3)"},
      {"a binary number in 14 digits, the last one cut",
       {binary(1, 1, 123456789012345.0)},
       {number(1, 1, "1.2345678901234E+14")},
       "1 value saved with fewer digits than the sheet holds: A1 (123456789012345 to "
       "1.2345678901234E+14)"},
      {"a binary number kept", {binary(1, 1, 0.1 + 0.2)}, {binary(1, 1, 0.1 + 0.2)}, ""},
      {"off by more than its last digit",
       {binary(1, 1, 0.5)},
       {number(1, 1, "0.3")},
       "1 number saved as another value: A1 (0.5 to 0.3)"},
      {"a label changed",
       {label(1, 2, "a\tb")},
       {label(1, 2, "ab")},
       "1 cell read back changed: B1"},
      {"a label cut",
       {label(1, 1, std::string(300, 'x'))},
       {label(1, 1, std::string(240, 'x'))},
       "1 label cut to the format's length: A1 (300 to 240 characters)"},
      {"trailing blanks are no loss", {label(1, 1, "AB")}, {label(1, 1, "AB   ")}, ""},
      {"stars of a number",
       {number(1, 1, "123")},
       {number(1, 1, "***")},
       "1 number too wide for its field, saved as stars: A1"},
      {"a formula as its value",
       {formula(1, 1, 2)},
       {number(1, 1, "2")},
       "1 formula saved as its value: A1"},
      {"a formula kept", {formula(1, 1, 2)}, {formula(1, 1, 2)}, ""},
      {"a number as the text the sheet shows",
       {number(1, 1, "1")},
       {label(1, 1, "ERR")},
       "1 number saved as text: A1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines = compare(c.before, c.after);
    if (c.line.empty()) {
      EXPECT_TRUE(lines.empty()) << lines[0];
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], c.line);
    }
  }
}

// A formula saved as its value rounded to a field's decimals: both said,
// the second with the value the sheet holds and the one written.
TEST(LossReport, FormulaValueWithFewerDigits) {
  const std::vector<std::string> lines =
      compare({formula(2, 1, 0.043406878805424154), formula(3, 1, 2)},
              {number(2, 1, "0.04"), number(3, 1, "2.00")}, ".DBF");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "2 formulas saved as their values: A2, A3",
                       "1 value saved with fewer digits than the sheet holds: A2 "
                       "(0.043406878805424154 to 0.04)",
                   }));
}

TEST(LossReport, CannotConvertSaysWhyWhereKnown) {
  // INDEX(A2..B3,1,1); a function the format lacks (0x25) called on A1; the
  // number 1 added sixty times, whose worksheet code would not fit.
  const std::vector<uint8_t> index = hex("a03302000100030002002c90312c903129");
  const std::vector<uint8_t> unknown = hex("a025800100010029");
  std::vector<uint8_t> long_sum = {0x90, '1'};
  for (int i = 0; i < 59; ++i) long_sum.insert(long_sum.end(), {0x91, '1'});
  const std::vector<Cell> before = {formula(1, 1, 3, index), formula(1, 2, 3, unknown),
                                    formula(1, 3, 60, long_sum)};
  const std::vector<Cell> after = {label(1, 1, "CANNOT CONVERT"), label(1, 2, "CANNOT CONVERT"),
                                   label(1, 3, "CANNOT CONVERT")};
  EXPECT_EQ(compare(before, after, ".WKS"),
            std::vector<std::string>{"3 formulas saved as \"CANNOT CONVERT\": A1 (INDEX: no "
                                     "counterpart in a .WKS file), B1 (function 0x25: no "
                                     "counterpart), C1 (too long for the format)"});
  EXPECT_EQ(compare({before[1]}, {after[1]}, ".WK1"),
            std::vector<std::string>{
                "1 formula saved as \"CANNOT CONVERT\": B1 (function 0x25: no counterpart)"});
}

TEST(LossReport, CountsAllAndShowsTheFirstFive) {
  std::vector<Cell> before;
  for (uint16_t row = 1; row <= 7; ++row) before.push_back(label(row, 1, "x"));
  EXPECT_EQ(compare(before, {}),
            std::vector<std::string>{"7 cells not saved: A1, A2, A3, A4, A5, ..."});
  LossReport report;
  report.add(korcelt::kFieldsDropped, "row 1 (256 fields)", 2);
  report.add(kordave::kDeletedRecords, "row 3");
  EXPECT_EQ(report.lines(),
            (std::vector<std::string>{"2 fields beyond column 254 (IT) dropped: row 1 (256 fields)",
                                      "1 deleted record loaded as an empty row: row 3"}));
}

// `c` as the sheet holds it: its length word, row, column and kind at the
// head of its record.
std::vector<uint8_t> stored_record(const Cell& c) {
  std::vector<uint8_t> r = c.record;
  r[0] = static_cast<uint8_t>(r.size());
  r[1] = static_cast<uint8_t>(r.size() >> 8);
  r[2] = static_cast<uint8_t>(c.row);
  r[3] = static_cast<uint8_t>(c.row >> 8);
  r[4] = c.column;
  r[5] = c.kind;
  return r;
}

uint32_t key(const Cell& c) {
  return (static_cast<uint32_t>(c.row) << 8) | c.column;
}

host::CellStore store_of(const std::vector<Cell>& cells) {
  host::CellStore store;
  for (const Cell& c : cells) {
    const std::vector<uint8_t> r = stored_record(c);
    EXPECT_TRUE(store.put(key(c), r.data(), static_cast<uint16_t>(r.size()), UINT64_MAX));
  }
  return store;
}

// The report of the comparison made as `after` is loaded, cell by cell in
// its order; {"does not stand"} when it gives up.
std::vector<std::string> compare_streaming(const std::vector<Cell>& before,
                                           const std::vector<Cell>& after, const std::string& ext) {
  const host::CellStore saved = store_of(before);
  tolva::SavedComparison comparison(saved, ext);
  for (const Cell& c : after) comparison.take(key(c), stored_record(c));
  if (!comparison.stands()) return {"does not stand"};
  LossReport report;
  comparison.finish(&report);
  return report.lines();
}

std::vector<std::string> compare_stores(const std::vector<Cell>& before,
                                        const std::vector<Cell>& after, const std::string& ext) {
  LossReport report;
  tolva::compare_saved(store_of(before), store_of(after), ext, &report);
  return report.lines();
}

// Both ways of comparing a sheet's store with the file read back report
// what the comparison of the cells reports, line for line.
TEST(LossReport, StoresAndTheLoadBackReportAsTheCells) {
  std::vector<Cell> many_before, many_after;
  for (uint16_t row = 1; row <= 9; ++row) {
    many_before.push_back(label(row, 1, std::string(300, 'x')));
    many_before.push_back(number(row, 2, "12345"));
    many_before.push_back(label(row, 3, "kept"));
    if (row % 3) many_after.push_back(label(row, 1, std::string(240, 'x')));
    many_after.push_back(number(row, 2, "*****"));
    many_after.push_back(label(row, 3, "kept"));
  }
  const struct {
    const char* what;
    std::vector<Cell> before, after;
    const char* ext;
  } cases[] = {
      {"nothing lost",
       {label(1, 1, "a"), number(1, 2, "1")},
       {label(1, 1, "a"), number(1, 2, "1")},
       ".CDF"},
      {"the first, a middle and the last cell not read back",
       {label(1, 1, "a"), label(1, 2, "b"), label(2, 1, "c"), label(3, 5, "d")},
       {label(1, 2, "b")},
       ".CDF"},
      {"a cell read back that was not saved",
       {label(2, 1, "a")},
       {label(1, 1, "extra"), label(2, 1, "a"), label(3, 1, "extra")},
       ".CDF"},
      {"empty labels and formulas as values",
       {label(1, 1, ""), formula(1, 2, 2), formula(2, 2, 4)},
       {number(1, 2, "2"), number(2, 2, "4")},
       ".DBF"},
      {"every kind more than five times", many_before, many_after, ".WK1"},
      {"rows beyond release 2",
       {label(8192, 1, "a"), label(8193, 1, "b"), label(9000, 2, "c")},
       {label(8192, 1, "a"), label(8193, 1, "b"), label(9000, 2, "c")},
       ".WK1"},
      {"nothing read back", {label(1, 1, "a"), formula(2, 2, 1)}, {}, ".WKS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> want = compare(c.before, c.after, c.ext);
    EXPECT_EQ(compare_stores(c.before, c.after, c.ext), want);
    EXPECT_EQ(compare_streaming(c.before, c.after, c.ext), want);
  }
  EXPECT_FALSE(compare(many_before, many_after, ".WK1").empty());
}

// A load that does not store in key order, each place once, leaves the
// comparison of the two stores to be made instead.
TEST(LossReport, TheLoadBackComparisonGivesUpOutOfOrder) {
  const std::vector<Cell> before = {label(1, 1, "a"), label(1, 2, "b")};
  EXPECT_EQ(compare_streaming(before, {label(1, 2, "b"), label(1, 1, "a")}, ".CDF"),
            std::vector<std::string>{"does not stand"});
  EXPECT_EQ(compare_streaming(before, {label(1, 1, "a"), label(1, 1, "a")}, ".CDF"),
            std::vector<std::string>{"does not stand"});
  const host::CellStore saved = store_of(before);
  tolva::SavedComparison comparison(saved, ".CDF");
  comparison.take(key(before[0]), stored_record(before[0]));
  comparison.spoil();
  EXPECT_FALSE(comparison.stands());
}

TEST(LossReport, AReportAddedToAnotherIsTheirAddsInTurn) {
  LossReport first, second, all;
  for (int i = 1; i <= 4; ++i) {
    first.add(Loss::kCellsDropped, "A" + std::to_string(i));
    all.add(Loss::kCellsDropped, "A" + std::to_string(i));
  }
  for (int i = 1; i <= 3; ++i) {
    second.add(Loss::kCellsDropped, "B" + std::to_string(i));
    all.add(Loss::kCellsDropped, "B" + std::to_string(i));
  }
  second.add(korcelt::kFieldsDropped, "row 1 (261 fields)", 7);
  all.add(korcelt::kFieldsDropped, "row 1 (261 fields)", 7);
  first.add(second);
  EXPECT_EQ(first.lines(), all.lines());
  EXPECT_EQ(first.lines(),
            (std::vector<std::string>{"7 fields beyond column 254 (IT) dropped: row 1 (261 fields)",
                                      "7 cells not saved: A1, A2, A3, A4, B1, ..."}));
}

}  // namespace
