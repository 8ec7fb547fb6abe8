// tolva's conventions as a Linux command, end to end through the binary:
// the reason of every refused load and save, the report of what a
// conversion lost (--quiet, --strict), files named as typed, convert of many
// files (--to, -o, standard output), --version, formats, and the session's
// help and quit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "addin/support.h"

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kTolva = std::string(SUITE_BIN_DIR) + "/tolva";
const std::string kData = std::string(SUITE_SOURCE_DIR) + "/tests/";

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs `args` (after the program's name; more commands may follow) in the
// directory, capturing everything they print.
Outcome tolva(const TempDir& dir, const std::string& args) {
  const std::string command = "cd '" + dir.path() + "' && ( '" + kTolva + "' " + args + " ) >'" +
                              dir.file(".stdout") + "' 2>'" + dir.file(".stderr") + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(dir.file(".stdout")),
          read_file(dir.file(".stderr"))};
}

using Files = std::vector<std::pair<std::string, std::string>>;

void put(const TempDir& dir, const Files& files) {
  for (const auto& [name, bytes] : files) {
    if (name.back() == '/') {
      std::filesystem::create_directories(dir.file(name));
    } else {
      write_file(dir.file(name), bytes);
    }
  }
}

// The dBASE III table of the tests (4 fields of 8, 3 records, header 161
// bytes, records of 33) with `bytes` written at `at`.
std::string table_with(size_t at, const std::string& bytes) {
  std::string t = read_file(kData + "kordave/data/write.dbf");
  return t.replace(at, bytes.size(), bytes);
}

std::string lines(int count, const std::string& line) {
  std::string s;
  for (int i = 0; i < count; ++i) s += (i ? "\n" : "") + line;
  return s;
}

TEST(TolvaRefusals, SayWhatTheFileIsAndWhy) {
  const std::string wk3 = std::string("\0\0\x1a\0\0\x10", 6) + std::string(24, '\0');
  const std::string wk4 = std::string("\0\0\x1a\0\x02\x10", 6) + std::string(24, '\0');
  const std::string wq1 = std::string("\0\0\x02\0\x20\x51\x01\0\0\0", 10);
  const struct {
    Files files;
    std::string args;
    std::string err;
  } cases[] = {
      {{}, "convert missing.cdf x.cdf", "tolva: missing.cdf: No such file or directory\n"},
      {{}, "dump missing.dbf", "tolva: missing.dbf: No such file or directory\n"},
      {{{"dir.cdf/", ""}}, "convert dir.cdf x.cdf", "tolva: dir.cdf: a directory, not a file\n"},
      {{{"empty.wk1", ""}}, "convert empty.wk1 x.cdf", "tolva: empty.wk1: an empty file\n"},
      {{{"empty.dbf", ""}}, "convert empty.dbf x.cdf", "tolva: empty.dbf: an empty file\n"},
      // A version byte names a table only when the rest of the header agrees.
      {{{"noise.dbf", "\x63" + std::string(40, '\x7f')}},
       "convert noise.dbf x.cdf",
       "tolva: noise.dbf: not a dBASE table: the rest of its header does not agree with its "
       "first byte 0x63\n"},
      {{{"big.dbf", table_with(4, std::string("\x70\x11\x01\0", 4))}},
       "convert big.dbf x.cdf",
       "tolva: big.dbf: a dBASE III table (version byte 0x03) of 70,000 records: the sheet holds "
       "65,534 below the row of field names\n"},
      {{{"cut.dbf", read_file(kData + "kordave/data/write.dbf").substr(0, 200)}},
       "convert cut.dbf x.cdf",
       "tolva: cut.dbf: a dBASE III table (version byte 0x03): it is cut short: its header "
       "counts 3 records, the file holds 1 whole (reading stops at offset 194; --salvage loads "
       "the records there are)\n"},
      {{{"e.dbf", table_with(0, "\xE5")}},
       "convert e.dbf x.cdf",
       "tolva: e.dbf: a HiPer-Six table with memos (version byte 0xE5); tolva reads dBASE II "
       "to 7, FoxBASE+, FoxPro and Visual FoxPro tables\n"},
      {{{"bad.dbf", table_with(10, std::string("\x01\0", 2))}},
       "convert bad.dbf x.cdf",
       "tolva: bad.dbf: a dBASE III table (version byte 0x03): its header is damaged (more "
       "field descriptors than the layout holds, a record length below 2, or a header length "
       "shorter than its descriptors)\n"},
      {{{"notes.dbf", "notes"}},
       "convert notes.dbf x.cdf",
       "tolva: notes.dbf: not a dBASE table: its first byte 0x6E is the version byte of no "
       "table\n"},
      {{{"r3.wk1", wk3}},
       "convert r3.wk1 x.cdf",
       "tolva: r3.wk1: a Lotus 1-2-3 release 3 worksheet (version 0x1000); only Lotus release "
       "1A and 2 worksheets (.WKS, .WK1) are read\n"},
      {{{"r4.wks", wk4}},
       "convert r4.wks x.cdf",
       "tolva: r4.wks: a Lotus 1-2-3 release 4 worksheet (version 0x1002); only Lotus release "
       "1A and 2 worksheets (.WKS, .WK1) are read\n"},
      {{{"q.wk1", wq1}},
       "convert q.wk1 x.cdf",
       "tolva: q.wk1: a Quattro worksheet (version 0x5120); only Lotus release 1A and 2 "
       "worksheets (.WKS, .WK1) are read\n"},
      {{{"r3.wk3", wk3}},
       "convert r3.wk3 x.cdf",
       "tolva: r3.wk3: a Lotus 1-2-3 release 3 worksheet (version 0x1000); no add-in reads "
       "files named .WK3 (tolva --help lists the formats)\n"},
      {{{"text.wk1", "hello"}},
       "convert text.wk1 x.cdf",
       "tolva: text.wk1: not a worksheet: the first record is not a beginning-of-file record\n"},
      {{{"table.wk1", read_file(kData + "kordave/data/write.dbf")}},
       "convert table.wk1 x.cdf",
       "tolva: table.wk1: a dBASE III table (version byte 0x03), not a worksheet; a table is "
       "read as .DBF\n"},
      {{{"tall.cdf", lines(65536, "1")}},
       "convert tall.cdf x.wk1",
       "tolva: tall.cdf: 65,536 rows: the sheet holds 65,535\n"},
      {{{"a.cdf", "1"}},
       "convert a.cdf nodir/x.cdf",
       "tolva: nodir/x.cdf: cannot create it: No such file or directory\n"},
      {{{"a.cdf", "1"}, {"x.cdf/", ""}},
       "convert a.cdf x.cdf",
       "tolva: x.cdf: a directory, not a file\n"},
      {{{"a.cdf", "1"}},
       "convert a.cdf x.dat",
       "tolva: x.dat: files named .DAT are read only (KORBALT does not save)\n"},
      {{{"a.cdf", "1"}},
       "convert a.cdf x",
       "tolva: x: a name without an extension names no format (tolva --help)\n"},
      {{{"works.wks", read_file(kData + "korshen/data/crlfw4_3.wks")}},
       "convert works.wks x.cdf",
       "tolva: works.wks: a Microsoft Works worksheet (version 0x0404); only Lotus release 1A and "
       "2 worksheets (.WKS, .WK1) are read\n"},
      {{{"lone.dat", "x"}},
       "convert lone.dat x.cdf",
       "tolva: lone.dat: KORBALT reads only the accounting files QRX-Fnn.DAT and QR9-Fnn.DAT (nn "
       "00 to 06, but not 05) and QT9-F00.DAT, each with its .KEY\n"},
      {{{"qr9-f02.dat",
         read_file(std::string(SUITE_SOURCE_DIR) + "/examples/korbalt/QR9-F02.DAT")}},
       "convert qr9-f02.dat x.cdf",
       "tolva: qr9-f02.dat: its key file qr9-f02.key is not beside it\n"},
      {{{"a.cdf", "\"A\",5\r\n\"x\",\"y\""}},
       "convert a.cdf x.dbf",
       "tolva: x.dbf: row 1 must hold the field names as labels for a .DBF save; B1 is a "
       "number\n"},
      {{{"a.cdf", "\"A\",\"B\"\r\n\"x\""}},
       "convert a.cdf --to dbf",
       "tolva: a.dbf: column B holds no data below row 1; every field of a .DBF save needs a "
       "value\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    TempDir dir;
    put(dir, c.files);
    const Outcome r = tolva(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("cells loaded from a.cdf"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(file_exists(dir.file("x.cdf")) &&
                 !std::filesystem::is_directory(dir.file("x.cdf")));
    EXPECT_FALSE(file_exists(dir.file("x.wk1")));
    EXPECT_FALSE(file_exists(dir.file("a.dbf")));
  }
}

TEST(TolvaRefusals, AnUnreadableFileGivesTheSystemsMessage) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  write_file(dir.file("locked.cdf"), "1");
  std::filesystem::permissions(dir.file("locked.cdf"), std::filesystem::perms::none);
  const Outcome r = tolva(dir, "convert locked.cdf x.cdf");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tolva: locked.cdf: Permission denied\n");
}

// A sheet with an INDEX formula (A1), a label that looks like a number (B1)
// and a formula whose value is too wide for a .DBF field of the default
// width (A2).
const char kFormulas[] =
    "{\"row\":1,\"col\":1,\"kind\":129,\"dec\":2,\"fmt\":0,\"value\":3.0,"
    "\"formula\":\"INDEX(A2..B3,1,1)\"}\n"
    "{\"row\":1,\"col\":2,\"kind\":7,\"label\":\"12\"}\n"
    "{\"row\":2,\"col\":1,\"kind\":129,\"dec\":2,\"fmt\":0,\"value\":1e300,"
    "\"formula\":\"1+1\"}\n";
// A table whose number is a formula too wide for its field.
// Numbers that are not finite: a .CDF holds the text the sheet shows.
const char kNotFinite[] =
    "{\"row\":1,\"col\":1,\"kind\":192,\"dec\":15,\"fmt\":255,\"value\":\"Infinity\"}\n"
    "{\"row\":2,\"col\":1,\"kind\":192,\"dec\":15,\"fmt\":255,\"value\":\"NaN\","
    "\"bits\":\"FFFFF80000000000\"}\n";
const char kWideValue[] =
    "{\"row\":1,\"col\":1,\"kind\":7,\"label\":\"N\"}\n"
    "{\"row\":2,\"col\":1,\"kind\":129,\"dec\":2,\"fmt\":0,\"value\":1e300,"
    "\"formula\":\"1+1\"}\n";

// Imports `jsonl` and saves it as f.wk1 through a session.
void worksheet_of(const TempDir& dir, const std::string& jsonl) {
  write_file(dir.file("f.jsonl"), jsonl);
  ASSERT_EQ(tolva(dir, "-c TOLVACALC -c KORSHEN -c 'import f.jsonl' -c 'save f.wk1'").status, 0);
}

TEST(TolvaLossReport, EveryKindOfLossIsCountedWithItsFirstCells) {
  std::string wide;
  for (int i = 1; i <= 256; ++i) wide += (i > 1 ? "," : "") + std::to_string(i);
  const std::string then = " && '" + kTolva + "' ";
  const struct {
    Files files;
    std::string jsonl;  // a sheet saved as f.wk1 first
    std::string args;
    std::string out;
    std::string err;
  } cases[] = {
      {{{"wide.cdf", wide + "\r\n" + wide}},
       "",
       "convert wide.cdf wide.wk1",
       "508 cells loaded from wide.cdf, 508 cells saved to wide.wk1\n",
       "tolva: warning: wide.cdf: 4 fields beyond column 254 (IT) dropped: row 1 (256 fields), "
       "row 2 (256 fields)\n"},
      {{},
       kFormulas,
       "convert f.wk1 f.wks",
       "3 cells loaded from f.wk1, 3 cells saved to f.wks\n",
       "tolva: warning: f.wks: 1 formula saved as \"CANNOT CONVERT\": A1 (INDEX: no counterpart "
       "in a .WKS file)\n"},
      {{},
       kFormulas,
       "convert f.wk1 f.cdf",
       "3 cells loaded from f.wk1, 3 cells saved to f.cdf\n",
       "tolva: warning: f.cdf: 2 formulas saved as their values: A1, A2\n"
       "tolva: warning: f.cdf: 1 label read back as a number: B1\n"},
      {{},
       kWideValue,
       "convert f.wk1 f.dbf",
       "2 cells loaded from f.wk1, 2 cells saved to f.dbf\n",
       "tolva: warning: f.dbf: 1 number too wide for its field, saved as stars: A2\n"},
      {{{"t.cdf",
         "\"ABCDEFGHIJKLMNOP\",\"N\",\"M\"\r\n\"x\",1,\"Memo:0000000001\"\r\n5,2,"
         "\"Memo:0000000002\""}},
       "",
       "convert t.cdf t.dbf" + then + "convert t.dbf back.cdf",
       "9 cells loaded from t.cdf, 9 cells saved to t.dbf\n"
       "9 cells loaded from t.dbf, 9 cells saved to back.cdf\n",
       "tolva: warning: t.dbf: 1 label cut to the format's length: A1 (16 to 11 characters)\n"
       "tolva: warning: t.dbf: 1 number saved as text (a field widened to type C): A3\n"
       "tolva: warning: t.dbf: 1 memo field whose texts (in the table's memo file) are not "
       "carried: M "
       "(column C)\n"
       "tolva: warning: back.cdf: 1 label read back as a number: A3\n"},
      {{},
       kNotFinite,
       "convert f.wk1 f.cdf",
       "2 cells loaded from f.wk1, 2 cells saved to f.cdf\n",
       "tolva: warning: f.cdf: 2 numbers saved as text: A1, A2\n"},
      {{{"people.dbf", table_with(194, "*")}},
       "",
       "convert people.dbf people.cdf",
       "12 cells loaded from people.dbf, 12 cells saved to people.cdf\n",
       "tolva: warning: people.dbf: 1 deleted record loaded as an empty row: row 3\n"},
      {{{"tall.cdf", lines(8193, "1")}},
       "",
       "convert tall.cdf tall.wk1" + then + "convert tall.cdf tall.wks",
       "8193 cells loaded from tall.cdf, 8193 cells saved to tall.wk1\n"
       "8193 cells loaded from tall.cdf, 8193 cells saved to tall.wks\n",
       "tolva: warning: tall.wk1: 1 cell beyond row 8192, where Lotus 1-2-3 release 2 stops (it "
       "does not show it): A8193\n"
       "tolva: warning: tall.wks: 6145 cells beyond row 2048, where Lotus 1-2-3 release 1A stops "
       "(it does not show them): A2049, A2050, A2051, A2052, A2053, ...\n"},
      // A field longer than KORCELT's 255 characters is cut to a label,
      // and the fields after it keep their columns.
      {{{"long.cdf", std::string(300, '7') + ",2,\"" + std::string(70000, 'y') + "\",4"}},
       "",
       "convert long.cdf long.csv",
       "4 cells loaded from long.cdf, 4 cells saved to long.csv\n",
       "tolva: warning: long.cdf: 2 fields longer than 255 characters cut to labels of their "
       "first 255: A1 (300 characters), C1 (70000 characters)\n"},
      // Numbers beyond a double: an infinity in a worksheet, the text in a
      // text format, an error value in a workbook (where the build writes
      // one); said for each.
      {{{"big.cdf", "1e400,-1E999,2"}},
       "",
       "convert big.cdf big.wk1" + then + "convert big.cdf big.csv" + then +
           (SUITE_XLSX_WRITER ? "convert big.cdf big.xlsx" + then : std::string()) +
           "dump big.wk1 | head -2",
       "3 cells loaded from big.cdf, 3 cells saved to big.wk1\n"
       "3 cells loaded from big.cdf, 3 cells saved to big.csv\n" +
           std::string(SUITE_XLSX_WRITER
                           ? "3 cells loaded from big.cdf, 3 cells saved to big.xlsx\n"
                           : "") +
           "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":192,\"dec\":15,\"fmt\":255,"
           "\"value\":\"Infinity\"}\n"
           "{\"cell\":\"B1\",\"row\":1,\"col\":2,\"kind\":192,\"dec\":15,\"fmt\":255,"
           "\"value\":\"-Infinity\"}\n",
       "tolva: warning: big.wk1: 2 numbers beyond the range of a double, saved as infinities: A1 "
       "(1e400), B1 (-1E999)\n"
       "tolva: warning: big.csv: 2 numbers beyond the range of a double, saved as their text "
       "(readers take them as infinities or refuse them): A1 (1e400), B1 (-1E999)\n" +
           std::string(SUITE_XLSX_WRITER
                           ? "tolva: warning: big.xlsx: 2 values that are not finite numbers, "
                             "saved as error values: A1 (Infinity as #NUM!), B1 (-Infinity as "
                             "#NUM!)\n"
                           : "")},
      // A dBASE field holds no such number: stars, said twice over.
      {{{"nb.cdf", "\"N\",\"M\"\r\n1e400,2\r\n"}},
       "",
       "convert nb.cdf nb.dbf",
       "5 cells loaded from nb.cdf, 5 cells saved to nb.dbf\n",
       "tolva: warning: nb.dbf: 1 number too wide for its field, saved as stars: A2\n"
       "tolva: warning: nb.dbf: 1 number beyond the range of a double, which no dBASE field "
       "holds: A2 (1e400)\n"},
      // Nothing lost, nothing said.
      {{{"a.cdf", "\"Item\",\"Cost\"\r\n\"Desk\",120.50\r\n"}},
       "",
       "convert a.cdf a.wk1" + then + "convert a.wk1 b.cdf",
       "5 cells loaded from a.cdf, 5 cells saved to a.wk1\n"
       "5 cells loaded from a.wk1, 5 cells saved to b.cdf\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    TempDir dir;
    put(dir, c.files);
    if (!c.jsonl.empty()) worksheet_of(dir, c.jsonl);
    const Outcome r = tolva(dir, c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(TolvaLossReport, QuietSilencesItAndStrictMakesALossAnError) {
  TempDir dir;
  write_file(dir.file("tall.cdf"), lines(8193, "1"));
  write_file(dir.file("a.cdf"), "1");
  const std::string loss =
      "tall.wk1: 1 cell beyond row 8192, where Lotus 1-2-3 release 2 stops (it does not show "
      "it): A8193\n";
  const struct {
    std::string args;
    int status;
    std::string out, err;
  } cases[] = {
      {"convert --quiet tall.cdf tall.wk1", 0, "", ""},
      {"convert -q missing.cdf tall.wk1", 1, "", "tolva: missing.cdf: No such file or directory\n"},
      {"convert --strict tall.cdf tall.wk1", 1,
       "8193 cells loaded from tall.cdf, 8193 cells saved to tall.wk1\n", "tolva: " + loss},
      {"convert --strict --quiet tall.cdf tall.wk1", 1, "", "tolva: " + loss},
      {"convert --strict a.cdf a.wk1", 0, "1 cells loaded from a.cdf, 1 cells saved to a.wk1\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = tolva(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // The file of a conversion with losses is written all the same.
  EXPECT_TRUE(file_exists(dir.file("tall.wk1")));
}

TEST(TolvaNames, AFileIsCreatedWithTheNameAsTyped) {
  TempDir dir;
  write_file(dir.file("write_L2.wk1"), read_file(kData + "korshen/data/write_L2.wk1"));
  write_file(dir.file("OUT.cdf"), "another file");
  Outcome r = tolva(dir, "convert write_L2.wk1 write_L2_out.cdf");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "12 cells loaded from write_L2.wk1, 12 cells saved to write_L2_out.cdf\n");
  EXPECT_TRUE(file_exists(dir.file("write_L2_out.cdf")));
  EXPECT_FALSE(file_exists(dir.file("write_l2_out.cdf")));
  // A file whose name differs only in case is another file.
  r = tolva(dir, "convert write_L2.wk1 out.cdf");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("OUT.cdf")), "another file");
  EXPECT_EQ(read_file(dir.file("out.cdf")), read_file(dir.file("write_L2_out.cdf")));
  // The session's save takes a Linux path in lower case, as convert does.
  std::filesystem::create_directory(dir.file("sub"));
  r = tolva(dir, "-c TOLVACALC -c KORSHEN -c 'load write_L2.wk1' -c 'save sub/x.wk1'");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("ok\nok\n"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(dir.file("sub/x.wk1")).substr(0, 6), std::string("\0\0\x02\0\x06\x04", 6));
}

TEST(TolvaNames, AReplacedFileKeepsItsPermissionsAndALinkStays) {
  namespace fs = std::filesystem;
  TempDir dir;
  write_file(dir.file("a.cdf"), "\"a\",1\r\n");
  const std::string saved = "\"a\",\"1\"\r\n\"\"\x1a";
  // A private file stays private when a save replaces it.
  write_file(dir.file("private.cdf"), "old");
  fs::permissions(dir.file("private.cdf"), fs::perms::owner_read | fs::perms::owner_write);
  Outcome r = tolva(dir, "convert a.cdf private.cdf");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("private.cdf")), saved);
  EXPECT_EQ(fs::status(dir.file("private.cdf")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // A save onto a symbolic link replaces the file it leads to, in another
  // directory too, and the link stays.
  fs::create_directories(dir.file("real"));
  fs::create_directories(dir.file("links"));
  write_file(dir.file("real/shared.cdf"), "old");
  fs::create_symlink("../real/shared.cdf", dir.file("links/shared.cdf"));
  r = tolva(dir, "convert a.cdf links/shared.cdf");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir.file("links/shared.cdf")));
  EXPECT_EQ(read_file(dir.file("real/shared.cdf")), saved);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("links")), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("real")), fs::directory_iterator()), 1);
  // The same for a CSV file, which tolva writes itself.
  write_file(dir.file("real/shared.csv"), "old");
  fs::permissions(dir.file("real/shared.csv"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("../real/shared.csv", dir.file("links/shared.csv"));
  r = tolva(dir, "convert a.cdf links/shared.csv");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir.file("links/shared.csv")));
  EXPECT_EQ(read_file(dir.file("real/shared.csv")), "a,1\n");
  EXPECT_EQ(fs::status(dir.file("real/shared.csv")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("real")), fs::directory_iterator()), 2);
}

TEST(TolvaConvertMany, EachFileKeepsItsNameWithTheNewExtension) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("in"));
  std::filesystem::create_directory(dir.file("out"));
  write_file(dir.file("in/Budget.CDF"), "\"a\",1\r\n");
  write_file(dir.file("in/people.cdf"), "\"b\",2\r\n");
  write_file(dir.file("in/bad.wk1"), "hello");
  Outcome r = tolva(dir, "convert in/Budget.CDF in/bad.wk1 in/people.cdf --to wk1 -o out");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "3 cells loaded from in/Budget.CDF, 3 cells saved to out/Budget.wk1\n"
            "3 cells loaded from in/people.cdf, 3 cells saved to out/people.wk1\n"
            "converted: 2\nconverted with losses: 0\nrefused: 1\nskipped: 0\n");
  EXPECT_EQ(r.err,
            "tolva: in/bad.wk1: not a worksheet: the first record is not a beginning-of-file "
            "record\n");
  EXPECT_TRUE(file_exists(dir.file("out/Budget.wk1")));
  EXPECT_TRUE(file_exists(dir.file("out/people.wk1")));
  EXPECT_FALSE(file_exists(dir.file("out/bad.wk1")));
  // Without -o beside the input; "--to=.EXT" as well.
  r = tolva(dir, "convert --to=.CDF out/Budget.wk1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3 cells loaded from out/Budget.wk1, 3 cells saved to out/Budget.CDF\n");
  EXPECT_EQ(read_file(dir.file("out/Budget.CDF")), "\"a\",\"1\"\r\n\"\"\x1a");
}

// Two files of one folder and one name with different extensions would make
// one output: both are converted, each under its whole name; one file named
// twice is converted once; an output is never its own input.
TEST(TolvaConvertMany, NoOutputReplacesAnotherOrItsInput) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("out"));
  write_file(dir.file("a.cdf"), "\"a\",1\r\n");
  write_file(dir.file("a.wks"), read_file(kData + "korshen/data/write_L1.wks"));
  write_file(dir.file("b.cdf"), "\"b\",2\r\n");
  Outcome r = tolva(dir, "convert a.cdf a.wks ./a.cdf b.cdf --to wk1 -o out");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "3 cells loaded from a.cdf, 3 cells saved to out/a.cdf.wk1\n"
            "12 cells loaded from a.wks, 12 cells saved to out/a.wks.wk1\n"
            "3 cells loaded from b.cdf, 3 cells saved to out/b.wk1\n"
            "converted: 2\nconverted with losses: 1\nrefused: 0\nskipped: 1\n");
  // The worksheet's month/day/year date is kept beside the sheet, which a
  // worksheet save does not write.
  EXPECT_EQ(r.err,
            "tolva: warning: out/a.wks.wk1: 1 cell format of the worksheet with no counterpart in "
            "the sheet, not saved: C3 (month/day/year date)\n");
  EXPECT_FALSE(file_exists(dir.file("out/a.wk1")));
  // The output would be the input: beside it, through a link, or as IN OUT.
  write_file(dir.file("self.cdf"), "\"s\",1\r\n");
  std::filesystem::create_symlink("self.cdf", dir.file("link.cdf"));
  r = tolva(dir, "convert self.cdf --to cdf");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tolva: self.cdf: not converted: the output self.cdf is this file itself\n");
  for (const char* args : {"convert self.cdf link.cdf", "convert link.cdf ./self.cdf"}) {
    r = tolva(dir, args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_NE(r.err.find("is this file itself"), std::string::npos) << r.err;
  }
  EXPECT_EQ(read_file(dir.file("self.cdf")), "\"s\",1\r\n");
  // An output that would be another input of the run takes the whole name.
  write_file(dir.file("c.cdf"), "\"c\",3\r\n");
  write_file(dir.file("c.wk1"), read_file(kData + "korshen/data/write_L1.wks"));
  r = tolva(dir, "convert -q c.cdf --to wk1 c.wk1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(file_exists(dir.file("c.cdf.wk1")));
  EXPECT_TRUE(file_exists(dir.file("c.wk1.wk1")));
  EXPECT_EQ(read_file(dir.file("c.wk1")), read_file(kData + "korshen/data/write_L1.wks"));
}

TEST(TolvaConvertMany, StandardOutputGetsTheWholeFile) {
  TempDir dir;
  write_file(dir.file("a.cdf"), "\"a\",1\r\n");
  const std::string expected = "\"a\",\"1\"\r\n\"\"\x1a";
  for (const char* args : {"convert a.cdf --to cdf -o -", "convert a.cdf - --to cdf"}) {
    SCOPED_TRACE(args);
    const Outcome r = tolva(dir, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "3 cells loaded from a.cdf, 3 cells saved to standard output\n");
  }
  // A failed save writes nothing there.
  write_file(dir.file("b.cdf"), "5");
  Outcome r = tolva(dir, "convert b.cdf --to dbf -o -");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tolva: standard output: row 1 must hold the field names as labels for a .DBF save; "
            "A1 is a number\n");
  r = tolva(dir, "convert a.cdf --to cdf -o - >/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tolva: cannot write to standard output\n");
}

TEST(TolvaUsage, ConventionsOfALinuxCommand) {
  TempDir dir;
  Outcome r = tolva(dir, "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("tolva (Tolvacalc companion suite) ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.back(), '\n');
  const Outcome help = tolva(dir, "--help");
  r = tolva(dir, "-h");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, help.out);
  const Outcome formats = tolva(dir, "formats");
  EXPECT_EQ(formats.status, 0);
  EXPECT_NE(formats.out.find("  .WK1       KORSHEN  yes   yes   Lotus 1-2-3 release 2 worksheet\n"),
            std::string::npos)
      << formats.out;
  EXPECT_NE(help.out.find(formats.out), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
  EXPECT_NE(help.out.find("quit, exit"), std::string::npos);
  const struct {
    const char* args;
    const char* message;
  } usage[] = {
      {"convert a.cdf -", "convert: output - needs --to EXT for its format"},
      {"conver a b", "unknown command conver (did you mean convert?)"},
      {"dumb x", "unknown command dumb (did you mean dump?)"},
      {"chekc x", "unknown command chekc (did you mean check?)"},
      {"dupm x", "unknown command dupm (did you mean dump?)"},
      // A format nothing writes is refused before any file is read.
      {"convert nosuch --to zzz -o out", "convert: --to zzz: no add-in writes files named .ZZZ"},
      {"convert nosuch --to dat",
       "convert: --to dat: files named .DAT are read only (KORBALT "
       "does not save)"},
      {"frobnicate",
       "unknown command frobnicate (and no file of that name to run as a session "
       "script)"},
      {"convert - a.cdf", "convert: standard input needs --from EXT for its format"},
      {"convert a.cdf b.cdf --to cdf -o -", "convert: standard output takes one file"},
      {"convert a.cdf b.cdf -o out", "convert: -o DIR goes with --to EXT"},
      {"convert a.cdf --to", "convert: --to needs a value"},
      {"convert a.cdf --to .", "convert: --to needs an extension such as wk1"},
      {"convert --to wk1", "convert: no file given"},
      {"convert --bogus a b", "convert: unknown option --bogus"},
      {"dump --to wk1 a.cdf", "dump: unknown option --to"},
      {"dump -", "dump: standard input needs --from EXT for its format"},
      {"show - A1", "show: standard input is not read; name a file"},
      {"-- a b", "one session script at most"},
      {"formats x", "formats takes no arguments"},
      {".", ".: a directory, not a session script"},
  };
  for (const auto& c : usage) {
    SCOPED_TRACE(c.args);
    r = tolva(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("tolva: ") + c.message + " (tolva --help explains)\n");
  }
  // -h or --help after a subcommand shows the help as well.
  for (const char* args : {"convert a.cdf --help", "dump -h a.cdf", "convert --bogus -h"}) {
    SCOPED_TRACE(args);
    r = tolva(dir, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, help.out);
    EXPECT_EQ(r.err, "");
  }
  // Text that standard output cannot take is a failure.
  for (const char* args : {"--help", "--version", "formats", "convert --help"}) {
    SCOPED_TRACE(args);
    r = tolva(dir, std::string(args) + " >/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tolva: cannot write to standard output\n");
  }
  // A session script named "-" is standard input; "--" ends the options,
  // so that a script whose name starts with "-" can be run.
  write_file(dir.file("-s"), "TOLVACALC\nnew\n");
  for (const char* args : {"- <-s", "-- -s", "-- <-s"}) {
    SCOPED_TRACE(args);
    r = tolva(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Tolvacalc is resident.\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(TolvaSession, HelpAndQuit) {
  TempDir dir;
  Outcome r = tolva(dir, "-c help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("  load NAME "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  quit, exit       end the session\n"), std::string::npos) << r.out;
  for (const char* args : {"-c quit -c TOLVACALC", "-c EXIT -c TOLVACALC"}) {
    r = tolva(dir, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "") << args;
  }
  r = tolva(dir, "< /dev/null; printf 'TOLVACALC\\nexit\\nchain\\n' | '" + kTolva + "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Tolvacalc is resident.\n");
}

TEST(TolvaSession, ReportOnWarnsAfterEachSaveAndKeepsTheSheet) {
  TempDir dir;
  write_file(dir.file("f.jsonl"), kFormulas);
  const Outcome plain =
      tolva(dir, "-c TOLVACALC -c KORSHEN -c KORCELT -c 'import f.jsonl' -c dump");
  const Outcome r =
      tolva(dir,
            "-c TOLVACALC -c KORSHEN -c KORCELT -c 'import f.jsonl' -c 'report on' "
            "-c 'save f.wks' -c 'save f.cdf' -c 'report off' -c 'save g.cdf' -c dump");
  EXPECT_EQ(r.status, 0);
  const std::string reports =
      "ok\n"
      "warning: f.wks: 1 formula saved as \"CANNOT CONVERT\": A1 (INDEX: no counterpart in a "
      ".WKS file)\n"
      "ok\n"
      "warning: f.cdf: 2 formulas saved as their values: A1, A2\n"
      "warning: f.cdf: 1 label read back as a number: B1\n"
      "ok\n";
  const size_t at = r.out.find(reports);
  ASSERT_NE(at, std::string::npos) << r.out;
  // The sheet after the saves is the one imported, settings included.
  const std::string dump = plain.out.substr(plain.out.find("{\"cell\""));
  EXPECT_EQ(r.out.substr(at + reports.size()), dump);
  EXPECT_EQ(read_file(dir.file("f.cdf")), read_file(dir.file("g.cdf")));
}

}  // namespace

// A session's failed load or save keeps its protocol line ("failed"), and
// the reason follows on standard error as convert gives it.
TEST(TolvaSessionFailures, SayTheReasonConvertGives) {
  TempDir dir;
  write_file(dir.file("f.jsonl"),
             "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":7,\"label\":\"x\"}\n");
  write_file(dir.file("bad.wk1"), "hello");
  const Outcome convert = tolva(dir, "convert bad.wk1 x.cdf");
  const struct {
    std::string args, out_end, err;
  } cases[] = {
      {"-c TOLVACALC -c 'import f.jsonl' -c 'save f2.dbf'", "failed\n",
       "tolva: f2.dbf: no resident add-in takes files named .DBF (KORDAVE does: run KORDAVE "
       "first)\n"},
      {"-c TOLVACALC -c KORSHEN -c 'load nosuch.wk1'", "failed\nname \"\"\n",
       "tolva: nosuch.wk1: No such file or directory\n"},
      {"-c TOLVACALC -c KORSHEN -c 'load bad.wk1'", "failed\nname \"\"\n", convert.err},
      {"-c TOLVACALC -c 'import f.jsonl' -c 'save nodir/x.xlsx'", "failed\n",
       "tolva: nodir/x.xlsx: "},
      {"-c TOLVACALC -c 'import nosuch.jsonl'", "import: cannot open nosuch.jsonl\n",
       "tolva: nosuch.jsonl: No such file or directory\n"},
      {"-c TOLVACALC -c 'import .'", "import: cannot open .\n",
       "tolva: .: a directory, not a file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = tolva(dir, c.args);
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.out.size(), c.out_end.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.out_end.size()), c.out_end);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}
