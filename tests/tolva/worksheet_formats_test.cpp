// The worksheet's own formats the sheet has no code for, kept beside the
// sheet: read from the file, shown by tolva show as the worksheet showed
// them, reported where a save cannot keep them. The fixture own_formats.wk1
// holds a month/day/year and a month/day date, the four times, a hidden
// number and a hidden label, a formula in the text format, a date formula,
// a general number, a fixed number the sheet has a code for, a label with a
// date format (which means nothing for a label), and a dated cell replaced
// by a later one at the same place.
#include "tolva/worksheet_formats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "addin/support.h"

namespace {

using testing_support::read_file;
using testing_support::run;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kTolva = std::string(SUITE_BIN_DIR) + "/tolva";
const std::string kFixture = std::string(SUITE_SOURCE_DIR) + "/tests/tolva/data/own_formats.wk1";

uint32_t key(uint16_t row, uint8_t column) {
  return host::cell_key(row, column);
}

TEST(WorksheetFormats, KeptByTheCellsTheLoadMakes) {
  const host::CellFormats want = {
      {key(1, 1), 0xF9}, {key(1, 2), 0xFA}, {key(1, 3), 0xF7}, {key(1, 4), 0xF8},
      {key(1, 5), 0xFB}, {key(1, 6), 0xFC}, {key(2, 1), 0xF6}, {key(2, 2), 0xF6},
      {key(2, 3), 0xF5}, {key(2, 4), 0xF9}, {key(2, 5), 0xF1},
  };
  EXPECT_EQ(tolva::read_worksheet_formats(kFixture), want);
  // No worksheet, or none at all: nothing kept.
  TempDir dir;
  write_file(dir.file("x.wk1"), "A,B\r\n");
  EXPECT_TRUE(tolva::read_worksheet_formats(dir.file("x.wk1")).empty());
  EXPECT_TRUE(tolva::read_worksheet_formats(dir.file("none.wk1")).empty());
  // A file cut inside a record keeps what came before it.
  const std::string whole = read_file(kFixture);
  write_file(dir.file("cut.wk1"), whole.substr(0, whole.size() / 2));
  const host::CellFormats cut = tolva::read_worksheet_formats(dir.file("cut.wk1"));
  EXPECT_FALSE(cut.empty());
  EXPECT_LT(cut.size(), want.size());
}

TEST(WorksheetFormats, ShowShowsThemAsTheWorksheetDid) {
  TempDir dir;
  const auto r = run(dir.path(), "'" + kTolva + "' show '" + kFixture + "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "        A        B         C           D           E           F\n"
            "  1 07/03/96    07/03 01:30:00 PM    01:30 PM    13:30:00       13:30\n"
            "  2                   1+2            07/03/96         1.5        1.50\n"
            "  3 label           2\n");
}

TEST(WorksheetFormats, AWorksheetSaveReportsThemAndCsvHoldsTheValues) {
  TempDir dir;
  for (const char* ext : {"wk1", "wks"}) {
    const std::string out = std::string("out.") + ext;
    const auto r =
        run(dir.path(), "'" + kTolva + "' convert '" + kFixture + "' " + out, dir.file("err"));
    EXPECT_EQ(r.status, 0) << ext;
    EXPECT_EQ(read_file(dir.file("err")),
              "tolva: warning: " + out +
                  ": 11 cell formats of the worksheet with no counterpart in the sheet, not "
                  "saved: A1 (month/day/year date), B1 (month/day date), C1 "
                  "(hour:minute:second AM/PM time), D1 (hour:minute AM/PM time), E1 "
                  "(hour:minute:second time), ...\n")
        << ext;
    const auto strict =
        run(dir.path(), "'" + kTolva + "' convert --strict -q '" + kFixture + "' " + out);
    EXPECT_EQ(strict.status, 1) << ext;
  }
  // The worksheet save itself writes the sheet's formats, as before.
  const auto dump = run(dir.path(), "'" + kTolva + "' dump out.wk1");
  EXPECT_NE(dump.out.find("{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":128,\"dec\":15,"
                          "\"fmt\":255,\"number\":\"35249\"}"),
            std::string::npos);
  // CSV holds values, not formats: nothing is lost there.
  const auto csv = run(dir.path(), "'" + kTolva + "' convert -q '" + kFixture + "' out.csv");
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(read_file(dir.file("out.csv")),
            "35249,35249,0.5625,0.5625,0.5625,0.5625\n42,secret,3,35249,1.5,1.5\nlabel,2,,,,\n");
}

// dump writes each kept format as "own_fmt", import takes it back (dump,
// import and dump again give the same text, and show the same grid), and a
// session's own load keeps them as convert does.
TEST(WorksheetFormats, DumpAndImportCarryThemAndASessionsLoadKeepsThem) {
  TempDir dir;
  std::filesystem::copy_file(kFixture, dir.file("own.wk1"));
  const auto dump = run(dir.path(), "'" + kTolva + "' dump own.wk1 > a.jsonl");
  ASSERT_EQ(dump.status, 0);
  const std::string a = read_file(dir.file("a.jsonl"));
  for (const char* line : {
           "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":128,\"dec\":15,\"fmt\":255,"
           "\"own_fmt\":249,\"number\":\"35249\"}\n",
           "{\"cell\":\"B2\",\"row\":2,\"col\":2,\"kind\":0,\"label\":\"secret\","
           "\"own_fmt\":246}\n",
           // The sheet's own format wins: nothing kept is in effect.
           "{\"cell\":\"F2\",\"row\":2,\"col\":6,\"kind\":128,\"dec\":2,\"fmt\":0,"
           "\"number\":\"1.5\"}\n",
       }) {
    EXPECT_NE(a.find(line), std::string::npos) << line << a;
  }
  // dump, import, dump; and the grid of the import as the worksheet's.
  const auto again = run(dir.path(), "'" + kTolva + "' convert -q a.jsonl b.jsonl");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(read_file(dir.file("b.jsonl")), a);
  EXPECT_EQ(run(dir.path(), "'" + kTolva + "' show a.jsonl").out,
            run(dir.path(), "'" + kTolva + "' show own.wk1").out);
  // A session's load and import keep them as well.
  const auto session =
      run(dir.path(), "'" + kTolva + "' -c TOLVACALC -c KORSHEN -c 'load OWN.WK1' -c dump" +
                          " -c new -c 'import a.jsonl' -c dump");
  EXPECT_EQ(session.status, 0);
  const size_t first = session.out.find(a);
  ASSERT_NE(first, std::string::npos) << session.out;
  EXPECT_NE(session.out.find(a, first + a.size()), std::string::npos) << session.out;
}

// An import over a cell takes away what was beside the cell it replaces;
// what cannot be beside a cell is refused.
TEST(WorksheetFormats, AnImportReplacesWhatWasBesideACell) {
  TempDir dir;
  write_file(dir.file("over.jsonl"),
             "{\"row\":1,\"col\":1,\"kind\":128,\"dec\":15,\"fmt\":255,\"number\":\"7\"}\n");
  const auto r = run(dir.path(), "'" + kTolva + "' -c TOLVACALC -c KORSHEN -c 'load " + kFixture +
                                     "' -c 'import over.jsonl' -c dump");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":128,\"dec\":15,"
                       "\"fmt\":255,\"number\":\"7\"}\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"own_fmt\":250"), std::string::npos) << r.out;
  const struct {
    const char* line;
    const char* error;
  } refused[] = {
      {"{\"row\":1,\"col\":1,\"kind\":128,\"number\":\"1\",\"own_fmt\":256}",
       "import: line 1: bad own_fmt\n"},
      {"{\"row\":1,\"col\":1,\"kind\":128,\"number\":\"1\",\"memo\":\"x\"}",
       "import: line 1: a memo is the text of a label\n"},
      {"{\"row\":1,\"col\":1,\"kind\":0,\"label\":\"x\",\"memo\":1}",
       "import: line 1: a memo is the text of a label\n"},
  };
  for (const auto& c : refused) {
    write_file(dir.file("bad.jsonl"), std::string(c.line) + "\n");
    const auto bad = run(dir.path(), "'" + kTolva + "' -c TOLVACALC -c 'import bad.jsonl'");
    EXPECT_EQ(bad.status, 1) << c.line;
    EXPECT_NE(bad.out.find(c.error), std::string::npos) << bad.out;
  }
}

}  // namespace
