// tolva with today's tools, end to end: CSV out and in (read back by
// Python's csv module and LibreOffice where installed), the code page of
// the text (--encoding, a table's language-driver byte, the byte a .DBF
// save writes), memo texts beside a table, and show's grid.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kTolva = std::string(SUITE_BIN_DIR) + "/tolva";
const std::string kExamples = std::string(SUITE_SOURCE_DIR) + "/examples/";

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/tolva_interchange_XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs `command` in `dir` with the shell; standard output and error apart.
Outcome run(const TempDir& dir, const std::string& command) {
  Outcome r;
  const std::string err = dir.file(".stderr");
  FILE* pipe = popen(("cd '" + dir.path() + "' && " + command + " 2>'" + err + "'").c_str(), "r");
  if (pipe == nullptr) return r;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) r.out.append(chunk, got);
  const int st = pclose(pipe);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.err = dir.read(".stderr");
  return r;
}

bool have(const std::string& check) {
  return std::system((check + " >/dev/null 2>&1").c_str()) == 0;
}

// Python's csv module reading `file`: one line a row, fields joined by "|".
const char kPythonRows[] =
    "python3 -c 'import csv,sys\n"
    "for row in csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")):\n"
    "    print(\"|\".join(row))' ";

// A dBASE III table: NAME (C 8) and NOTE (M 10), with a language-driver
// byte.
std::string table(uint8_t driver, const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string h(32, '\0');
  h[0] = '\x83';
  h[1] = 89, h[2] = 3, h[3] = 15;
  h[4] = static_cast<char>(rows.size());
  h[8] = 32 + 2 * 32 + 1;
  h[10] = 1 + 8 + 10;
  h[29] = static_cast<char>(driver);
  const auto field = [](const char* name, char type, int length) {
    std::string d(32, '\0');
    d.replace(0, std::string(name).size(), name);
    d[11] = type;
    d[16] = static_cast<char>(length);
    return d;
  };
  std::string t = h + field("NAME", 'C', 8) + field("NOTE", 'M', 10) + "\x0D";
  for (const auto& [name, block] : rows) {
    t += " " + (name + std::string(8, ' ')).substr(0, 8) + std::string(10 - block.size(), ' ') +
         block;
  }
  return t + "\x1A";
}

std::string memo_file(const std::vector<std::string>& texts) {
  std::string m(512, '\0');
  m[0] = static_cast<char>(1 + texts.size());
  for (const std::string& t : texts) {
    std::string block = t + "\x1A\x1A";
    block.resize(512, '\0');
    m += block;
  }
  return m;
}

TEST(TolvaCsv, ASheetConvertsToCsvThatPythonReadsToTheSameValues) {
  TempDir dir;
  Outcome r = run(dir, kTolva + " convert '" + kExamples + "budget.cdf' budget.csv");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "17 cells loaded from " + kExamples + "budget.cdf, 17 cells saved to budget.csv\n");
  EXPECT_EQ(r.err, "");
  const std::string expected =
      "Item,Jan,Feb,Mar\n\"Rent, office\",1200,1200,1250\nPhones,85.5,92.25,-3\n"
      "Travel,,410,1.5E+3\n";
  EXPECT_EQ(dir.read("budget.csv"), expected);
  // The same text from dump --csv, and CR LF line ends on request.
  r = run(dir, kTolva + " dump --csv '" + kExamples + "budget.cdf'");
  EXPECT_EQ(r.out, expected);
  r = run(dir, kTolva + " dump --csv --crlf '" + kExamples + "budget.cdf'");
  EXPECT_EQ(r.out.substr(0, 18), "Item,Jan,Feb,Mar\r\n");
  if (!have("python3 -c 'import csv'")) GTEST_SKIP() << "python3 is not installed";
  r = run(dir, kPythonRows + dir.file("budget.csv"));
  EXPECT_EQ(r.out,
            "Item|Jan|Feb|Mar\nRent, office|1200|1200|1250\nPhones|85.5|92.25|-3\n"
            "Travel||410|1.5E+3\n");
}

TEST(TolvaCsv, CsvThatPythonWritesLoadsToTheSameFields) {
  if (!have("python3 -c 'import csv'")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  Outcome r =
      run(dir,
          "python3 -c 'import csv\n"
          "rows = [[\"Name\", \"Sum\", \"Note\"], [\"Lee, Ann\", 12.5, \"a \\\"b\\\"\"],\n"
          "        [\"Müller\", -3, \"two\\nlines\"], [\"€ sign\", 1e20, \"\"]]\n"
          "csv.writer(open(\"py.csv\", \"w\", newline=\"\", encoding=\"utf-8\")).writerows(rows)'");
  ASSERT_EQ(r.status, 0) << r.err;
  r = run(dir, kTolva + " convert --encoding cp1252 py.csv py.wk1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  r = run(dir, kTolva + " convert --encoding cp1252 py.wk1 back.csv");
  r = run(dir, kPythonRows + dir.file("back.csv"));
  EXPECT_EQ(r.out, "Name|Sum|Note\nLee, Ann|12.5|a \"b\"\nMüller|-3|two\nlines\n€ sign|1E+20|\n");
}

TEST(TolvaCsv, FormulasAreWrittenAsTheirValuesOrTheirText) {
  TempDir dir;
  Outcome r = run(dir, kTolva + " convert '" + kExamples + "budget.jsonl' x.csv");
  // budget.jsonl is an import file, not a format: import it in a session.
  r = run(dir, kTolva + " -c TOLVACALC -c KORSHEN -c 'import " + kExamples +
                   "budget.jsonl' -c 'save B.WK1'");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = run(dir, kTolva + " convert b.wk1 values.csv");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("formulas saved as their values"), std::string::npos) << r.err;
  r = run(dir, kTolva + " convert --formula-text b.wk1 text.csv");
  EXPECT_EQ(r.err.find("formulas saved as their values"), std::string::npos) << r.err;
  const std::string values = dir.read("values.csv"), text = dir.read("text.csv");
  EXPECT_NE(text.find("SUM(B2..D2)"), std::string::npos) << text;
  EXPECT_EQ(values.find("SUM("), std::string::npos) << values;
}

TEST(TolvaCsv, CsvOfOtherProgramsLoadsIntoTheSheet) {
  TempDir dir;
  dir.write("in.csv",
            "\xEF\xBB\xBFName,Amount,Note\r\n\"Lee, Ann\",12.5,\"said \"\"hi\"\"\"\r\n"
            "Bob,-3,\"two\r\nlines\"\r\n\"007\",1e3,\r\n");
  Outcome r = run(dir, kTolva + " convert in.csv out.wk1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "11 cells loaded from in.csv, 11 cells saved to out.wk1\n");
  r = run(dir,
          kTolva +
              " dump out.wk1 | grep -o '\"cell\":\"[A-C][0-9]\".*\\(label\\|number\\)\":\"[^\"]*'");
  // The worksheet keeps each label with its prefix (left, as none was given)
  // and each number as its value.
  EXPECT_EQ(
      r.out,
      "\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":0,\"label\":\"Name\n"
      "\"cell\":\"B1\",\"row\":1,\"col\":2,\"kind\":0,\"label\":\"Amount\n"
      "\"cell\":\"C1\",\"row\":1,\"col\":3,\"kind\":0,\"label\":\"Note\n"
      "\"cell\":\"A2\",\"row\":2,\"col\":1,\"kind\":0,\"label\":\"Lee, Ann\n"
      "\"cell\":\"B2\",\"row\":2,\"col\":2,\"kind\":128,\"dec\":15,\"fmt\":255,\"number\":\"12.5\n"
      "\"cell\":\"C2\",\"row\":2,\"col\":3,\"kind\":0,\"label\":\"said \\\n"
      "\"cell\":\"A3\",\"row\":3,\"col\":1,\"kind\":0,\"label\":\"Bob\n"
      "\"cell\":\"B3\",\"row\":3,\"col\":2,\"kind\":128,\"dec\":15,\"fmt\":255,\"number\":\"-3\n"
      "\"cell\":\"C3\",\"row\":3,\"col\":3,\"kind\":0,\"label\":\"two\\u000d\\u000alines\n"
      "\"cell\":\"A4\",\"row\":4,\"col\":1,\"kind\":0,\"label\":\"007\n"
      "\"cell\":\"B4\",\"row\":4,\"col\":2,\"kind\":128,\"dec\":15,\"fmt\":255,\"number\":"
      "\"1000\n");
  // Back to CSV, the same fields (the label 007 stays quoted).
  r = run(dir, kTolva + " convert out.wk1 back.csv");
  EXPECT_EQ(dir.read("back.csv"),
            "Name,Amount,Note\n\"Lee, Ann\",12.5,\"said \"\"hi\"\"\"\nBob,-3,\"two\r\nlines\"\n"
            "\"007\",1000,\n");
}

TEST(TolvaCsv, CharactersTheCodePageLacksAreReportedAndWrittenAsQuestionMarks) {
  TempDir dir;
  dir.write("u.csv", "Name,Note\nCafé,Müller €\nПетров,1\n");
  Outcome r = run(dir, kTolva + " convert u.csv u.cdf");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "tolva: warning: u.csv: 7 characters with no counterpart in the code page, written "
            "as \"?\": B2, A3 (6)\n");
  EXPECT_EQ(dir.read("u.cdf"),
            "\"Name\",\"Note\"\r\n\"Caf\x82\",\"M\x81ller ?\"\r\n\"??????\",\"1\"\x1A");
  r = run(dir, kTolva + " convert --strict u.csv u.cdf");
  EXPECT_EQ(r.status, 1);
  r = run(dir, kTolva + " convert --encoding cp1252 u.csv w.cdf");
  EXPECT_EQ(r.err,
            "tolva: warning: u.csv: 6 characters with no counterpart in the code page, written "
            "as \"?\": A3 (6)\n");
  EXPECT_EQ(dir.read("w.cdf").substr(15, 19), "\"Caf\xE9\",\"M\xFCller \x80\"\r\n");
}

TEST(TolvaEncoding, ACodePageNamedOrGivenByTheTableShowsTheText) {
  TempDir dir;
  dir.write("ru.dbf", table(0x65, {{"\x8F\xA5\xE2\xE0\xAE\xA2", ""}}));
  Outcome r = run(dir, kTolva + " dump --csv ru.dbf");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "NAME,NOTE\nПетров  ,Memo:          \n");
  r = run(dir, kTolva + " dump ru.dbf 2>/dev/null | head -3 | tail -1");
  EXPECT_EQ(
      r.out.rfind("{\"cell\":\"A2\",\"row\":2,\"col\":1,\"kind\":0,\"label\":\"Петров  \"}", 0), 0u)
      << r.out;
  r = run(dir, kTolva + " dump --csv --encoding cp437 ru.dbf");
  EXPECT_EQ(r.out, "NAME,NOTE\nÅÑΓα«ó  ,Memo:          \n");
  r = run(dir, kTolva + " --encoding=latin-1 dump --csv ru.dbf");
  EXPECT_EQ(r.out,
            "NAME,NOTE\n\xC2\x8F\xC2\xA5\xC3\xA2\xC3\xA0\xC2\xAE\xC2\xA2  ,Memo:          \n");
  r = run(dir, kTolva + " dump --encoding cp999 ru.dbf");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, 70),
            "tolva: dump: unknown code page cp999 (--encoding takes cp437, cp850, c");
}

TEST(TolvaEncoding, ASessionImportsAndDumpsInTheCodePageGivenBeforeIt) {
  TempDir dir;
  dir.write("ru.jsonl", "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":0,\"label\":\"Привет\"}\n");
  const Outcome r = run(dir, kTolva +
                                 " --encoding cp866 -c TOLVACALC -c KORCELT -c 'import ru.jsonl'"
                                 " -c dump -c 'save RU.CDF'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"label\":\"Привет\""), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("RU.CDF"), "\"\x8F\xE0\xA8\xA2\xA5\xE2\"\x1A");
}

TEST(TolvaEncoding, ADbaseSaveWritesTheLanguageDriverByteOfItsSourceOrOfTheCodePage) {
  TempDir dir;
  dir.write("ru.dbf", table(0x65, {{"\x8F\xA5\xE2\xE0\xAE\xA2", ""}}));
  dir.write("plain.csv", "NAME\nAnn\n");
  ASSERT_EQ(run(dir, kTolva + " convert ru.dbf copy.dbf").status, 0);
  ASSERT_EQ(run(dir, kTolva + " convert plain.csv none.dbf").status, 0);
  ASSERT_EQ(run(dir, kTolva + " convert --encoding cp850 plain.csv west.dbf").status, 0);
  EXPECT_EQ(dir.read("copy.dbf")[29], '\x65');
  EXPECT_EQ(dir.read("none.dbf")[29], '\0');
  EXPECT_EQ(dir.read("west.dbf")[29], '\x02');
  // The text bytes stay as they were.
  EXPECT_NE(dir.read("copy.dbf").find("\x8F\xA5\xE2\xE0\xAE\xA2"), std::string::npos);
  // Debian's Python has dbfread, whatever else is first on PATH.
  std::string python;
  for (const char* p : {"/usr/bin/python3", "python3"}) {
    if (python.empty() && have(std::string(p) + " -c 'import dbfread'")) python = p;
  }
  if (python.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
  // dbfread decodes by the language-driver byte: the table's own, kept,
  // and the one of --encoding.
  for (const std::string table : {"copy.dbf", "west.dbf"}) {
    const Outcome r =
        run(dir, python + " -c 'import dbfread; print([r[\"NAME\"] for r in " + "dbfread.DBF(\"" +
                     table + "\", ignore_missing_memofile=True)])'");
    EXPECT_EQ(r.out, table == "copy.dbf" ? "['Петров']\n" : "['Ann']\n") << r.err;
  }
}

TEST(TolvaMemo, MemoTextsShowInDumpAndCsvAndTheSheetKeepsTheLabel) {
  TempDir dir;
  dir.write("t.dbf", table(0, {{"Ann", "1"}, {"Bob", ""}, {"Cy", "2"}}));
  dir.write("T.DBT", memo_file({"Caf\x82 au lait", "two\r\nlines"}));
  Outcome r = run(dir, kTolva + " dump t.dbf | grep memo");
  EXPECT_EQ(r.out,
            "{\"cell\":\"B2\",\"row\":2,\"col\":2,\"kind\":0,\"label\":\"Memo:         1\","
            "\"memo\":\"Café au lait\"}\n"
            "{\"cell\":\"B4\",\"row\":4,\"col\":2,\"kind\":0,\"label\":\"Memo:         2\","
            "\"memo\":\"two\\u000d\\u000alines\"}\n");
  r = run(dir, kTolva + " convert t.dbf t.csv");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      dir.read("t.csv"),
      "NAME,NOTE\nAnn     ,Café au lait\nBob     ,Memo:          \nCy      ,\"two\r\nlines\"\n");
  // A save through an add-in keeps the labels, and says the texts stay behind.
  r = run(dir, kTolva + " convert t.dbf t.cdf");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("memo field whose texts (in the table's memo file) are not carried: NOTE"),
            std::string::npos)
      << r.err;
  EXPECT_NE(dir.read("t.cdf").find("\"Memo:         1\""), std::string::npos);
}

TEST(TolvaMemo, AMissingOrDamagedMemoFileWarnsAndTheLoadGoesOn) {
  TempDir dir;
  dir.write("t.dbf", table(0, {{"Ann", "1"}, {"Bob", "9"}}));
  Outcome r = run(dir, kTolva + " dump --csv t.dbf");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "NAME,NOTE\nAnn     ,Memo:         1\nBob     ,Memo:         9\n");
  EXPECT_EQ(r.err.substr(0, 70),
            "tolva: warning: t.dbf: cannot open the memo file t.dbt; the memo field");
  dir.write("t.dbt", std::string(512, '\0') + "no end");
  r = run(dir, kTolva + " dump --csv t.dbf");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "NAME,NOTE\nAnn     ,no end\nBob     ,Memo:         9\n");
  EXPECT_EQ(r.err,
            "tolva: warning: t.dbf: the memo of B2 (block 1) has no end mark in t.dbt; shown up "
            "to the end of the file\n"
            "tolva: warning: t.dbf: the memo of B3 (block 9) lies past the end of t.dbt\n");
}

TEST(TolvaShow, TheSheetAsTheSpreadsheetShowedIt) {
  TempDir dir;
  Outcome r = run(dir, kTolva + " show '" + kExamples + "budget.cdf'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "        A        B        C        D\n"
            "  1 Item     Jan      Feb      Mar\n"
            "  2 Rent, off    1200     1200     1250\n"
            "  3 Phones       85.5    92.25       -3\n"
            "  4 Travel                 410     1500\n"
            "  5\n");
  r = run(dir, "COLUMNS=25 " + kTolva + " show '" + kExamples + "budget.cdf' b2..d3");
  EXPECT_EQ(r.out,
            "        B        C\n"
            "  2     1200     1200\n"
            "  3     85.5    92.25\n");
  EXPECT_EQ(r.err, "tolva: " + kExamples +
                       "budget.cdf: column D left out, wider than the terminal (a range shows "
                       "it)\n");
  r = run(dir, "COLUMNS=25 " + kTolva + " show '" + kExamples + "budget.cdf'");
  EXPECT_EQ(r.err, "tolva: " + kExamples +
                       "budget.cdf: columns C..D left out, wider than the terminal (a range "
                       "shows them)\n");
  r = run(dir, kTolva + " show '" + kExamples + "budget.cdf' B2-D3");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tolva: show: B2-D3 is not a range (A1..D20, B3:F9 or one cell)\n");
  r = run(dir, kTolva + " show");
  EXPECT_EQ(r.status, 2);
}

// LibreOffice reads our CSV and writes its own; both give the same cells.
TEST(TolvaCsvPeers, LibreOfficeReadsOurCsvAndWeReadItsCsv) {
  if (!have("command -v soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  dir.write("ours.csv", "Name,Amount,Note\n\"Lee, Ann\",12.5,\"said \"\"hi\"\"\"\nMüller,-3,€\n");
  ASSERT_EQ(run(dir, kTolva + " convert ours.csv ours.wk1").status, 0);
  ASSERT_EQ(run(dir, kTolva + " convert --encoding cp1252 ours.csv ours1252.wk1").status, 0);
  ASSERT_EQ(run(dir, kTolva + " convert ours1252.wk1 mine.csv --encoding cp1252").status, 0);
  // CSV import and export in UTF-8 (76), comma and double quote, the
  // values as stored rather than as shown.
  const std::string filter = "44,34,76,1,,0,false,true,false,false";
  const Outcome r = run(dir, "HOME='" + dir.path() +
                                 "' timeout 300 soffice --headless -env:UserInstallation=file://" +
                                 dir.file("profile") + " --infilter=CSV:" + filter +
                                 " --convert-to 'csv:Text - txt - csv (StarCalc):" + filter +
                                 "' --outdir lo mine.csv");
  const std::string theirs = dir.read("lo/mine.csv");
  if (theirs.empty()) GTEST_SKIP() << "LibreOffice wrote no CSV: " << r.out << r.err;
  ASSERT_EQ(run(dir, kTolva + " convert lo/mine.csv --encoding cp1252 back.wk1").status, 0);
  EXPECT_EQ(run(dir, kTolva + " dump --csv --encoding cp1252 back.wk1").out,
            run(dir, kTolva + " dump --csv --encoding cp1252 ours1252.wk1").out)
      << theirs;
}

}  // namespace
