// Files no one here wrote, and other programs reading ours: the dBASE III
// file of another spreadsheet's test suite, two later layouts that must be
// refused, files written by shapelib's dbfcreate and dbfadd, and our files
// read back by shapelib's dbfdump, Python's dbfread, gnumeric's ssconvert
// and LibreOffice, which also writes one. A peer that is not installed
// skips its test (Debian packages: shapelib, python3-dbfread, gnumeric,
// libreoffice-calc-nogui with libreoffice-base-drivers for its dBASE
// filter).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "fake_ports.h"
#include "kordave/dbf_reader.h"
#include "kordave/dbf_writer.h"
#include "test_files.h"

namespace kordave_test {
namespace {

const std::string kData = std::string(SUITE_SOURCE_DIR) + "/tests/kordave/data/";

// Standard output of a shell command; `ok` tells whether it exited 0.
std::string run(const std::string& command, bool* ok = nullptr) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  const int status = pclose(pipe);
  if (ok) *ok = status == 0;
  return output;
}

bool have(const std::string& check) {
  bool ok = false;
  run(check + " >/dev/null 2>&1", &ok);
  return ok;
}

// The Python that has dbfread (Debian's, whatever else is first on PATH).
std::string dbfread_python() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    if (have(std::string(python) + " -c 'import dbfread'")) return python;
  }
  return "";
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/kordave_peers_XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~TempDir() { run("rm -rf '" + path_ + "'"); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<std::string> load_cells(const Bytes& file, bool* ok) {
  BufferLoadPort port(file);
  *ok = kordave::load_database(port);
  return port.cells;
}

TEST(ForeignFiles, AVersion3FileOfAnotherProgramLoads) {
  bool ok = false;
  const std::vector<std::string> cells = load_cells(read_file(kData + "write.dbf"), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(cells, (std::vector<std::string>{
                       "R1C1 L2 'N1'", "R1C2 L2 'N2'", "R1C3 L2 'N3'", "R1C4 L2 'N4'",
                       "R2C1 L0 'TRUE    '", "R2C2 L0 'FALSE   '", "R2C3 L0 '        '",
                       "R2C4 L0 'sheetjs '", "R3C1 L0 'foo     '", "R3C2 L0 'bar     '",
                       "R3C3 L0 '41689   '", "R3C4 L0 '0.3     '", "R4C1 L0 'baz     '",
                       "R4C2 L0 '        '", "R4C3 L0 'qux     '", "R4C4 L0 '        '"}));
}

TEST(ForeignFiles, LaterLayoutsAreRefusedAtTheVersionByte) {
  for (const char* name : {"d11.dbf", "vfp3.dbf"}) {
    BufferLoadPort port(read_file(kData + name));
    EXPECT_FALSE(kordave::load_database(port)) << name;
    EXPECT_TRUE(port.cells.empty()) << name;
    EXPECT_EQ(port.position(), 1u) << name;
  }
}

TEST(Shapelib, FilesItWritesLoad) {
  if (!have("command -v dbfcreate") || !have("command -v dbfadd")) {
    GTEST_SKIP() << "shapelib's dbfcreate and dbfadd are not installed";
  }
  TempDir dir;
  const std::string base = dir.file("people");
  ASSERT_TRUE(have("dbfcreate '" + base + "' -s NAME 10 -n AMT 8 2 -n CNT 5 0"));
  ASSERT_TRUE(have("dbfadd '" + base + ".dbf' 'Ann Lee' 12.5 3"));
  ASSERT_TRUE(have("dbfadd '" + base + ".dbf' Bob -3.25 10"));
  ASSERT_TRUE(have("dbfadd '" + base + ".dbf' Cy 7 1"));
  ASSERT_TRUE(have("dbfadd '" + base + ".dbf' '' '' ''"));
  Bytes file = read_file(base + ".dbf");
  ASSERT_GT(file.size(), 0x81u + 24u);
  file[0x81 + 24] = '*';  // the second record deleted by its flag
  bool ok = false;
  EXPECT_EQ(load_cells(file, &ok),
            (std::vector<std::string>{"R1C1 L2 'NAME'", "R1C2 L2 'AMT'", "R1C3 L2 'CNT'",
                                      "R2C1 L0 'Ann Lee   '", "R2C2 N2/64 '12.50'",
                                      "R2C3 N0/64 '3'", "R4C1 L0 'Cy        '", "R4C2 N2/64 '7.00'",
                                      "R4C3 N0/64 '1'", "R5C1 L0 '          '",
                                      // shapelib's null number: stars, kept as text.
                                      "R5C2 L0 '********'", "R5C3 L0 '*****'"}));
  EXPECT_TRUE(ok);
}

// The sheet our files for the peers are written from.
std::vector<SheetCell> peer_sheet() {
  return {label(1, 1, "NAME"),       label(1, 2, "AMOUNT"),
          label(1, 3, "QTY"),        label(1, 4, "PAID"),
          label(1, 5, "WHEN"),       label(2, 1, "Ann Lee"),
          number(2, 2, "12.5", 2),   valued(2, 3, 3, 0x81, 0),
          label(2, 4, "T"),          label(2, 5, "19890315"),
          label(3, 1, "Bob"),        number(3, 2, "-3.25", 2),
          valued(3, 3, 10, 0x81, 0), label(3, 4, "n"),
          label(3, 5, "20001231"),   label(4, 1, "Cy, \"the\" 3rd"),
          number(4, 2, "1000", 2),   valued(4, 3, -7, 0x81, 0),
          label(4, 4, "?"),          label(4, 5, "20260101")};
}

Bytes our_file() {
  BufferSavePort port(peer_sheet());
  port.settings[sheet::kSetDefaultWidth + 3] = 4;
  EXPECT_TRUE(kordave::save_database(port, 3));
  return port.out;
}

TEST(Shapelib, ReadsOurFiles) {
  if (!have("command -v dbfdump")) GTEST_SKIP() << "shapelib's dbfdump is not installed";
  TempDir dir;
  write_file(dir.file("ours.dbf"), our_file());
  bool ok = false;
  const std::string dump = run("dbfdump -h -r '" + dir.file("ours.dbf") + "'", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(dump,
            "Field 0: Type=C/String, Title=`NAME', Width=13, Decimals=0\n"
            "Field 1: Type=N/Double, Title=`AMOUNT', Width=7, Decimals=2\n"
            "Field 2: Type=N/Integer, Title=`QTY', Width=4, Decimals=0\n"
            "Field 3: Type=L/Integer, Title=`PAID', Width=1, Decimals=0\n"
            "Field 4: Type=D/Integer, Title=`WHEN', Width=8, Decimals=0\n"
            "NAME           AMOUNT  QTY PAID     WHEN \n"
            "Ann Lee       12.5    3    T    19890315 \n"
            "Bob           -3.25   10   n    20001231 \n"
            "Cy, \"the\" 3rd 1000    -7   ?    20260101 \n");
}

// Number fields that hold their values: decimals from the digits a number
// held as text has (0.123456 reads back whole, not as 0.12), every width
// room for its decimals, a point and a digit (N(1,2) and N(2,2) break the
// format's rule), a formula's value rounded to its field's decimals.
TEST(Shapelib, ReadsNumberFieldsWhole) {
  if (!have("command -v dbfdump")) GTEST_SKIP() << "shapelib's dbfdump is not installed";
  BufferSavePort port({label(1, 1, "A"), label(1, 2, "B"), label(1, 3, "C"), label(1, 4, "F"),
                       number(2, 1, "0.123456"), number(2, 2, "1"), number(2, 3, "+3"),
                       valued(2, 4, 0.043406878805424154, 0x81), number(3, 1, "2.5"),
                       number(3, 2, "2"), number(3, 3, "4"), valued(3, 4, 12.5, 0x81)});
  port.settings[sheet::kSetDefaultWidth + 4] = 3;
  ASSERT_TRUE(kordave::save_database(port, 3));
  TempDir dir;
  write_file(dir.file("n.dbf"), port.out);
  bool ok = false;
  const std::string dump = run("dbfdump -h -r '" + dir.file("n.dbf") + "'", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(dump,
            "Field 0: Type=N/Double, Title=`A', Width=8, Decimals=6\n"
            "Field 1: Type=N/Double, Title=`B', Width=4, Decimals=2\n"
            "Field 2: Type=N/Double, Title=`C', Width=5, Decimals=2\n"
            "Field 3: Type=N/Double, Title=`F', Width=5, Decimals=2\n"
            "       A    B     C     F \n"
            "0.123456 1    +3    0.04  \n"
            "2.5      2    4     12.50 \n");
}

TEST(Dbfread, ReadsOurFiles) {
  const std::string python = dbfread_python();
  if (python.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
  TempDir dir;
  write_file(dir.file("ours.dbf"), our_file());
  bool ok = false;
  const std::string records = run(python +
                                      " -c 'import dbfread,sys\n"
                                      "t = dbfread.DBF(sys.argv[1])\n"
                                      "print(t.dbversion, [(f.name, f.type, f.length, "
                                      "f.decimal_count) for f in t.fields])\n"
                                      "for r in t: print(list(r.values()))' '" +
                                      dir.file("ours.dbf") + "'",
                                  &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(records,
            "FoxBASE+/Dbase III plus, no memory [('NAME', 'C', 13, 0), ('AMOUNT', 'N', 7, 2), "
            "('QTY', 'N', 4, 0), ('PAID', 'L', 1, 0), ('WHEN', 'D', 8, 0)]\n"
            "['Ann Lee', 12.5, 3, True, datetime.date(1989, 3, 15)]\n"
            "['Bob', -3.25, 10, False, datetime.date(2000, 12, 31)]\n"
            "['Cy, \"the\" 3rd', 1000, -7, None, datetime.date(2026, 1, 1)]\n");
}

TEST(Ssconvert, ReadsOurFiles) {
  if (!have("command -v ssconvert")) GTEST_SKIP() << "gnumeric's ssconvert is not installed";
  TempDir dir;
  write_file(dir.file("ours.dbf"), our_file());
  bool ok = false;
  run("ssconvert '" + dir.file("ours.dbf") + "' '" + dir.file("ours.csv") + "' 2>&1", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(read_file(dir.file("ours.csv")),
            "NAME,AMOUNT,QTY,PAID,WHEN\n"
            "\"Ann Lee\",12.5,3,TRUE,1989/03/15\n"
            "Bob,-3.25,10,FALSE,2000/12/31\n"
            "\"Cy, \"\"the\"\" 3rd\",1000,-7,,2026/01/01\n");
}

// LibreOffice headless, with a profile of its own in `dir`.
std::string soffice(const TempDir& dir, const std::string& args, bool* ok) {
  return run("cd '" + dir.file("") + "' && HOME='" + dir.file("") +
                 "' timeout 300 soffice --headless -env:UserInstallation=file://" +
                 dir.file("profile") + " " + args + " 2>&1",
             ok);
}

TEST(LibreOffice, FilesItWritesLoad) {
  if (!have("command -v soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  write_file(dir.file("people.csv"),
             "NAME,AMT,OK,WHEN\nAnn Lee,12.5,TRUE,1989-03-15\nBob,-3.25,FALSE,2000-12-31\n"
             "Cy,7,TRUE,2026-01-01\n");
  bool ok = false;
  const std::string log = soffice(dir, "--convert-to dbf people.csv", &ok);
  Bytes file = read_file(dir.file("people.dbf"));
  if (file.empty()) GTEST_SKIP() << "LibreOffice has no dBASE filter: " << log;
  // Header 32 * 4 + 33, records of 1 + 7 + 5 + 5 + 8: the second deleted.
  ASSERT_GT(file.size(), 161u + 26u);
  file[161 + 26] = '*';
  EXPECT_EQ(
      load_cells(file, &ok),
      (std::vector<std::string>{"R1C1 L2 'NAME'", "R1C2 L2 'AMT'", "R1C3 L2 'OK'", "R1C4 L2 'WHEN'",
                                "R2C1 L0 'Ann Lee'", "R2C2 N2/64 '12.50'", "R2C3 L0 'TRUE '",
                                "R2C4 L0 '19890315'", "R4C1 L0 'Cy     '", "R4C2 N2/64 '7.00'",
                                "R4C3 L0 'TRUE '", "R4C4 L0 '20260101'"}));
  EXPECT_TRUE(ok);
}

TEST(LibreOffice, ReadsOurFiles) {
  if (!have("command -v soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  write_file(dir.file("ours.dbf"), our_file());
  bool ok = false;
  const std::string log = soffice(dir, "--convert-to csv --outdir out ours.dbf", &ok);
  const Bytes csv = read_file(dir.file("out/ours.csv"));
  if (csv.empty()) GTEST_SKIP() << "LibreOffice has no dBASE filter: " << log;
  EXPECT_EQ(csv,
            "\"NAME,C,13\",\"AMOUNT,N,7,2\",\"QTY,N,4,0\",\"PAID,L\",\"WHEN,D\"\n"
            "Ann Lee,12.5,3,TRUE,03/15/1989\n"
            "Bob,-3.25,10,FALSE,12/31/2000\n"
            "\"Cy, \"\"the\"\" 3rd\",1000,-7,FALSE,01/01/2026\n");
}

}  // namespace
}  // namespace kordave_test
