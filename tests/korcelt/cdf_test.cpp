// KORCELT through the spreadsheet's request chain: file bytes to cells on
// load, cells to file bytes on save, the number rule, refusals and failed
// saves.
#include "korcelt/cdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "addin/sheet_settings.h"
#include "addin/support.h"
#include "host/session.h"
#include "korcelt/program.h"
#include "pc/dos.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// A cell as "row,column,kind,text" (text: the label or number text, or for
// a formula or binary number its value).
std::string describe(const host::Cell& c) {
  return std::to_string(c.row) + "," + std::to_string(c.column) + "," + std::to_string(c.kind) +
         "," + c.text();
}

class CdfTest : public ::testing::Test {
 protected:
  CdfTest() : s_({&korcelt::program()}) {
    s_.start_host();
    s_.run(korcelt::program(), "");
    s_.take_output();
  }
  ~CdfTest() override { pc::dos::reset(); }

  std::vector<std::string> load_bytes(const std::string& bytes, bool* ok = nullptr) {
    std::string path = dir_.file("IN.CDF");
    write_file(path, bytes);
    bool loaded = s_.load(path);
    if (ok) *ok = loaded;
    std::vector<std::string> out;
    for (const host::Cell& c : s_.cells()) out.push_back(describe(c));
    return out;
  }
  uint8_t load_done() { return addin::settings_byte(s_.settings(), sheet::kSetLoadDone); }

  TempDir dir_;
  host::Session s_;
};

using Cells = std::vector<std::string>;

TEST_F(CdfTest, LoadTurnsLinesIntoRowsAndFieldsIntoCells) {
  const std::string f300(300, 'f');
  const struct {
    const char* what;
    std::string bytes;
    Cells cells;
  } cases[] = {
      {"empty fields", "a,,b", {"1,1,7,a", "1,2,7,", "1,3,7,b"}},
      {"last line ends in CR LF", "a\r\nb\r\n", {"1,1,7,a", "2,1,7,b", "3,1,7,"}},
      {"comma inside quotes", "\"x,y\",3", {"1,1,7,x,y", "1,2,128,3"}},
      {"doubled quote", "\"a\"\"b\"", {"1,1,7,a\"b"}},
      {"quote opening inside a field", "a\"b,c\"d", {"1,1,7,ab,cd"}},
      {"CR inside quotes ends the row", "\"a\rb\",c", {"1,1,7,a", "2,1,7,b,c"}},
      {"LF alone ends a line as CR LF does", "a\nb\n", {"1,1,7,a", "2,1,7,b", "3,1,7,"}},
      {"control characters dropped", "a\tb\x01", {"1,1,7,ab"}},
      {"empty file", "", {"1,1,7,"}},
      {"^Z ends the data", "x\x1a,y\r\nz", {"1,1,7,x"}},
      {"^Z alone", "\x1a", {"1,1,7,"}},
      {"number trimmed, label kept whole",
       " 12 , 12a ,1 2",
       {"1,1,128,12", "1,2,7, 12a ", "1,3,7,1 2"}},
      {"closing quote then comma", "\"a\",b", {"1,1,7,a", "1,2,7,b"}},
      {"quoted number is a number", "\"1.5\"", {"1,1,128,1.5"}},
      {"code page 437 bytes pass", "\x84\xe1", {"1,1,7,\x84\xe1"}},
      // A field is never split: it is cut to its first 255 characters, a
      // label whatever it held, and the next field keeps its column.
      {"300 characters cut to a label of 255",
       f300 + ",x",
       {"1,1,7," + f300.substr(0, 255), "1,2,7,x"}},
      {"a number of 300 digits cut to a label",
       std::string(300, '1') + ",2",
       {"1,1,7," + std::string(255, '1'), "1,2,128,2"}},
      {"quoted stretches and commas past the cut",
       "\"" + f300 + ",\"\"x\",3\r\ny",
       {"1,1,7," + f300.substr(0, 255), "1,2,128,3", "2,1,7,y"}},
      {"a lone CR", "\r", {"1,1,7,", "2,1,7,"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool ok = false;
    EXPECT_EQ(load_bytes(c.bytes, &ok), c.cells);
    EXPECT_TRUE(ok);
    EXPECT_EQ(load_done(), 1);
  }
}

// Files written on Linux end their lines with a bare LF: it ends the line
// as a CR does, in quotes or not, while the LF of a CR LF pair is still
// dropped, also when a 512-byte block ends between the two.
TEST_F(CdfTest, BareLfEndsALineAsCrDoes) {
  const std::string p255(255, 'p');
  const std::string p511(511, 'p');
  const std::string p512(512, 'p');
  const Cells long_row = {"1,1,7," + p255};
  auto then = [](Cells cells, const Cells& more) {
    cells.insert(cells.end(), more.begin(), more.end());
    return cells;
  };
  const struct {
    const char* what;
    std::string bytes;
    Cells cells;
  } cases[] = {
      {"LF first in the file", "\nx", {"1,1,7,", "2,1,7,x"}},
      {"LF inside quotes ends the row", "\"a\nb\",c", {"1,1,7,a", "2,1,7,b,c"}},
      {"LF after a closing quote", "\"x\"\ny", {"1,1,7,x", "2,1,7,y"}},
      {"CR LF then a bare LF", "a\r\n\nb", {"1,1,7,a", "2,1,7,", "3,1,7,b"}},
      {"LF then CR", "a\n\rb", {"1,1,7,a", "2,1,7,", "3,1,7,b"}},
      {"numbers and empty fields",
       "1,,2\n-.5\n",
       {"1,1,128,1", "1,2,7,", "1,3,128,2", "2,1,128,-.5", "3,1,7,"}},
      {"CR at a block end, its LF at the next start", p511 + "\r\nx", then(long_row, {"2,1,7,x"})},
      {"bare LF at a block end", p511 + "\nx", then(long_row, {"2,1,7,x"})},
      {"bare LF at a block start", p512 + "\nx", {"1,1,7," + p255, "2,1,7,x"}},
      {"CR LF across blocks, then a bare LF", p511 + "\r\n\nx",
       then(long_row, {"2,1,7,", "3,1,7,x"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool ok = false;
    EXPECT_EQ(load_bytes(c.bytes, &ok), c.cells);
    EXPECT_TRUE(ok);
    EXPECT_EQ(load_done(), 1);
  }
}

TEST_F(CdfTest, LfOnlyFilesLoadAsTheirCrLfTwins) {
  std::string peer =
      read_file(std::string(SUITE_SOURCE_DIR) + "/tests/korcelt/data/peer_ssconvert.cdf");
  ASSERT_FALSE(peer.empty());
  const std::string twins[] = {
      "a\r\nb\r\n",
      "\"x,y\",3\r\n\r\n\"a\"\"b\"\r\n",
      "\r\n\r\n,,\r\n 12 \r\n\x1a\r\nz",
      std::string(300, 'f') + "\r\n" + std::string(600, 'g') + "\r\nend",
      peer,
  };
  for (const std::string& crlf : twins) {
    std::string lf;
    for (size_t i = 0; i < crlf.size(); ++i) {
      if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') continue;
      lf.push_back(crlf[i]);
    }
    SCOPED_TRACE(lf.substr(0, 40));
    ASSERT_NE(lf, crlf);
    const Cells expected = load_bytes(crlf);
    EXPECT_EQ(load_bytes(lf), expected);
  }
}

TEST(NumberRule, DecidesBetweenNumberAndLabel) {
  const struct {
    const char* text;
    bool number;
  } cases[] = {
      {".5", true},     {"-.5", true},   {"+3", true},   {"1.", true},   {"1e5", true},
      {"2.5E-3", true}, {" 12 ", true},  {"1e+5", true}, {"+.5", true},  {"1.e3", true},
      {"007", true},    {"+", false},    {"-", false},   {".", false},   {"1e", false},
      {"1.2.3", false}, {"1 2", false},  {"12a", false}, {"", false},    {"  ", false},
      {"+.", false},    {"-.e5", false}, {"1e+", false}, {"E5", false},  {"1e5.", false},
      {"1e5x", false},  {"--1", false},  {"1,5", false}, {"\t1", false}, {"1e 5", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    std::string t = c.text;
    EXPECT_EQ(korcelt::is_number(reinterpret_cast<const uint8_t*>(t.data()),
                                 static_cast<uint16_t>(t.size())),
              c.number);
  }
}

TEST_F(CdfTest, FieldsCutAreNotedWithTheirLengths) {
  bool ok = false;
  const std::string f(70000, 'f');
  load_bytes("a," + f + ",b\r\n" + std::string(256, '1') + "\r\n" + std::string(255, 'e'), &ok);
  EXPECT_TRUE(ok);
  const addin::LoadRecord& cut = addin::last_load(korcelt::program());
  ASSERT_EQ(cut.changed, 2u);
  EXPECT_EQ(cut.changed_rows[0], 1);
  EXPECT_EQ(cut.changed_columns[0], 2);
  EXPECT_EQ(cut.changed_amounts[0], 70000u);
  EXPECT_EQ(cut.changed_rows[1], 2);
  EXPECT_EQ(cut.changed_columns[1], 1);
  EXPECT_EQ(cut.changed_amounts[1], 256u);
  load_bytes("x", &ok);
  EXPECT_EQ(addin::last_load(korcelt::program()).changed, 0u);
}

TEST_F(CdfTest, FieldsPastTheLastColumnAreDropped) {
  std::string line;
  for (int i = 1; i <= 260; ++i) line += std::to_string(i) + (i < 260 ? "," : "");
  bool ok = false;
  Cells cells = load_bytes(line + "\r\nnext", &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(cells.size(), 255u);
  EXPECT_EQ(cells[253], "1,254,128,254");
  EXPECT_EQ(cells[254], "2,1,7,next");
}

TEST_F(CdfTest, RefusedCellEndsTheLoadWithoutTheDoneFlag) {
  s_.set_limit(2);
  std::string path = dir_.file("R.CDF");
  write_file(path, "a,b,c\r\nd\r\n");
  std::string after;
  EXPECT_FALSE(s_.load(path, &after));
  EXPECT_EQ(after, "");
  EXPECT_EQ(s_.cell_count(), 2u);
  EXPECT_EQ(load_done(), 0);
}

TEST_F(CdfTest, SaveWritesEveryCellQuoted) {
  const struct {
    const char* what;
    void (*fill)(host::Session&);
    std::string bytes;
  } cases[] = {
      {"empty sheet", [](host::Session&) {}, "\x1a"},
      {"rows and columns skipped",
       [](host::Session& s) {
         s.put_label(1, 2, 7, "x");
         s.put_label(3, 1, 0, "y");
       },
       ",\"x\"\r\n\r\n\"y\"\x1a"},
      {"quotes doubled", [](host::Session& s) { s.put_label(1, 1, 2, "a\"b\""); },
       "\"a\"\"b\"\"\"\x1a"},
      {"number text as held",
       [](host::Session& s) {
         s.put_number(1, 1, "1.50", 2, 0);
         s.put_label(1, 3, 7, "");
       },
       "\"1.50\",,\"\"\x1a"},
      {"formula by its value",
       [](host::Session& s) {
         s.put_formula(1, 1, 3.0, {0x80, 0x01, 0x02});
         s.put_formula(2, 2, 0.5, {});
       },
       "\"3\"\r\n,\"0.5\"\x1a"},
      {"binary number by its value", [](host::Session& s) { s.put_binary(1, 1, -2.25); },
       "\"-2.25\"\x1a"},
      {"values that are not finite as the sheet's error value",
       [](host::Session& s) {
         s.put_binary(1, 1, HUGE_VAL);
         s.put_binary(1, 2, -HUGE_VAL);
         s.put_formula(1, 3, std::nan(""), {0x80, 0x01, 0x02});
       },
       "\"ERR\",\"ERR\",\"ERR\"\x1a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s_.new_sheet();
    c.fill(s_);
    std::string path = dir_.file("out.cdf");
    ASSERT_TRUE(s_.save(dir_.file("OUT.CDF")));
    EXPECT_EQ(read_file(path), c.bytes);
  }
}

TEST_F(CdfTest, SavedNumbersLoadBackAsNumbers) {
  s_.put_number(1, 1, "-12.5");
  s_.put_label(1, 2, 7, "he said \"no\", twice");
  s_.put_binary(2, 1, 1e20);
  ASSERT_TRUE(s_.save(dir_.file("RT.CDF")));
  bool ok = false;
  Cells cells = load_bytes(read_file(dir_.file("rt.cdf")), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(cells, (Cells{"1,1,128,-12.5", "1,2,7,he said \"no\", twice", "2,1,128,1E+20"}));
}

TEST_F(CdfTest, FailedSaveKeepsTheOldFile) {
  std::string path = dir_.file("keep.cdf");
  write_file(path, "old contents");
  // A file of the user's that has the name older versions gave their
  // temporary file.
  write_file(dir_.file("TLVSAVE.$$$"), "mine");
  const std::set<std::string> files = {"keep.cdf", "TLVSAVE.$$$"};
  for (int i = 0; i < 600; ++i) s_.put_label(static_cast<uint16_t>(i + 1), 1, 7, "row");
  const struct {
    const char* what;
    void (*arm)();
  } faults[] = {
      {"write error",
       [] { pc::dos::inject_error(pc::dos::Op::kWrite, pc::dos::kAccessDenied, 1); }},
      {"short write", [] { pc::dos::inject_short_write(10, 2); }},
      {"flush error",
       [] { pc::dos::inject_error(pc::dos::Op::kWrite, pc::dos::kAccessDenied, 8); }},
      {"short flush", [] { pc::dos::inject_short_write(10, 8); }},
      {"create error", [] { pc::dos::inject_error(pc::dos::Op::kCreate, pc::dos::kAccessDenied); }},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.what);
    f.arm();
    std::string after;
    EXPECT_FALSE(s_.save(dir_.file("KEEP.CDF"), &after));
    pc::dos::clear_faults();
    EXPECT_EQ(after, dir_.file("KEEP.CDF"));
    EXPECT_EQ(read_file(path), "old contents");
    EXPECT_EQ(testing_support::dir_entries(dir_.path()), files);
  }
  ASSERT_TRUE(s_.save(dir_.file("KEEP.CDF")));
  EXPECT_EQ(read_file(path).size(), 600u * 7 - 2 + 1);
  EXPECT_EQ(testing_support::dir_entries(dir_.path()), files);
  EXPECT_EQ(read_file(dir_.file("TLVSAVE.$$$")), "mine");
}

TEST_F(CdfTest, HostileBytesLoadWithinTheLimits) {
  // Random files made mostly of the characters the reader branches on.
  const char alphabet[] = {'"', ',', '\r', '\n', 0x1a, ' ', '1', '.', 'e', '-', 'a', 0, '\xff'};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    size_t n = next() % 3000;
    for (size_t i = 0; i < n; ++i) {
      bytes.push_back(next() % 8 == 0 ? static_cast<char>(next())
                                      : alphabet[next() % sizeof alphabet]);
    }
    bool ok = false;
    load_bytes(bytes, &ok);
    ASSERT_TRUE(ok) << round;
    for (const host::Cell& c : s_.cells()) {
      ASSERT_GE(c.column, 1);
      ASSERT_LE(c.column, 254);
      ASSERT_LE(c.text().size(), 255u);
    }
  }
}

// A file written by another spreadsheet program: gnumeric's ssconvert saved
// tests/korcelt/data/peer_source.csv as CSV with CR LF line ends.
const Cells kPeerCells = {
    "1,1,7,Item",   "1,2,7,Amount",         "1,3,7,Note",   "2,1,7,Smith, John",
    "2,2,128,12.5", "2,3,7,He said \"hi\"", "3,1,7,",       "3,2,7,",
    "3,3,128,-3",   "4,1,7,Widget",         "4,2,128,1000", "4,3,7,",
    "5,1,7,Tabin",  "5,2,128,0.25",         "5,3,7,a,b,c",  "6,1,7,",
};

TEST_F(CdfTest, LoadsACsvWrittenByAnotherProgram) {
  std::string data =
      read_file(std::string(SUITE_SOURCE_DIR) + "/tests/korcelt/data/peer_ssconvert.cdf");
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(load_bytes(data), kPeerCells);
}

// The CSV that ssconvert read, with its LF line ends as written on Linux.
TEST_F(CdfTest, LoadsALinuxCsvFile) {
  std::string data =
      read_file(std::string(SUITE_SOURCE_DIR) + "/tests/korcelt/data/peer_source.csv");
  ASSERT_NE(data.find('\n'), std::string::npos);
  ASSERT_EQ(data.find('\r'), std::string::npos);
  EXPECT_EQ(load_bytes(data), kPeerCells);
}

TEST_F(CdfTest, LoadsWhatSsconvertWritesNow) {
  if (std::system("command -v ssconvert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ssconvert";
  std::string out = dir_.file("peer.txt");
  std::string cmd = "ssconvert -O 'eol=windows' '" + std::string(SUITE_SOURCE_DIR) +
                    "/tests/korcelt/data/peer_source.csv' '" + out +
                    "' -T Gnumeric_stf:stf_assistant >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(load_bytes(read_file(out)), kPeerCells);
}

// ssconvert's own default line ends on Linux: bare LF.
TEST_F(CdfTest, LoadsWhatSsconvertWritesWithLinuxLineEnds) {
  if (std::system("command -v ssconvert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ssconvert";
  std::string out = dir_.file("peer.txt");
  std::string cmd = "ssconvert -O 'eol=unix' '" + std::string(SUITE_SOURCE_DIR) +
                    "/tests/korcelt/data/peer_source.csv' '" + out +
                    "' -T Gnumeric_stf:stf_assistant >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string data = read_file(out);
  ASSERT_EQ(data.find('\r'), std::string::npos);
  EXPECT_EQ(load_bytes(data), kPeerCells);
}

}  // namespace
