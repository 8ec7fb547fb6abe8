// Damaged files recovered, never silently: a worksheet cut inside a record
// or before its end-of-file record, and a table whose header counts more
// records than the file holds, are refused naming --salvage; with it their
// whole records load and the report says where reading stopped (an error
// under --strict). The records walk stays inside every cut of the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "addin/support.h"
#include "tolva/worksheet_salvage.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kTolva = std::string(SUITE_BIN_DIR) + "/tolva";
const std::string kData = std::string(SUITE_SOURCE_DIR) + "/tests/";

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome tolva(const TempDir& dir, const std::string& args) {
  const std::string command = "cd '" + dir.path() + "' && '" + kTolva + "' " + args + " >'" +
                              dir.file(".stdout") + "' 2>'" + dir.file(".stderr") + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(dir.file(".stdout")),
          read_file(dir.file(".stderr"))};
}

TEST(WorksheetSalvage, EveryCutStopsAtTheLastWholeRecord) {
  const std::string sheet = read_file(kData + "korshen/data/write_L2.wk1");
  ASSERT_GT(sheet.size(), 100u);
  tolva::WorksheetCut whole;
  ASSERT_TRUE(tolva::find_worksheet_cut(sheet, &whole));
  EXPECT_FALSE(whole.cut);
  for (size_t n = 0; n < sheet.size(); ++n) {
    const std::string cut = sheet.substr(0, n);
    tolva::WorksheetCut found;
    if (!tolva::find_worksheet_cut(cut, &found)) {
      EXPECT_LT(n, 4u) << n;  // shorter than the beginning-of-file record's head
      continue;
    }
    ASSERT_TRUE(found.cut) << n;
    EXPECT_LE(found.stopped_at, n) << n;
    if (found.whole_records == 0) continue;  // cut in its first record: nothing to load
    const std::string salvaged = tolva::salvaged_worksheet(cut, found);
    tolva::WorksheetCut again;
    ASSERT_TRUE(tolva::find_worksheet_cut(salvaged, &again)) << n;
    EXPECT_FALSE(again.cut) << n;
    EXPECT_EQ(again.whole_records, found.whole_records + 1) << n;
  }
}

TEST(Salvage, DamagedFilesAreRefusedOrLoadWhatComesBeforeTheDamage) {
  const std::string sheet = read_file(kData + "korshen/data/write_L2.wk1");
  const std::string table = read_file(kData + "kordave/data/write.dbf");
  TempDir dir;
  write_file(dir.file("cut.wk1"), sheet.substr(0, sheet.size() - 10));
  write_file(dir.file("noend.wk1"), sheet.substr(0, sheet.size() - 4));
  write_file(dir.file("cut.dbf"), table.substr(0, 200));

  Outcome run = tolva(dir, "convert cut.wk1 x.csv");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tolva: cut.wk1: a Lotus 1-2-3 release 2 worksheet (version 0x0406): it is cut short "
            "inside the record at offset 581 (type 0x000F) (--salvage loads the records before "
            "it)\n");
  run = tolva(dir, "convert --salvage cut.wk1 x.csv");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "tolva: warning: cut.wk1: 1 worksheet cut short (--salvage): what follows the last "
            "whole record is lost: reading stopped at offset 581\n"
            "tolva: warning: x.csv: 2 formulas saved as their values: A2, B2\n");
  EXPECT_EQ(read_file(dir.file("x.csv")),
            "1,2,3,\n1,0,,sheetjs\nfoo,bar,41689,0.30000000000000004\nbaz,,,\n");
  // Cut before its end-of-file record: every record is there.
  run = tolva(dir, "convert -q --salvage noend.wk1 y.csv");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file(dir.file("y.csv")),
            "1,2,3,\n1,0,,sheetjs\nfoo,bar,41689,0.30000000000000004\nbaz,,qux,\n");
  EXPECT_EQ(tolva(dir, "convert -q --salvage --strict noend.wk1 y.csv").status, 1);
  write_file(dir.file("first.wk1"), sheet.substr(0, 5));
  run = tolva(dir, "convert --salvage first.wk1 y.csv");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tolva: first.wk1: it is cut short inside the record at offset 0 (type 0x0000), the "
            "first\n");

  run = tolva(dir, "convert --salvage --strict cut.dbf z.csv");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tolva: cut.dbf: 2 records missing, the file being cut short (--salvage): reading "
            "stopped at offset 194\n");
  EXPECT_EQ(read_file(dir.file("z.csv")), "N1,N2,N3,N4\nTRUE    ,FALSE   ,        ,sheetjs \n");
}

}  // namespace
