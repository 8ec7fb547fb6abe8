// Recalculation through tolva end to end: check of real worksheets and of a
// sheet whose stored values are stale, --recalc, the formulas computed by
// default, the options that fix TODAY and RAND, and the notes on standard
// error.
#include <gtest/gtest.h>

#include <string>

#include "addin/support.h"

namespace {

using testing_support::run;
using testing_support::TempDir;

const std::string kBin = SUITE_BIN_DIR;
const std::string kSource = SUITE_SOURCE_DIR;

std::string formula_line(const char* cell, int row, int col, const char* formula,
                         const char* value = nullptr) {
  std::string s = std::string("{\"cell\":\"") + cell + "\",\"row\":" + std::to_string(row) +
                  ",\"col\":" + std::to_string(col) + ",\"kind\":129";
  if (value) s += std::string(",\"value\":") + value;
  return s + ",\"formula\":\"" + formula + "\"}\n";
}

std::string number_line(const char* cell, int row, int col, const char* number) {
  return std::string("{\"cell\":\"") + cell + "\",\"row\":" + std::to_string(row) +
         ",\"col\":" + std::to_string(col) + ",\"kind\":128,\"number\":\"" + number + "\"}\n";
}

TEST(TolvaCheck, RealWorksheetsAgreeWithTheirStoredValues) {
  // Worksheets written by other programs: every formula recalculates to the
  // value the file carries.
  for (const char* name : {"write_L1.wks", "write_L2.wk1", "CRLFR9.WK1", "crlfq9.wk1", "crlfq9.wks",
                           "notfinite.wk1", "notfinite.wks"}) {
    TempDir dir;
    const auto r =
        run(dir.path(), kBin + "/tolva check " + kSource + "/tests/korshen/data/" + name);
    EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
    EXPECT_NE(r.out.find("all agree with their stored values"), std::string::npos) << r.out;
  }
}

TEST(TolvaCheck, AFormulaThatReadsItselfIsNamed) {
  // B3 is B3 with its stored value 8: it agrees, and is a circular reference.
  TempDir dir;
  const auto r =
      run(dir.path(), kBin + "/tolva check " + kSource + "/tests/korshen/data/cannot.wk1");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("circular reference: B3 (1 cell)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 formula, all agree with their stored values, 1 circular"),
            std::string::npos)
      << r.out;
}

TEST(TolvaCheck, ListsStaleValuesCyclesAndWhatCannotBeComputed) {
  TempDir dir;
  testing_support::write_file(
      dir.file("stale.jsonl"),
      number_line("A1", 1, 1, "4") + formula_line("B1", 1, 2, "A1*2", "8.0") +
          formula_line("C1", 1, 3, "SUM(A1..B1)+1", "9.0") +  // stale: 13
          formula_line("D1", 1, 4, "E1+1", "0.0") + formula_line("E1", 1, 5, "D1", "0.0") +
          formula_line("F1", 1, 6, "FN25(A1)", "1.0") +
          formula_line("G1", 1, 7, "RAND*0+3", "2.0") +  // volatile: listed, not counted
          formula_line("H1", 1, 8, "1/0", "\"NaN\",\"bits\":\"FFF8000000000000\""));
  const auto r = run(dir.path(), kBin + "/tolva check stale.jsonl");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "C1: SUM(A1..B1)+1: stored 9, computed 13\n"
            "D1: E1+1: stored 0, computed 1 (on a circular reference)\n"
            "E1: D1: stored 0, computed 1 (on a circular reference)\n"
            "F1: FN25(A1): stored 1, computed ERR (a function the sheet does not have)\n"
            "G1: RAND*0+3: stored 2, computed 3 (RAND or TODAY: not counted)\n"
            "circular reference: D1 E1 (2 cells)\n"
            "stale.jsonl: 7 formulas, 4 differ, 1 with RAND or TODAY, 1 circular\n");
  // The same sheet with its values right.
  testing_support::write_file(dir.file("right.jsonl"),
                              number_line("A1", 1, 1, "4") +
                                  formula_line("B1", 1, 2, "A1*2", "8.0") +
                                  formula_line("C1", 1, 3, "RAND*0+3", "1.0"));
  const auto ok = run(dir.path(), kBin + "/tolva check right.jsonl");
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_EQ(ok.out,
            "C1: RAND*0+3: stored 1, computed 3 (RAND or TODAY: not counted)\n"
            "right.jsonl: 2 formulas, all agree with their stored values, 1 with RAND or TODAY\n");
  EXPECT_EQ(run(dir.path(), kBin + "/tolva check").status, 2);
  EXPECT_EQ(run(dir.path(), kBin + "/tolva check missing.wk1").status, 1);
}

TEST(TolvaRecalc, KeepsStoredValuesUnlessAskedAndComputesTheMissingOnes) {
  TempDir dir;
  testing_support::write_file(dir.file("s.jsonl"),
                              number_line("A1", 1, 1, "4") +
                                  formula_line("B1", 1, 2, "A1*2", "5.0") +  // stale
                                  formula_line("C1", 1, 3, "A1+1"));         // no value
  const std::string err = dir.file("err");
  auto r = run(dir.path(), kBin + "/tolva dump --csv s.jsonl", err);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "4,5,5\n");
  EXPECT_EQ(testing_support::read_file(err),
            "tolva: note: s.jsonl: 1 formula value computed by tolva (given without a value)\n");
  r = run(dir.path(), kBin + "/tolva dump --csv --recalc s.jsonl", err);
  EXPECT_EQ(r.out, "4,8,5\n");
  EXPECT_EQ(testing_support::read_file(err),
            "tolva: note: s.jsonl: 2 formula values computed by tolva (--recalc; 1 differ from "
            "the file's)\n");
  r = run(dir.path(), kBin + "/tolva dump --csv --no-recalc s.jsonl", err);
  EXPECT_EQ(r.out, "4,5,0\n");
  EXPECT_EQ(testing_support::read_file(err), "");
  // A converted file carries the computed values.
  r = run(dir.path(),
          kBin + "/tolva convert -q --recalc s.jsonl s.wk1 && " + kBin + "/tolva dump --csv s.wk1");
  EXPECT_EQ(r.out, "4,8,5\n");
  EXPECT_EQ(run(dir.path(), kBin + "/tolva dump --recalc --no-recalc s.jsonl").status, 2);
}

TEST(TolvaRecalc, TodayAndRandAreFixedByOptions) {
  TempDir dir;
  testing_support::write_file(dir.file("t.jsonl"),
                              formula_line("A1", 1, 1, "TODAY") + formula_line("B1", 1, 2, "RAND"));
  auto r = run(dir.path(), kBin + "/tolva dump --csv --today 1905-01-15 --seed 9 t.jsonl");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 5), "1842,");
  EXPECT_EQ(run(dir.path(), kBin + "/tolva dump --csv --today 1905-01-15 --seed 9 t.jsonl").out,
            r.out);
  EXPECT_NE(run(dir.path(), kBin + "/tolva dump --csv --today 1905-01-15 --seed 10 t.jsonl").out,
            r.out);
  EXPECT_EQ(run(dir.path(), kBin + "/tolva dump --today 2005-02-30 t.jsonl").status, 2);
  EXPECT_EQ(run(dir.path(), kBin + "/tolva dump --seed -1 t.jsonl").status, 2);
}

}  // namespace
