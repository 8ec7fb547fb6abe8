// The memo texts of a dBASE III table: the header's memo fields and
// language-driver byte, memo blocks of 512 bytes ended by 0x1A 0x1A, and
// hostile memo files (block numbers past the end, no end mark, numbers
// that are not numbers) that give warnings and stay inside their buffers.
#include "tolva/dbase_memo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "addin/support.h"
#include "host/session.h"
#include "kordave/program.h"
#include "tolva/session_io.h"

namespace {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/host_memo_XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string path = path_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A dBASE III table: NAME (C 6) and NOTE (M 10), one record a pair.
std::string table(uint8_t driver, const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string h(32, '\0');
  h[0] = '\x83';
  h[1] = 89, h[2] = 3, h[3] = 15;
  h[4] = static_cast<char>(rows.size());
  h[8] = 32 + 2 * 32 + 1;
  h[10] = 1 + 6 + 10;
  h[29] = static_cast<char>(driver);
  const auto field = [](const char* name, char type, int length) {
    std::string d(32, '\0');
    d.replace(0, std::string(name).size(), name);
    d[11] = type;
    d[16] = static_cast<char>(length);
    return d;
  };
  std::string t = h + field("NAME", 'C', 6) + field("NOTE", 'M', 10) + "\x0D";
  for (const auto& [name, block] : rows) {
    t += " " + (name + "      ").substr(0, 6) + (std::string(10, ' ') + block).substr(block.size());
  }
  return t + "\x1A";
}

// A memo file: the header block, then each text in blocks of its own,
// ended by 0x1A 0x1A and padded to the block.
std::string memo_file(const std::vector<std::string>& texts) {
  std::string m(512, '\0');
  std::string body;
  for (const std::string& t : texts) {
    std::string block = t + "\x1A\x1A";
    block.resize((block.size() + 511) / 512 * 512, '\0');
    body += block;
  }
  const uint32_t next = static_cast<uint32_t>(1 + body.size() / 512);
  for (int i = 0; i < 4; ++i) m[i] = static_cast<char>(next >> (8 * i));
  return m + body;
}

TEST(DbaseTable, TheHeaderGivesTheMemoColumnsAndTheLanguageDriver) {
  TempDir dir;
  tolva::DbaseTable t;
  ASSERT_TRUE(tolva::read_dbase_table(dir.write("a.dbf", table(0x65, {{"Ann", "1"}})), &t));
  EXPECT_EQ(t.version, 3);
  EXPECT_EQ(t.driver, 0x65);
  EXPECT_EQ(t.memo_columns, std::vector<uint8_t>{2});
  EXPECT_FALSE(tolva::read_dbase_table(dir.write("b.dbf", "\x04xyz"), &t));
  EXPECT_FALSE(tolva::read_dbase_table(dir.write("c.dbf", "\x83\x59"), &t));
  EXPECT_FALSE(tolva::read_dbase_table(dir.file("none.dbf"), &t));
  // Cut inside the descriptors: the whole ones count.
  ASSERT_TRUE(
      tolva::read_dbase_table(dir.write("d.dbf", table(0, {{"A", "1"}}).substr(0, 70)), &t));
  EXPECT_EQ(t.memo_columns, std::vector<uint8_t>{});
}

struct MemoCase {
  const char* what;
  std::string file;
  std::string field;
  tolva::MemoStatus status;
  std::string text;
};

TEST(MemoFile, BlocksAreReadToTheirEndMarkAndHostileOnesStayInside) {
  using S = tolva::MemoStatus;
  const std::string two = memo_file({"first", std::string(600, 'x') + "\r\nend"});
  const MemoCase kCases[] = {
      {"first memo", two, "         1", S::kText, "first"},
      {"zero-padded number", two, "0000000001", S::kText, "first"},
      {"two blocks long", two, "         2", S::kText, std::string(600, 'x') + "\r\nend"},
      {"blank field", two, "          ", S::kNone, ""},
      {"block 0", two, "         0", S::kNone, ""},
      {"past the end", two, "         9", S::kPastEnd, ""},
      {"far past the end", two, "9999999999", S::kPastEnd, ""},
      {"not a number", two, "   12x    ", S::kBadNumber, ""},
      {"blank inside", two, "   1 2    ", S::kBadNumber, ""},
      {"no end mark", std::string(512, '\0') + "open text", "         1", S::kUnended, "open text"},
      {"one end mark", std::string(512, '\0') + "short\x1A", "         1", S::kText, "short"},
      {"cut in the header block", std::string(100, '\0'), "         1", S::kPastEnd, ""},
      {"longer than shown", std::string(512, '\0') + std::string(tolva::kMemoMax + 10, 'm'),
       "         1", S::kTooLong, std::string(tolva::kMemoMax, 'm')},
  };
  TempDir dir;
  for (const MemoCase& c : kCases) {
    tolva::MemoFile f;
    ASSERT_TRUE(f.open(dir.write("m.dbt", c.file))) << c.what;
    const tolva::Memo memo = f.read(c.field);
    EXPECT_EQ(memo.status, c.status) << c.what;
    EXPECT_EQ(memo.text, c.text) << c.what;
  }
}

class Memos : public ::testing::Test {
 protected:
  Memos() : session_({&kordave::program()}) {
    session_.start_host();
    session_.run(kordave::program(), "");
    session_.take_output();
  }
  tolva::MemoTexts load(const std::string& dbt_name) {
    // The name as the spreadsheet's file prompt gives it, in capitals.
    std::string name = dir_.file("T.DBF");
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(session_.load(name));
    tolva::DbaseTable t;
    EXPECT_TRUE(tolva::read_dbase_table(dir_.file("t.dbf"), &t));
    return tolva::read_memos(session_.view(), t, dir_.file(dbt_name), "T.DBT");
  }
  TempDir dir_;
  host::Session session_;
};

TEST_F(Memos, EachMemoLabelGetsItsTextAndTheSheetKeepsTheLabel) {
  dir_.write("t.dbf", table(0, {{"Ann", "1"}, {"Bob", ""}, {"Cy", "2"}}));
  dir_.write("t.dbt", memo_file({"Caf\x82 au lait", "two\r\nlines"}));
  const tolva::MemoTexts m = load("t.dbt");
  EXPECT_EQ(m.warnings, std::vector<std::string>{});
  EXPECT_EQ(m.texts,
            (host::CellTexts{{2 << 8 | 2, "Caf\x82 au lait"}, {4 << 8 | 2, "two\r\nlines"}}));
  session_.set_memos(m.texts);
  const std::string dump = tolva::dump(session_);
  EXPECT_NE(dump.find("{\"cell\":\"B2\",\"row\":2,\"col\":2,\"kind\":0,"
                      "\"label\":\"Memo:         1\",\"memo\":\"Café au lait\"}"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\"label\":\"Memo:         2\",\"memo\":\"two\\u000d\\u000alines\"}"),
            std::string::npos);
  EXPECT_NE(dump.find("\"label\":\"Memo:          \"}"), std::string::npos);
  // A new load forgets them.
  session_.new_sheet();
  EXPECT_EQ(session_.memos()->size(), 0u);
}

TEST_F(Memos, AMissingOrDamagedMemoFileGivesWarningsOnly) {
  dir_.write("t.dbf", table(0, {{"Ann", "1"}, {"Bob", "7"}, {"Cy", "x"}}));
  tolva::MemoTexts m = load("none.dbt");
  EXPECT_EQ(m.warnings, std::vector<std::string>{"cannot open the memo file T.DBT; the memo "
                                                 "fields show their block numbers only"});
  EXPECT_TRUE(m.texts.empty());
  dir_.write("t.dbt", std::string(512, '\0') + "no end");
  m = load("t.dbt");
  EXPECT_EQ(m.warnings, (std::vector<std::string>{
                            "the memo of B2 (block 1) has no end mark in T.DBT; shown up to the "
                            "end of the file",
                            "the memo of B3 (block 7) lies past the end of T.DBT",
                            "the memo of B4 names no block of T.DBT"}));
  EXPECT_EQ(m.texts, (host::CellTexts{{2 << 8 | 2, "no end"}}));
}

// End to end: a session's own load of a table keeps its memo texts beside
// the sheet as convert does (a missing memo file a warning after "ok"), and
// dump and import carry them.
TEST(MemoTexts, ASessionsLoadKeepsThemAndDumpAndImportCarryThem) {
  const std::string tolva = std::string(SUITE_BIN_DIR) + "/tolva";
  TempDir dir;
  dir.write("t.dbf", table(0, {{"Ann", "1"}, {"Bob", ""}}));
  dir.write("t.dbt", memo_file({"first note"}));
  const std::string memo_line =
      "{\"cell\":\"B2\",\"row\":2,\"col\":2,\"kind\":0,\"label\":\"Memo:         1\","
      "\"memo\":\"first note\"}\n";
  const auto session = testing_support::run(
      dir.file(""), "'" + tolva + "' -c TOLVACALC -c KORDAVE -c 'load T.DBF' -c dump");
  EXPECT_EQ(session.status, 0);
  EXPECT_NE(session.out.find("ok\n{\"cell\":\"A1\""), std::string::npos) << session.out;
  EXPECT_NE(session.out.find(memo_line), std::string::npos) << session.out;
  // dump, then import: the CSV of the import holds the memo text.
  ASSERT_EQ(testing_support::run(dir.file(""), "'" + tolva + "' dump t.dbf > t.jsonl").status, 0);
  EXPECT_NE(testing_support::read_file(dir.file("t.jsonl")).find(memo_line), std::string::npos);
  const auto csv = testing_support::run(dir.file(""), "'" + tolva + "' dump --csv t.jsonl");
  EXPECT_EQ(csv.out, "NAME,NOTE\nAnn   ,first note\nBob   ,Memo:          \n");
  // Without its memo file the load is whole, with the reason after "ok".
  std::remove(dir.file("t.dbt").c_str());
  const auto alone =
      testing_support::run(dir.file(""), "'" + tolva + "' -c TOLVACALC -c KORDAVE -c 'load T.DBF'");
  EXPECT_EQ(alone.status, 0);
  EXPECT_NE(alone.out.find("ok\nwarning: T.DBF: cannot open the memo file "), std::string::npos)
      << alone.out;
}

}  // namespace
