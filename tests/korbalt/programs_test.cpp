// The add-in end to end through the tolva front end: dump of an imported
// file, and an inventory converted to a worksheet that libwps reads back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fixture_files.h"
#include "korbalt/layouts.h"

namespace korbalt {
namespace {

using fixture::slurp;
using fixture::spit;

const std::string kBin = SUITE_BIN_DIR;

struct Outcome {
  int rc;
  std::string out, err;
};

class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir_template[] = "/tmp/korbaltXXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
  }
  void TearDown() override { EXPECT_EQ(std::system(("rm -rf " + dir_).c_str()), 0); }

  Outcome run(const std::string& command) {
    const std::string line = "cd " + dir_ + " && { " + command + "\n} >.out 2>.err </dev/null";
    const int status = std::system(line.c_str());
    return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir_ + "/.out"),
                   slurp(dir_ + "/.err")};
  }

  void write(int index, const fixture::Files& files) {
    std::string key = kNames[index];
    key.replace(key.size() - 3, 3, "KEY");
    spit(dir_ + "/" + kNames[index], files.data);
    spit(dir_ + "/" + key, files.keys);
  }

  std::string dir_;
};

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ProgramsTest, DumpShowsTheTitledTable) {
  const fixture::Files files = fixture::make_files(1, fixture::standard_entries());
  write(1, files);
  // As the importer stored the cells: its formulas' value is 0.
  const Outcome d = run(kBin + "/tolva dump --no-recalc QRX-F01.DAT");
  EXPECT_EQ(d.rc, 0) << d.err;
  const size_t cells = fixture::heading_cells(1).size() + files.cells.size();
  EXPECT_EQ(count_of(d.out, "\n"), static_cast<int>(cells + 1));  // and the settings
  const char* lines[] = {
      "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":0,\"label\":\"CUSTOMERS FILE\"}\n",
      "{\"cell\":\"A3\",\"row\":3,\"col\":1,\"kind\":0,\"label\":\"Cust. Id.\"}\n",
      "{\"cell\":\"A4\",\"row\":4,\"col\":1,\"kind\":0,\"label\":\"A-100\"}\n",
      "{\"cell\":\"S4\",\"row\":4,\"col\":19,\"kind\":7,\"label\":\" \"}\n",
      "{\"cell\":\"T5\",\"row\":5,\"col\":20,\"kind\":129,\"dec\":0,\"fmt\":5,\"value\":0.0,"
      "\"code\":\"a02e9030352c9030312c90313529\",\"formula\":\"DATE(05,01,15)\"}\n",
      "{\"cell\":\"N4\",\"row\":4,\"col\":14,\"kind\":128,\"dec\":0,\"fmt\":64,\"number\":\"-1\"}"
      "\n",
      "{\"cell\":\"A6\",\"row\":6,\"col\":1,\"kind\":0,\"label\":\"C300000\"}\n",
  };
  for (const char* line : lines) EXPECT_NE(d.out.find(line), std::string::npos) << line;
  // As the sheet computes them after the import, with a note that says so.
  const Outcome c = run(kBin + "/tolva dump QRX-F01.DAT");
  EXPECT_EQ(c.rc, 0) << c.err;
  EXPECT_NE(c.out.find("{\"cell\":\"T5\",\"row\":5,\"col\":20,\"kind\":129,\"dec\":0,\"fmt\":5,"
                       "\"value\":1842.0,\"code\":\"a02e9030352c9030312c90313529\","
                       "\"formula\":\"DATE(05,01,15)\"}\n"),
            std::string::npos)
      << c.out;
  EXPECT_NE(c.err.find("formula values computed by tolva (the file carries none)"),
            std::string::npos)
      << c.err;
  // The data files are only read.
  EXPECT_EQ(slurp(dir_ + "/QRX-F01.DAT"), files.data);
}

TEST_F(ProgramsTest, MissingKeyFileFailsTheDump) {
  spit(dir_ + "/QRX-F01.DAT", std::string(264, 'x'));
  const Outcome d = run(kBin + "/tolva dump QRX-F01.DAT");
  EXPECT_EQ(d.rc, 1);
}

// A data file cut short beside its whole key file: the live records the key
// file names past the data file's end are counted (dead entries are not),
// and --strict makes that a failure.
TEST_F(ProgramsTest, DataFileCutShortTellsTheRecordsItLacks) {
  const std::string source = std::string(SUITE_SOURCE_DIR) + "/examples/korbalt/QR9-F03";
  spit(dir_ + "/QR9-F03.DAT", slurp(source + ".DAT").substr(0, 1000));
  spit(dir_ + "/QR9-F03.KEY", slurp(source + ".KEY"));
  const Outcome c = run(kBin + "/tolva convert QR9-F03.DAT out.cdf");
  EXPECT_EQ(c.rc, 0) << c.err;
  EXPECT_NE(c.err.find("tolva: warning: QR9-F03.DAT: 1 live record the key file names is not in "
                       "the data file (cut short): the key file has 4 entries, the data file 3 "
                       "whole records\n"),
            std::string::npos)
      << c.err;
  const Outcome strict = run(kBin + "/tolva convert --strict QR9-F03.DAT out.cdf");
  EXPECT_EQ(strict.rc, 1) << strict.err;
  // Whole, it says nothing of records.
  spit(dir_ + "/QR9-F03.DAT", slurp(source + ".DAT"));
  const Outcome whole = run(kBin + "/tolva convert QR9-F03.DAT out.cdf");
  EXPECT_EQ(whole.rc, 0) << whole.err;
  EXPECT_EQ(whole.err.find("record"), std::string::npos) << whole.err;
}

// A key file whose dead entries lie past the data file's end: nothing lost.
TEST_F(ProgramsTest, DeadEntriesPastACutDataFileLoseNothing) {
  fixture::Files files = fixture::make_files(1, fixture::standard_entries());
  write(1, files);
  // One more entry of 8 bytes, dead, with no record.
  spit(dir_ + "/QRX-F01.KEY", files.keys + std::string("0Z-999\0\0", 8));
  const Outcome c = run(kBin + "/tolva convert --strict QRX-F01.DAT out.cdf");
  EXPECT_EQ(c.err.find("key file names"), std::string::npos) << c.err;
}

// The inventory saved as a 1-2-3 worksheet keeps its DATE formulas and its
// quantity formulas over the Fraction column of their own row, as libwps
// reads them back.
TEST_F(ProgramsTest, InventoryConvertsToAWorksheetWithItsFormulas) {
  if (std::system("command -v wks2raw >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "wks2raw (libwps-tools) is not installed";
  }
  const fixture::Files files = fixture::make_files(9, fixture::standard_entries());
  write(9, files);
  const Outcome c = run(kBin + "/tolva convert QR9-F03.DAT inventory.wk1");
  ASSERT_EQ(c.rc, 0) << c.err;
  const Outcome raw = run("wks2raw inventory.wk1");
  ASSERT_EQ(raw.rc, 0) << raw.err;

  int dates = 0;
  int quantities = 0;
  for (const fixture::ExpectedCell& e : files.cells) {
    if (e.kind != 0x81) continue;
    if (e.code[0] == 0xA0) ++dates;
    if (e.code[0] != 0xA0) ++quantities;
  }
  ASSERT_GT(dates, 0);
  ASSERT_GT(quantities, 0);
  EXPECT_EQ(count_of(raw.out, "librevenge:function: Date"), dates);
  EXPECT_EQ(count_of(raw.out, "librevenge:operator: /"), quantities);
  EXPECT_EQ(count_of(raw.out,
                     "(librevenge:number: 89.0000, librevenge:type: librevenge-number), "
                     "(librevenge:operator: ;, librevenge:type: librevenge-operator), "
                     "(librevenge:number: 3.0000, librevenge:type: librevenge-number), "
                     "(librevenge:operator: ;, librevenge:type: librevenge-operator), "
                     "(librevenge:number: 15.0000"),
            dates - count_of(raw.out, "(librevenge:number: 5.0000"));
  // Each quantity divides by column E of its own row; a negative one is
  // read with its minus.
  std::istringstream lines(raw.out);
  std::string line;
  int checked = 0;
  int negative = 0;
  while (std::getline(lines, line)) {
    if (line.find("librevenge:operator: /") == std::string::npos) continue;
    const std::string ref =
        "(librevenge:column: 4, librevenge:column-absolute: false, librevenge:row: ";
    const size_t at = line.find(ref);
    ASSERT_NE(at, std::string::npos) << line;
    const int ref_row = std::atoi(line.c_str() + at + ref.size());
    const size_t own = line.find("), librevenge:numbering-name");
    ASSERT_NE(own, std::string::npos);
    const size_t row_at = line.find("librevenge:row: ", own);
    ASSERT_NE(row_at, std::string::npos);
    EXPECT_EQ(ref_row, std::atoi(line.c_str() + row_at + 16)) << line;
    if (line.find("(librevenge:operator: -, librevenge:type: librevenge-operator), "
                  "(librevenge:number: 3.0000") != std::string::npos) {
      ++negative;
    }
    ++checked;
  }
  EXPECT_EQ(checked, quantities);
  EXPECT_GT(negative, 0);
}

}  // namespace
}  // namespace korbalt
