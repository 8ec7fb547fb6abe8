// Delimited text in its dialects and the code pages of text, end to end
// through tolva: the delimiter found from the first lines or given, .tsv in
// and out, a file's own encoding (--csv-encoding) and a file that is not
// UTF-8 refused at its first bad byte, UTF-8 as a code page (--encoding
// utf-8), and the text of a loaded file that does not fit its code page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "addin/support.h"
#include "tolva/codepage.h"
#include "tolva/csv_dialect.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kTolva = std::string(SUITE_BIN_DIR) + "/tolva";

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

TEST(Delimiter, GuessedFromTheFirstLines) {
  const struct {
    const char* text;
    char delimiter;
    bool sure;
  } cases[] = {
      {"Name;Price;Date\nM\xC3\xBCller;3,50;01.02.2024\nBob;4;02.02.2024\n", ';', true},
      {"a\tb\tc\n1\t2\t3\n", '\t', true},
      {"a|b\n\"x|y\"|2\n", '|', true},
      {"a,b,c\n1,2,3\n4,5,6", ',', true},
      {"\"a;b\",c\n1,2\n", ',', true},      // a delimiter inside quotes does not count
      {"one\ntwo\n", ',', true},            // one column
      {"a,b;c\nd;e,f,g\nh\n", ';', false},  // no delimiter splits the lines alike
      {"x;y,z\n", ',', false},              // one line holding two candidates
      {"a,b\n1;2,3\n4;5,6\n", ',', true},   // the semicolon misses a line
      {"a;b,c\n1;2,3\n", ',', false},       // both split every line alike
  };
  for (const auto& c : cases) {
    const tolva::DelimiterGuess g = tolva::guess_delimiter(c.text);
    EXPECT_EQ(g.delimiter, c.delimiter) << c.text;
    EXPECT_EQ(g.sure, c.sure) << c.text;
  }
  EXPECT_EQ(tolva::delimiter_named("tab"), '\t');
  EXPECT_EQ(tolva::delimiter_named("\\t"), '\t');
  EXPECT_EQ(tolva::delimiter_named(";"), ';');
  EXPECT_EQ(tolva::delimiter_named("pipe"), '|');
  EXPECT_EQ(tolva::delimiter_named(":"), 0);
  EXPECT_EQ(tolva::delimiter_named(""), 0);
}

TEST(CsvEncoding, NotUtf8IsRefusedAtItsFirstBadByte) {
  std::string utf8, why;
  EXPECT_TRUE(
      tolva::csv_bytes_to_utf8("\xEF\xBB\xBF"
                               "a,\xC3\xA9",
                               nullptr, &utf8, &why));
  EXPECT_EQ(utf8, "a,\xC3\xA9");
  EXPECT_FALSE(tolva::csv_bytes_to_utf8("x\n\xC3\xA9t\xE9,1", nullptr, &utf8, &why));
  EXPECT_EQ(why,
            "not UTF-8: line 2, column 3 (byte 5) holds 0xE9; --csv-encoding names the file's "
            "code page (latin1, cp1252, cp850 ...)");
  // Overlong forms and lone continuation bytes are not UTF-8 either.
  EXPECT_EQ(tolva::first_bad_utf8("ab\xC0\xAF"), 2u);
  EXPECT_EQ(tolva::first_bad_utf8("\x80"), 0u);
  EXPECT_EQ(tolva::first_bad_utf8("\xEF\xBF\xBD ok"), std::string::npos);
  EXPECT_TRUE(tolva::csv_bytes_to_utf8("\xE9t\xE9", tolva::find_code_page("latin1"), &utf8, &why));
  EXPECT_EQ(utf8, "\xC3\xA9t\xC3\xA9");
}

TEST(CodePage, Utf8PassesTextAsItIsAndMarksWhatIsNot) {
  tolva::Charset utf8;
  std::string why;
  ASSERT_TRUE(utf8.load(*tolva::find_code_page("utf-8"), &why)) << why;
  EXPECT_TRUE(utf8.is_utf8());
  EXPECT_EQ(utf8.to_utf8("M\xC3\xBCller \xE2\x82\xAC"), "M\xC3\xBCller \xE2\x82\xAC");
  EXPECT_EQ(utf8.to_utf8("M\xFCller"), "M\xEF\xBF\xBDller");
  size_t lost = 0;
  EXPECT_EQ(utf8.from_utf8("\xE2\x82\xAC \xFF", &lost), "\xE2\x82\xAC ?");
  EXPECT_EQ(lost, 1u);
  EXPECT_EQ(tolva::find_code_page("utf-8")->driver, 0);
}

TEST(TolvaDialects, DelimitersEncodingsAndCodePagesEndToEnd) {
  const std::string semicolons = "Name;Price;Date\nM\xC3\xBCller;3,50;01.02.2024\nBob;4;x\n";
  const struct {
    std::vector<std::pair<std::string, std::string>> files;
    std::string args;
    int status;
    std::string out, err;
  } cases[] = {
      // The semicolons of a CSV where the decimal separator is a comma.
      {{{"de.csv", semicolons}},
       "dump --csv de.csv",
       0,
       "Name,Price,Date\nM\xC3\xBCller,\"3,50\",01.02.2024\nBob,4,x\n",
       ""},
      {{{"t.tsv", "a\tb\n1\t\"x\ty\"\n"}}, "dump --csv t.tsv", 0, "a,b\n1,x\ty\n", ""},
      {{{"t.txt.csv", "a\tb\n"}}, "dump --csv --delimiter , t.txt.csv", 0, "a\tb\n", ""},
      {{{"l1.csv", "Name;Price\nM\xFCller;3,50\n"}},
       "dump --csv l1.csv",
       1,
       "",
       "tolva: l1.csv: not UTF-8: line 2, column 2 (byte 12) holds 0xFC; --csv-encoding names "
       "the file's code page (latin1, cp1252, cp850 ...)\n"},
      {{{"l1.csv", "Name;Price\nM\xFCller;3,50\n"}},
       "dump --csv --csv-encoding latin1 l1.csv",
       0,
       "Name,Price\nM\xC3\xBCller,\"3,50\"\n",
       ""},
      {{{"odd.csv", "a,b;c\nd;e,f,g\nh\n"}},
       "dump --csv odd.csv",
       0,
       "\"a,b\",c\nd,\"e,f,g\"\nh,\n",
       "tolva: warning: odd.csv: the delimiter, taken to be the semicolon, is a guess: its first "
       "3 lines do not split alike by any one delimiter (--delimiter names it)\n"},
      // A .CDF holding UTF-8 text: shown through cp437 with a word, or as
      // UTF-8 when asked.
      {{{"u.cdf", "\"M\xC3\xBCller\"\r\n"}},
       "dump --csv u.cdf",
       0,
       "M\xE2\x94\x9C\xE2\x95\x9Dller\n",
       "tolva: warning: u.cdf: the text looks like UTF-8 (A1 and every other text above ASCII); "
       "--encoding utf-8 shows it as such\n"},
      {{{"u.cdf", "\"M\xC3\xBCller\"\r\n"}},
       "dump --csv --encoding utf-8 u.cdf",
       0,
       "M\xC3\xBCller\n",
       ""},
      {{{"l.cdf", "\"M\xFCller\"\r\n"}},
       "dump --csv --encoding utf-8 l.cdf",
       0,
       "M\xEF\xBF\xBDller\n",
       "tolva: warning: l.cdf: A1 holds the byte 0xFC, which is not UTF-8 (shown as U+FFFD; "
       "--encoding names the text's code page)\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const auto& [name, bytes] : c.files) write_file(dir.file(name), bytes);
    const Outcome run = tolva(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_EQ(run.out, c.out) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
  }
}

TEST(TolvaDialects, TsvAndDelimitersAndEncodingsOfTheOutput) {
  TempDir dir;
  write_file(dir.file("de.csv"), "Name;Price\nM\xC3\xBCller;3,50\nTab\tin;1\n");
  EXPECT_EQ(tolva(dir, "convert -q de.csv out.tsv").status, 0);
  EXPECT_EQ(read_file(dir.file("out.tsv")), "Name\tPrice\nM\xC3\xBCller\t3,50\n\"Tab\tin\"\t1\n");
  // The .CDF's text in code page 437, the CSV's in 1252.
  write_file(dir.file("de.cdf"), "\"Name\",\"Price\"\r\n\"M\x81ller\",\"3,50\"\r\n\"Tab in\",1");
  EXPECT_EQ(tolva(dir, "convert -q --delimiter ';' --csv-encoding cp1252 de.cdf out.csv").status,
            0);
  EXPECT_EQ(read_file(dir.file("out.csv")), "Name;Price\nM\xFCller;3,50\nTab in;1\n");
  // And back: the semicolons found, the code page given.
  const Outcome back = tolva(dir, "dump --csv --csv-encoding cp1252 out.csv");
  EXPECT_EQ(back.out, "Name,Price\nM\xC3\xBCller,\"3,50\"\nTab in,1\n");
  const Outcome usage = tolva(dir, "dump --delimiter : de.csv");
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err,
            "tolva: dump: --delimiter takes , ; tab or |, not : (tolva --help explains)\n");
}

}  // namespace
