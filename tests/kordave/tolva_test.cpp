// KORDAVE end to end: the tolva program loading, dumping, converting and
// saving database files, with its console text and exit codes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "fake_ports.h"
#include "test_files.h"

namespace kordave_test {
namespace {

const std::string kTolva = std::string(SUITE_BIN_DIR) + "/tolva";
const std::string kData = std::string(SUITE_SOURCE_DIR) + "/tests/kordave/data/";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class Tolva : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kordave_tolva_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string path(const std::string& file) const { return dir_ + "/" + file; }

  // Runs tolva with `args` in the test's directory.
  Outcome tolva(const std::string& args) {
    const std::string command = "cd '" + dir_ + "' && '" + kTolva + "' " + args + " >'" +
                                path("stdout") + "' 2>'" + path("stderr") + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(path("stdout")),
            read_file(path("stderr"))};
  }
  std::string dir_;
};

// The cell lines of a dump (the settings line left off).
std::string cells_of(const std::string& dump) {
  const size_t settings = dump.find("{\"settings\"");
  return settings == std::string::npos ? dump : dump.substr(0, settings);
}

TEST_F(Tolva, DumpsAFileOfAnotherProgram) {
  write_file(path("write.dbf"), read_file(kData + "write.dbf"));
  const Outcome run = tolva("dump write.dbf");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(cells_of(run.out),
            "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":2,\"label\":\"N1\"}\n"
            "{\"cell\":\"B1\",\"row\":1,\"col\":2,\"kind\":2,\"label\":\"N2\"}\n"
            "{\"cell\":\"C1\",\"row\":1,\"col\":3,\"kind\":2,\"label\":\"N3\"}\n"
            "{\"cell\":\"D1\",\"row\":1,\"col\":4,\"kind\":2,\"label\":\"N4\"}\n"
            "{\"cell\":\"A2\",\"row\":2,\"col\":1,\"kind\":0,\"label\":\"TRUE    \"}\n"
            "{\"cell\":\"B2\",\"row\":2,\"col\":2,\"kind\":0,\"label\":\"FALSE   \"}\n"
            "{\"cell\":\"C2\",\"row\":2,\"col\":3,\"kind\":0,\"label\":\"        \"}\n"
            "{\"cell\":\"D2\",\"row\":2,\"col\":4,\"kind\":0,\"label\":\"sheetjs \"}\n"
            "{\"cell\":\"A3\",\"row\":3,\"col\":1,\"kind\":0,\"label\":\"foo     \"}\n"
            "{\"cell\":\"B3\",\"row\":3,\"col\":2,\"kind\":0,\"label\":\"bar     \"}\n"
            "{\"cell\":\"C3\",\"row\":3,\"col\":3,\"kind\":0,\"label\":\"41689   \"}\n"
            "{\"cell\":\"D3\",\"row\":3,\"col\":4,\"kind\":0,\"label\":\"0.3     \"}\n"
            "{\"cell\":\"A4\",\"row\":4,\"col\":1,\"kind\":0,\"label\":\"baz     \"}\n"
            "{\"cell\":\"B4\",\"row\":4,\"col\":2,\"kind\":0,\"label\":\"        \"}\n"
            "{\"cell\":\"C4\",\"row\":4,\"col\":3,\"kind\":0,\"label\":\"qux     \"}\n"
            "{\"cell\":\"D4\",\"row\":4,\"col\":4,\"kind\":0,\"label\":\"        \"}\n");
  for (const char* field :
       {"\"load_done\":1",
        "\"title_row\":1,\"title_rows\":1,\"title_column\":1,\"title_columns\":0",
        "\"cursor_row\":2,\"cursor_column\":1", "\"widths\":{\"A\":8,\"B\":8,\"C\":8,\"D\":8}"}) {
    EXPECT_NE(run.out.find(field), std::string::npos) << field;
  }
}

TEST_F(Tolva, ConvertsToDelimitedTextAndBackToTheSameBytes) {
  const Bytes original = read_file(kData + "write.dbf");
  write_file(path("write.dbf"), original);
  Outcome run = tolva("convert write.dbf out.cdf");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "16 cells loaded from write.dbf, 16 cells saved to out.cdf\n");
  run = tolva("convert out.cdf back.dbf");
  EXPECT_EQ(run.status, 0) << run.err;
  Bytes back = read_file(path("back.dbf"));
  ASSERT_EQ(back.size(), original.size());
  back.replace(1, 3, original.substr(1, 3));  // the date of the save
  EXPECT_EQ(back, original);
}

// The later layouts are tolva's own reader's: convert takes them, while
// KORDAVE in a session keeps to dBASE II and III.
TEST_F(Tolva, LaterLayoutsConvertWhileKordaveRefusesThem) {
  const struct {
    const char* file;
    const char* first_record;  // the .CDF's second line (KORCELT quotes every field)
  } cases[] = {
      {"d11.dbf",
       "\"test1     \",\"1111111.11\",\"Memo:         1\",\"T\",\"20111111\",\"1111111.11\","
       "\"[OLE object]\",\"[binary memo]\",\"1111111111\",\"2011-11-11 "
       "11:11:11\",\"11111111111111112\",\"1\""},
      {"vfp3.dbf",
       "\"test1     \",\"123.45\",\"12.345\",\"1234.1\",\"19170219\",\"1917-02-19 00:00:00\","
       "\"1231.4\",\"123234\",\"T\",\"Memo:        10\",,\"SheetJS \",\"Memo:         9\""},
  };
  for (const auto& c : cases) {
    write_file(path(c.file), read_file(kData + c.file));
    const Outcome run = tolva(std::string("convert -q ") + c.file + " out.cdf");
    EXPECT_EQ(run.status, 0) << c.file << run.err;
    const std::string cdf = read_file(path("out.cdf"));
    const size_t line = cdf.find("\r\n") + 2;
    EXPECT_EQ(cdf.substr(line, cdf.find("\r\n", line) - line), c.first_record) << c.file;
    const Outcome session = tolva(std::string("-c TOLVACALC -c KORDAVE -c 'load ") + c.file + "'");
    EXPECT_EQ(session.status, 1) << c.file;
  }
}

TEST_F(Tolva, SavesAVersion2FileWhenStartedWithSlash2) {
  write_file(path("people.cdf"),
             "\"NAME\",\"AMT\",\"OK\"\r\n\"Ann\",12.5,\"Y\"\r\n\"Bob\",-3,\"n\"");
  const Outcome run = tolva(
      "-c TOLVACALC -c KORCELT -c 'KORDAVE /2' -c 'load PEOPLE.CDF' -c 'save PEOPLE.DBF' "
      "-c 'KORDAVE /2 /U' -c 'load PEOPLE.DBF'");
  // The last load fails (see below), so the run exits 1.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("KORDAVE is loading."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("KORDAVE is unloading."), std::string::npos) << run.out;
  const Bytes file = read_file(path("PEOPLE.DBF"));
  ASSERT_EQ(file.size(), 521u + 2u * 10u + 1u);
  EXPECT_EQ(file[0], '\x02');
  EXPECT_EQ(file.substr(1, 2), Bytes("\x02\x00", 2));
  EXPECT_EQ(file.substr(6, 2), Bytes("\x0A\x00", 2));
  EXPECT_EQ(file.substr(8, 16), Bytes("NAME\0\0\0\0\0\0\0C\x03\0\0\0", 16));
  EXPECT_EQ(file.substr(24, 16), Bytes("AMT\0\0\0\0\0\0\0\0N\x05\0\0\x02", 16));
  EXPECT_EQ(file.substr(521), " Ann 12.5Y Bob   -3n\x1A");
  // Once KORDAVE is unloaded nobody takes the .DBF name: the load fails.
  EXPECT_NE(run.out.rfind("failed"), std::string::npos) << run.out;

  // Loaded back, the dBASE II file gives the table.
  const Outcome dump = tolva("dump PEOPLE.DBF");
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(cells_of(dump.out),
            "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":2,\"label\":\"NAME\"}\n"
            "{\"cell\":\"B1\",\"row\":1,\"col\":2,\"kind\":2,\"label\":\"AMT\"}\n"
            "{\"cell\":\"C1\",\"row\":1,\"col\":3,\"kind\":2,\"label\":\"OK\"}\n"
            "{\"cell\":\"A2\",\"row\":2,\"col\":1,\"kind\":0,\"label\":\"Ann\"}\n"
            "{\"cell\":\"B2\",\"row\":2,\"col\":2,\"kind\":128,\"dec\":2,\"fmt\":64,"
            "\"number\":\"12.5\"}\n"
            "{\"cell\":\"C2\",\"row\":2,\"col\":3,\"kind\":2,\"label\":\"Y\"}\n"
            "{\"cell\":\"A3\",\"row\":3,\"col\":1,\"kind\":0,\"label\":\"Bob\"}\n"
            "{\"cell\":\"B3\",\"row\":3,\"col\":2,\"kind\":128,\"dec\":2,\"fmt\":64,"
            "\"number\":\"-3\"}\n"
            "{\"cell\":\"C3\",\"row\":3,\"col\":3,\"kind\":2,\"label\":\"n\"}\n");
}

TEST_F(Tolva, RefusedSavesFailAndKeepTheOldFile) {
  struct Case {
    const char* what;
    const char* cdf;
    const char* reason;
  };
  const std::string wide = std::string(128, ',') + "1";
  const Case cases[] = {
      {"a number in row 1", "\"A\",5\r\n\"x\",\"y\"",
       "tolva: out.dbf: row 1 must hold the field names as labels for a .DBF save; B1 is a "
       "number\n"},
      {"a column without data", "\"A\",\"B\"\r\n\"x\"",
       "tolva: out.dbf: column B holds no data below row 1; every field of a .DBF save needs a "
       "value\n"},
      {"129 columns", wide.c_str(),
       "tolva: out.dbf: 129 columns: a dBASE III table holds 128 fields\n"},
  };
  for (const Case& c : cases) {
    write_file(path("in.cdf"), c.cdf);
    write_file(path("out.dbf"), "old");
    const Outcome run = tolva("convert in.cdf out.dbf");
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.err, c.reason) << c.what;
    EXPECT_EQ(read_file(path("out.dbf")), "old") << c.what;
  }
}

TEST_F(Tolva, ThirtyThreeColumnsNeedVersion3) {
  std::string cdf;
  for (int row = 0; row < 2; ++row) {
    for (int k = 1; k <= 33; ++k) {
      cdf += (k > 1 ? "," : "") + (row == 0 ? "\"F" + std::to_string(k) + "\"" : std::to_string(k));
    }
    cdf += "\r\n";
  }
  write_file(path("wide.cdf"), cdf);
  Outcome run =
      tolva("-c TOLVACALC -c KORCELT -c 'KORDAVE /2' -c 'load WIDE.CDF' -c 'save WIDE.DBF'");
  EXPECT_NE(run.out.find("failed"), std::string::npos) << run.out;
  run = tolva("convert wide.cdf wide.dbf");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(path("wide.dbf")).substr(0, 1), "\x03");
}

// Number fields that hold their values: a CSV's 0.123456 keeps its six
// decimals, every width holds its decimals, a point and a digit; a formula's
// value rounded to its field's decimals is reported with the value the
// sheet holds.
TEST_F(Tolva, NumberFieldsHoldTheirValuesOrSaySo) {
  write_file(path("n.csv"), "A,B,C\n0.123456,1,+3\n2.5,2,4\n");
  Outcome run = tolva("convert n.csv n.dbf");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const Bytes table = read_file(path("n.dbf"));
  ASSERT_GT(table.size(), 32u * 4u + 1u);
  EXPECT_EQ(table.substr(32 + 11, 7), Bytes("N\0\0\0\0\x08\x06", 7));
  EXPECT_EQ(table.substr(64 + 11, 7), Bytes("N\0\0\0\0\x04\x02", 7));
  EXPECT_EQ(table.substr(96 + 11, 7), Bytes("N\0\0\0\0\x05\x02", 7));
  EXPECT_EQ(table.substr(32 * 4 + 1), " 0.123456   1   +3      2.5   2    4\x1A");
  write_file(path("f.jsonl"),
             "{\"row\":1,\"col\":1,\"kind\":7,\"label\":\"V\"}\n"
             "{\"row\":2,\"col\":1,\"kind\":129,\"dec\":15,\"fmt\":255,"
             "\"value\":0.043406878805424154,\"formula\":\"1/3\"}\n"
             "{\"row\":3,\"col\":1,\"kind\":129,\"dec\":15,\"fmt\":255,\"value\":2,"
             "\"formula\":\"1+1\"}\n");
  run = tolva("-c TOLVACALC -c KORSHEN -c 'import f.jsonl' -c 'save F.WK1'");
  EXPECT_EQ(run.status, 0) << run.err;
  run = tolva("convert F.WK1 f.dbf");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "tolva: warning: f.dbf: 2 formulas saved as their values: A2, A3\n"
            "tolva: warning: f.dbf: 1 value saved with fewer digits than the sheet holds: A2 "
            "(0.043406878805424154 to 0.04)\n");
  EXPECT_EQ(read_file(path("f.dbf")).substr(32 * 2 + 1), "      0.04      2.00\x1A");
}

TEST_F(Tolva, NumbersInExponentFormAreSavedInPlainDigits) {
  write_file(path("costs.cdf"),
             "\"Item\",\"Cost\"\r\nTravel,1.5E+3\r\nHotel,1E20\r\nBig,123456789012345678\r\n"
             "Tiny,-2.5e-3");
  Outcome run = tolva("convert costs.cdf costs.dbf");
  EXPECT_EQ(run.status, 0) << run.err;
  const Bytes file = read_file(path("costs.dbf"));
  // The field holds the widest part before the point and the most decimals.
  ASSERT_EQ(file.size(), 32u + 2u * 32u + 1u + 4u * 33u + 1u);
  EXPECT_EQ(file.substr(64, 18), Bytes("Cost\0\0\0\0\0\0\0N\0\0\0\0\x1A\x04", 18));
  EXPECT_EQ(file.substr(97),
            " Travel                      1500"
            " Hotel      100000000000000000000"
            " Big           123456789012345678"
            " Tiny                     -0.0025\x1A");
  run = tolva("dump costs.dbf");
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* number : {"\"number\":\"1500\"", "\"number\":\"100000000000000000000\"",
                             "\"number\":\"123456789012345678\"", "\"number\":\"-0.0025\""}) {
    EXPECT_NE(run.out.find(number), std::string::npos) << number;
  }
}

TEST_F(Tolva, TablesOfMoreThan9998RecordsRoundTrip) {
  // 9,999 rows of 4 columns below the title row: written and loaded back.
  std::string cdf = "\"A\",\"B\",\"C\",\"D\"";
  for (int r = 1; r <= 9999; ++r) {
    cdf += "\r\n" + std::to_string(r) + ",\"x" + std::to_string(r) + "\"," + std::to_string(r) +
           ".5,\"y\"";
  }
  write_file(path("bd.cdf"), cdf);
  Outcome run = tolva("convert bd.cdf bd.dbf");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "40000 cells loaded from bd.cdf, 40000 cells saved to bd.dbf\n");
  run = tolva("convert bd.dbf bd2.cdf");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "40000 cells loaded from bd.dbf, 40000 cells saved to bd2.cdf\n");
  const Bytes back = read_file(path("bd2.cdf"));
  const std::string head = "\"A\",\"B\",\"C\",\"D\"\r\n\"1\",\"x1   \",\"1.5\",\"y\"\r\n";
  const std::string tail = "\r\n\"9999\",\"x9999\",\"9999.5\",\"y\"\x1A";
  ASSERT_GT(back.size(), head.size() + tail.size());
  EXPECT_EQ(back.substr(0, head.size()), head);
  EXPECT_EQ(back.substr(back.size() - tail.size()), tail);
}

TEST_F(Tolva, ATableLoadsWhileItsRecordsFitTheSheet) {
  // 65534 records fill the sheet's rows below the title row; one more
  // cannot load.
  for (const uint32_t count : {65534u, 65535u}) {
    write_file(path("big.dbf"), dbf3({{"A", 'C', 1}}, std::vector<Bytes>(count, " x")));
    const Outcome run = tolva("convert big.dbf big.cdf");
    if (count == 65534) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, "65535 cells loaded from big.dbf, 65535 cells saved to big.cdf\n");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err,
                "tolva: big.dbf: a dBASE III table (version byte 0x03) of 65,535 records: the "
                "sheet holds 65,534 below the row of field names\n");
    }
  }
}

}  // namespace
}  // namespace kordave_test
