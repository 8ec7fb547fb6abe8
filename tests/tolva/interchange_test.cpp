// Around the add-ins: the code page chosen by --encoding or a table's
// language-driver byte, the memo texts of a loaded table, the byte a
// dBASE save writes, and CSV files into the sheet and out of it.
#include "tolva/interchange.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/session.h"
#include "kordave/program.h"

namespace {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/host_interchange_XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
    return file(name);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class Interchange : public ::testing::Test {
 protected:
  Interchange() : session_({&kordave::program()}) {
    session_.start_host();
    session_.run(kordave::program(), "");
    session_.take_output();
  }
  ~Interchange() override { tolva::set_text_charset(tolva::Charset()); }
  TempDir dir_;
  host::Session session_;
};

TEST_F(Interchange, ACsvFileInACodePageGoesToADbaseTableThatNamesIt) {
  const std::string csv = dir_.write("in.csv", "NAME,SUM\nПетров,12.5\n\"Müller, K.\",-3\n");
  tolva::TextSettings settings;
  settings.encoding = tolva::find_code_page("cp866");
  std::string why;
  std::vector<std::string> warnings;
  ASSERT_TRUE(tolva::choose_code_page(settings, 0, &warnings, &why)) << why;
  tolva::CsvRead read;
  ASSERT_TRUE(tolva::load_csv_file(session_, csv, &read, &why)) << why;
  EXPECT_EQ(read.lost, 1u);  // ü has no place in code page 866
  tolva::before_save(session_, dir_.file("T.DBF"), settings, 0);
  ASSERT_TRUE(session_.save(upper(dir_.file("T.DBF"))));
  const std::string table = dir_.read("t.dbf");
  ASSERT_GT(table.size(), 32u);
  EXPECT_EQ(static_cast<uint8_t>(table[29]), 0x65);
  EXPECT_NE(table.find("\x8F\xA5\xE2\xE0\xAE\xA2"), std::string::npos);  // Петров
}

// A dBASE III table: NAME (C 6) and NOTE (M 10), with the given
// language-driver byte.
std::string table(uint8_t driver, const std::string& name, const std::string& block) {
  std::string h(32, '\0');
  h[0] = '\x83';
  h[4] = 1;
  h[8] = 32 + 2 * 32 + 1;
  h[10] = 1 + 6 + 10;
  h[29] = static_cast<char>(driver);
  const auto field = [](const char* n, char type, int length) {
    std::string d(32, '\0');
    d.replace(0, std::string(n).size(), n);
    d[11] = type;
    d[16] = static_cast<char>(length);
    return d;
  };
  return h + field("NAME", 'C', 6) + field("NOTE", 'M', 10) + "\x0D " + name +
         std::string(6 - name.size(), ' ') + std::string(10 - block.size(), ' ') + block + "\x1A";
}

std::string memo_block(const std::string& text) {
  std::string m(512, '\0');
  m[0] = 2;
  std::string b = text + "\x1A\x1A";
  b.resize(512, '\0');
  return m + b;
}

TEST_F(Interchange, ATablesDriverByteChoosesTheCodePageUnlessOneIsGiven) {
  const std::string path = dir_.write("t.dbf", table(0x65, "\x8F\xA5\xE2\xE0", "1"));
  dir_.write("T.DBT", memo_block("\x8F\xE0\xA8\xA2\xA5\xE2\r\n"));
  ASSERT_TRUE(session_.load(upper(path)));
  tolva::TextSettings settings;
  std::vector<std::string> warnings;
  std::string why;
  bool ok = false;
  EXPECT_EQ(tolva::after_load(session_, path, settings, true, &warnings, &why, &ok), 0x65);
  EXPECT_TRUE(ok);
  EXPECT_EQ(warnings, std::vector<std::string>{});
  EXPECT_STREQ(tolva::text_charset().page().name, "cp866");
  EXPECT_EQ(tolva::csv_text(session_, {}), "NAME,NOTE\nПетр  ,\"Привет\r\n\"\n");
  // The save writes the table's byte again, whatever was given.
  settings.encoding = tolva::find_code_page("cp437");
  tolva::before_save(session_, dir_.file("OUT.DBF"), settings, 0x65);
  ASSERT_TRUE(session_.save(upper(dir_.file("OUT.DBF"))));
  EXPECT_EQ(dir_.read("out.dbf")[29], '\x65');
  // Given, the code page wins over the byte.
  ASSERT_TRUE(session_.load(upper(path)));
  EXPECT_EQ(tolva::after_load(session_, path, settings, true, &warnings, &why, &ok), 0x65);
  EXPECT_STREQ(tolva::text_charset().page().name, "cp437");
  EXPECT_EQ(tolva::csv_text(session_, {}).substr(0, 18), "NAME,NOTE\nÅÑΓα");
}

TEST_F(Interchange, UnknownDriverBytesAndMissingMemoFilesWarn) {
  const std::string path = dir_.write("t.dbf", table(0x4D, "Ann", "1"));
  ASSERT_TRUE(session_.load(upper(path)));
  std::vector<std::string> warnings;
  std::string why;
  bool ok = false;
  EXPECT_EQ(tolva::after_load(session_, path, {}, true, &warnings, &why, &ok), 0x4D);
  EXPECT_TRUE(ok);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "the language-driver byte 0x4D names a code page tolva does not "
                          "convert; text is shown as cp437 (--encoding chooses another)",
                          "cannot open the memo file " + dir_.file("t.dbt") +
                              "; the memo fields show their block numbers only"}));
  EXPECT_EQ(tolva::csv_text(session_, {}), "NAME,NOTE\nAnn   ,Memo:         1\n");
}

TEST_F(Interchange, OnlyADbaseSaveGetsADriverByte) {
  session_.put_label(1, 1, 0, "N");
  session_.put_label(2, 1, 0, "x");
  tolva::TextSettings settings;
  tolva::before_save(session_, dir_.file("A.DBF"), settings, 0);
  ASSERT_TRUE(session_.save(upper(dir_.file("A.DBF"))));
  EXPECT_EQ(dir_.read("a.dbf")[29], '\0');
  settings.encoding = tolva::find_code_page("latin-1");
  tolva::before_save(session_, dir_.file("B.DBF"), settings, 0);
  ASSERT_TRUE(session_.save(upper(dir_.file("B.DBF"))));
  EXPECT_EQ(dir_.read("b.dbf")[29], '\x03');
  EXPECT_TRUE(tolva::is_csv_name("a/B.Csv"));
  EXPECT_FALSE(tolva::is_csv_name("a.csv/b"));
  EXPECT_FALSE(tolva::is_csv_name(".csv"));
}

TEST_F(Interchange, ACsvFileThatCannotBeReadOrHoldsTooManyFieldsIsRefused) {
  tolva::CsvRead read;
  std::string why;
  EXPECT_FALSE(tolva::load_csv_file(session_, dir_.file("none.csv"), &read, &why));
  EXPECT_EQ(why, "No such file or directory");
  const std::string wide = dir_.write("wide.csv", std::string(254, ',') + "x\n");
  EXPECT_FALSE(tolva::load_csv_file(session_, wide, &read, &why));
  EXPECT_EQ(why, "line 1: more than 254 fields in a record");
}

}  // namespace
