// tolva's reading of the dBASE family against python's dbfread (Debian's
// python3-dbfread, skipped where it is missing): every table dbfread reads
// gives the same values in tolva, field by field, memo texts included; and
// the memo texts of a table converted to .DBF and to .xlsx read back from
// the saved files with dbfread, LibreOffice and openpyxl.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addin/support.h"
#include "dbase_fixtures.h"

namespace {

using dbase_fixtures::be;
using dbase_fixtures::FieldDef;
using dbase_fixtures::le;
using dbase_fixtures::make_table;
using dbase_fixtures::pad;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kTolva = std::string(SUITE_BIN_DIR) + "/tolva";
const std::string kData = std::string(SUITE_SOURCE_DIR) + "/tests/";
const char kPython[] = "/usr/bin/python3";

bool has_module(const char* module) {
  const std::string command = std::string(kPython) + " -c 'import " + module + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tables of the comparison, written into `dir`: each layout with its
// memo file.
std::vector<std::string> write_tables(const TempDir& dir) {
  std::vector<std::string> names;
  {
    std::vector<uint32_t> blocks;
    write_file(dir.file("vfp.fpt"),
               dbase_fixtures::make_fpt({"note one", std::string(300, 'n') + "!"}, 64, &blocks));
    const std::vector<FieldDef> fields = {
        {"NAME", 'C', 8}, {"QTY", 'N', 6, 2},   {"COST", 'Y', 8, 4},
        {"WHEN", 'T', 8}, {"RATIO", 'B', 8, 3}, {"N", 'I', 4},
        {"OK", 'L', 1},   {"DAY", 'D', 8},      {"NOTE", 'M', 4}};
    const auto record = [&](const char* flag, const char* name, const char* qty, int64_t cost,
                            uint32_t day, uint32_t ms, double ratio, int32_t n, const char* ok,
                            const char* date, uint32_t block) {
      uint64_t bits;
      std::memcpy(&bits, &ratio, 8);
      return std::string(flag) + pad(name, 8) + pad(qty, 6, true) + le(uint64_t(cost), 8) +
             le(day, 4) + le(ms, 4) + le(bits, 8) + le(uint32_t(n), 4) + ok + pad(date, 8) +
             le(block, 4);
    };
    write_file(dir.file("vfp.dbf"),
               make_table(0x30, fields,
                          {record(" ", "alpha", "1.50", 123450, 2451545, 3723000, 0.125, -7, "T",
                                  "20000101", blocks[0]),
                           record("*", "gone", "2", 0, 0, 0, 0, 0, "F", "", 0),
                           record(" ", "gamma", "-3.25", -1, 2460370, 0, -1e20, 2147483647, "F", "",
                                  blocks[1])},
                          0x03));
    names.push_back("vfp.dbf");
  }
  {
    std::vector<uint32_t> blocks;
    write_file(dir.file("iv.dbt"),
               dbase_fixtures::make_dbt4({"dBASE IV memo", "second"}, 512, &blocks));
    write_file(
        dir.file("iv.dbf"),
        make_table(
            0x8B, {{"NAME", 'C', 5}, {"F", 'F', 8, 2}, {"NOTE", 'M', 10}},
            {" " + pad("abc", 5) + pad("1.25", 8, true) + pad(std::to_string(blocks[0]), 10, true),
             " " + pad("de", 5) + pad("-0.50", 8, true) + pad(std::to_string(blocks[1]), 10, true),
             " " + pad("f", 5) + pad("", 8) + pad("", 10)},
            0x03));
    names.push_back("iv.dbf");
  }
  {
    std::vector<uint32_t> blocks;
    write_file(dir.file("fox.fpt"), dbase_fixtures::make_fpt({"fox memo"}, 64, &blocks));
    write_file(dir.file("fox.dbf"),
               make_table(0xF5, {{"NAME", 'C', 5}, {"NOTE", 'M', 10}},
                          {" " + pad("abc", 5) + pad(std::to_string(blocks[0]), 10, true)}, 0x03));
    names.push_back("fox.dbf");
  }
  {
    std::vector<uint32_t> blocks;
    write_file(dir.file("iii.dbt"), dbase_fixtures::make_dbt3({"three", "caf\xE9"}, &blocks));
    write_file(dir.file("iii.dbf"),
               make_table(0x83, {{"X", 'F', 8, 3}, {"NOTE", 'M', 10}},
                          {" " + pad("1.500", 8, true) + pad(std::to_string(blocks[0]), 10, true),
                           "*" + pad("2.000", 8, true) + pad("", 10),
                           " " + pad("-0.125", 8, true) + pad(std::to_string(blocks[1]), 10, true)},
                          0x03));
    names.push_back("iii.dbf");
  }
  return names;
}

TEST(DbasePeers, DbfreadReadsTheSameValues) {
  if (!has_module("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  TempDir dir;
  std::vector<std::string> tables = write_tables(dir);
  for (const char* file : {"tolva/data/dbase/iv.dbf", "tolva/data/dbase/vfp.dbf",
                           "tolva/data/dbase/f3.dbf", "tolva/data/dbase/empty.dbf"}) {
    const std::string name = std::string("other_") + (std::strrchr(file, '/') + 1);
    write_file(dir.file(name), read_file(kData + file));
    tables.push_back(name);
  }
  std::string command = "cd '" + dir.path() + "' && " + kPython + " '" + kData +
                        "tolva/data/dbase/compare_dbfread.py' '" + kTolva + "' cp1252";
  for (const std::string& t : tables) command += " " + t;
  EXPECT_EQ(run(command + " >'" + dir.file("diff") + "' 2>&1"), 0) << read_file(dir.file("diff"));
}

// LibreOffice's dBASE import, for the layouts it reads (dBASE III and IV,
// FoxPro, with their memo files).
TEST(DbasePeers, LibreOfficeReadsTheSameValues) {
  if (run("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "no LibreOffice";
  TempDir dir;
  write_tables(dir);
  const std::string command = "cd '" + dir.path() + "' && " + kPython + " '" + kData +
                              "tolva/data/dbase/compare_libreoffice.py' '" + kTolva +
                              "' lo-profile iv.dbf fox.dbf iii.dbf >diff 2>&1";
  EXPECT_EQ(run(command), 0) << read_file(dir.file("diff"));
}

TEST(DbasePeers, MemoTextsTravelToDbfAndXlsx) {
  TempDir dir;
  write_tables(dir);
  // A Visual FoxPro table's memos into a dBASE III table and its .DBT.
  ASSERT_EQ(run("cd '" + dir.path() + "' && '" + kTolva + "' convert -q vfp.dbf out.dbf"), 0);
  const std::string dbt = read_file(dir.file("out.dbt"));
  ASSERT_EQ(dbt.size(), 512u * 3);
  EXPECT_EQ(dbt.substr(512, 10), "note one\x1A\x1A");
  EXPECT_EQ(read_file(dir.file("out.dbf"))[0], '\x83');
  if (has_module("dbfread")) {
    const std::string script =
        "import dbfread\n"
        "for r in dbfread.DBF('out.dbf', encoding='cp1252'):\n"
        "    print(r['NAME'], repr(r['NOTE']))\n";
    write_file(dir.file("read.py"), script);
    ASSERT_EQ(run("cd '" + dir.path() + "' && " + kPython + " read.py >out.txt"), 0);
    // The deleted record kept its row, empty: a blank record.
    EXPECT_EQ(read_file(dir.file("out.txt")),
              "alpha 'note one'\n None\ngamma '" + std::string(300, 'n') + "!'\n");
  }
  if (SUITE_XLSX_WRITER && has_module("openpyxl")) {
    ASSERT_EQ(run("cd '" + dir.path() + "' && '" + kTolva + "' convert -q iii.dbf out.xlsx"), 0);
    const std::string script =
        "import openpyxl\n"
        "for r in openpyxl.load_workbook('out.xlsx').active.iter_rows(values_only=True):\n"
        "    print(r[1])\n";
    write_file(dir.file("xl.py"), script);
    ASSERT_EQ(run("cd '" + dir.path() + "' && " + kPython + " xl.py >xl.txt"), 0);
    // iii.dbf names code page 1252 in its header.
    EXPECT_EQ(read_file(dir.file("xl.txt")), "NOTE\nthree\nNone\ncaf\xC3\xA9\n");
  }
  // A dBASE III table, which KORDAVE loads: its memo texts too.
  {
    std::vector<uint32_t> blocks;
    write_file(dir.file("k.dbt"), dbase_fixtures::make_dbt3({"", "kept"}, &blocks));
    write_file(dir.file("k.dbf"),
               make_table(0x83, {{"N", 'C', 2}, {"NOTE", 'M', 10}},
                          {" a " + pad(std::to_string(blocks[1]), 10, true), " b " + pad("", 10)}));
    ASSERT_EQ(run("cd '" + dir.path() + "' && '" + kTolva + "' convert -q k.dbf K2.DBF"), 0);
    const std::string k2 = read_file(dir.file("K2.DBT"));
    ASSERT_EQ(k2.size(), 1024u);
    EXPECT_EQ(k2.substr(512, 6), "kept\x1A\x1A");
    EXPECT_NE(read_file(dir.file("K2.DBF")).find(" a          1 b           "), std::string::npos);
  }
  // LibreOffice's dBASE import reads the saved table with its memo texts.
  if (run("command -v soffice >/dev/null 2>&1") == 0) {
    ASSERT_EQ(
        run("cd '" + dir.path() + "' && soffice -env:UserInstallation=file://" + dir.path() +
            "/lo-profile --headless --convert-to csv --outdir lo out.dbf " + ">/dev/null 2>&1"),
        0);
    const std::string lo = read_file(dir.file("lo/out.csv"));
    EXPECT_NE(lo.find("alpha"), std::string::npos) << lo;
    EXPECT_NE(lo.find(",note one"), std::string::npos) << lo;
    EXPECT_NE(lo.find("," + std::string(300, 'n') + "!"), std::string::npos) << lo;
  }
  // A worksheet holds no memo text: the report says so.
  ASSERT_EQ(run("cd '" + dir.path() + "' && '" + kTolva + "' convert iv.dbf out.wk1 2>err.txt"), 0);
  EXPECT_EQ(read_file(dir.file("err.txt")),
            "tolva: warning: iv.dbf: 1 memo field whose texts (in the table's memo file) are not "
            "carried: NOTE (column C)\n");
}

// dBASE 7 names its language driver ("DBWINUS0": code page 1252); a
// table saved from it gets that code page's byte.
TEST(DbaseTables, Dbase7DriverNameAndDeletedRecordsEndToEnd) {
  TempDir dir;
  std::string d7 = make_table(0x04, {{"NAME", 'C', 4}}, {" M\xFCll", "*gone", " Bob "});
  d7.replace(32, 8, "DBWINUS0");
  write_file(dir.file("d7.dbf"), d7);
  ASSERT_EQ(
      run("cd '" + dir.path() + "' && '" + kTolva + "' convert d7.dbf out.dbf >out.txt 2>err.txt"),
      0);
  EXPECT_EQ(read_file(dir.file("out.dbf"))[29], '\x03');
  EXPECT_EQ(read_file(dir.file("err.txt")),
            "tolva: warning: d7.dbf: 1 deleted record loaded as an empty row: row 3\n");
  ASSERT_EQ(run("cd '" + dir.path() + "' && '" + kTolva +
                "' dump --csv --deleted skip d7.dbf >out.csv 2>err.txt"),
            0);
  EXPECT_EQ(read_file(dir.file("out.csv")), "NAME\nM\xC3\xBCll\nBob \n");
  EXPECT_EQ(read_file(dir.file("err.txt")),
            "tolva: warning: d7.dbf: 1 deleted record left out (--deleted skip): record 2\n");
  // The memo file beside a table in the other case of its extension.
  std::vector<uint32_t> blocks;
  write_file(dir.file("up.fpt"), dbase_fixtures::make_fpt({"found"}, 64, &blocks));
  write_file(dir.file("UP.DBF"), make_table(0x30, {{"NOTE", 'M', 4}}, {" " + le(blocks[0], 4)}));
  ASSERT_EQ(run("cd '" + dir.path() + "' && '" + kTolva + "' dump --csv UP.DBF >up.csv"), 0);
  EXPECT_EQ(read_file(dir.file("up.csv")), "NOTE\nfound\n");
  EXPECT_EQ(run("cd '" + dir.path() + "' && '" + kTolva +
                "' dump --deleted maybe d7.dbf >/dev/null 2>err.txt"),
            2);
  EXPECT_EQ(read_file(dir.file("err.txt")),
            "tolva: dump: --deleted takes keep or skip, not maybe (tolva --help explains)\n");
}

}  // namespace
