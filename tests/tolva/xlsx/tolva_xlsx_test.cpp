// Workbooks written by the real tolva, read back by openpyxl (every cell's
// value and formula text, widths, formats, names, panes, margins, header and
// footer) and recalculated by LibreOffice (every function of the function
// map gives the value the spreadsheet would), where these are installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tolva/codepage.h"

namespace {

namespace fs = std::filesystem;

struct Output {
  int status = -1;
  std::string out;
};

Output run(const std::string& command) {
  Output r;
  FILE* p = popen(("{ " + command + "; } 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string tolva() {
  return std::string(SUITE_BIN_DIR) + "/tolva";
}
std::string source(const std::string& path) {
  return std::string(SUITE_SOURCE_DIR) + "/" + path;
}
std::string quoted(const std::string& s) {
  return "'" + s + "'";
}

// A Python with openpyxl, or "".
const std::string& python() {
  static const std::string found = [] {
    for (const char* p : {"/usr/bin/python3", "python3"}) {
      if (run(std::string(p) + " -c 'import openpyxl'").status == 0) return std::string(p);
    }
    return std::string();
  }();
  return found;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TolvaXlsx : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SUITE_XLSX_WRITER) GTEST_SKIP() << "built without libxlsxwriter";
    char pattern[] = "/tmp/tolva_xlsx_XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // The sheet of a JSON Lines file, saved by a session as `book`.
  void import_and_save(const std::string& jsonl, const std::string& book) {
    const Output o = run(tolva() + " -c TOLVACALC -c " + quoted("import " + jsonl) + " -c " +
                         quoted("save " + book));
    ASSERT_EQ(o.status, 0) << o.out;
    ASSERT_EQ(o.out, "Tolvacalc is resident.\nok\n");
  }

  // tolva dump of `in` against the workbook converted from it.
  void expect_same_cells(const std::string& in, const std::string& book) {
    const std::string dump = path("dump.jsonl");
    ASSERT_EQ(run(tolva() + " dump " + quoted(in) + " 2>/dev/null > " + quoted(dump)).status, 0);
    const Output o = run(python() + " " + source("tests/tolva/xlsx/read_back.py") + " compare " +
                         dump + " " + book);
    EXPECT_EQ(o.status, 0) << in << "\n" << o.out;
    EXPECT_EQ(o.out, "") << in;
  }

  std::string describe(const std::string& book) {
    const Output o =
        run(python() + " " + source("tests/tolva/xlsx/read_back.py") + " describe " + book);
    EXPECT_EQ(o.status, 0) << o.out;
    return o.out;
  }

  std::string dir_;
};

TEST_F(TolvaXlsx, SettingsReadBackByOpenpyxl) {
  if (python().empty()) GTEST_SKIP() << "no python3 with openpyxl";
  const std::string book = path("settings.xlsx");
  import_and_save(source("tests/tolva/xlsx/data/settings.jsonl"), book);
  EXPECT_EQ(describe(book), read_file(source("tests/tolva/xlsx/data/settings.expected")));
}

// The cells of a workbook as openpyxl reads them, with their number formats.
std::string cell_lines(const std::string& description) {
  std::string out;
  std::istringstream in(description);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] >= 'A' && line[0] <= 'Z' && line.find(" number ") != line.npos)
      out += line + "\n";
  }
  return out;
}

// One sheet looks the same whatever road it takes: a dBASE table's N fields
// (format code 0x40, 2 decimals) straight to .xlsx, through a .WK1 to
// .xlsx, and in tolva show of both; a format code no add-in sets (0x03)
// read by its bits the same way in the workbook, the worksheet and show.
TEST_F(TolvaXlsx, OneSheetHasTheSameNumberFormatsWhateverRoadItTakes) {
  if (python().empty()) GTEST_SKIP() << "no python3 with openpyxl";
  const std::string jsonl = path("t.jsonl");
  std::ofstream(jsonl) << "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":2,\"label\":\"AMOUNT\"}\n"
                          "{\"cell\":\"A2\",\"row\":2,\"col\":1,\"kind\":128,\"dec\":2,\"fmt\":64,"
                          "\"number\":\"1.25\"}\n"
                          "{\"cell\":\"A3\",\"row\":3,\"col\":1,\"kind\":128,\"dec\":2,\"fmt\":64,"
                          "\"number\":\"-2.50\"}\n"
                          "{\"cell\":\"A4\",\"row\":4,\"col\":1,\"kind\":128,\"dec\":2,\"fmt\":64,"
                          "\"number\":\"1000.00\"}\n";
  const Output saved = run(tolva() + " -c TOLVACALC -c KORDAVE -c " + quoted("import " + jsonl) +
                           " -c " + quoted("save " + path("t.dbf")));
  ASSERT_EQ(saved.status, 0) << saved.out;
  for (const std::string step : {"t.dbf direct.xlsx", "t.dbf t.wk1", "t.wk1 road.xlsx"}) {
    const std::string from = step.substr(0, step.find(' ')), to = step.substr(step.find(' ') + 1);
    const Output o = run(tolva() + " convert -q " + quoted(path(from)) + " " + quoted(path(to)));
    ASSERT_EQ(o.status, 0) << step << "\n" << o.out;
  }
  const std::string comma =
      "A2 number 1.25 format #,##0.00;(#,##0.00)\nA3 number -2.5 format #,##0.00;(#,##0.00)\n"
      "A4 number 1000 format #,##0.00;(#,##0.00)\n";
  EXPECT_EQ(cell_lines(describe(path("direct.xlsx"))), comma);
  EXPECT_EQ(cell_lines(describe(path("road.xlsx"))), comma);
  // The field's width (7) leaves no room for 1,000.00: stars, as the sheet
  // shows it.
  const std::string grid = "       A\n  1 AMOUNT\n  2   1.25\n  3 (2.50)\n  4 ******\n";
  EXPECT_EQ(run(tolva() + " show " + quoted(path("t.dbf"))).out, grid);
  EXPECT_EQ(run(tolva() + " show " + quoted(path("t.wk1"))).out, grid);

  std::ofstream(path("u.jsonl")) << "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":128,\"dec\":0,"
                                    "\"fmt\":3,\"number\":\"32582\"}\n"
                                    "{\"settings\":{\"widths\":{\"A\":10}}}\n";
  const Output u =
      run(tolva() + " -c TOLVACALC -c KORSHEN -c " + quoted("import " + path("u.jsonl")) + " -c " +
          quoted("save " + path("u.xlsx")) + " -c " + quoted("save " + path("u.wk1")));
  ASSERT_EQ(u.status, 0) << u.out;
  ASSERT_EQ(
      run(tolva() + " convert -q " + quoted(path("u.wk1")) + " " + quoted(path("w.xlsx"))).status,
      0);
  const std::string date = "A1 number datetime.datetime(1989, 3, 15, 0, 0) format d-mmm-yy\n";
  EXPECT_EQ(cell_lines(describe(path("u.xlsx"))), date);
  EXPECT_EQ(cell_lines(describe(path("w.xlsx"))), date);
  EXPECT_EQ(run(tolva() + " show " + quoted(path("u.wk1"))).out, "        A\n  1 15-Mar-89\n");
}

// The worksheet's own formats kept beside the sheet (month/day/year dates,
// times, hidden, text) become the workbook's number formats, with nothing
// reported lost.
TEST_F(TolvaXlsx, TheWorksheetsOwnFormatsAreKept) {
  if (python().empty()) GTEST_SKIP() << "no python3 with openpyxl";
  const std::string book = path("own.xlsx");
  const Output o =
      run(tolva() + " convert " + quoted(source("tests/tolva/data/own_formats.wk1")) + " " + book);
  ASSERT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(o.out.find("warning"), std::string::npos) << o.out;
  const std::string d = describe(book);
  EXPECT_EQ(d.substr(0, d.find("columns")),
            "sheet Sheet1\n"
            "A1 number datetime.datetime(1996, 7, 3, 0, 0) format mm/dd/yy\n"
            "B1 number datetime.datetime(1996, 7, 3, 0, 0) format mm/dd\n"
            "C1 number datetime.time(13, 30) format hh:mm:ss AM/PM\n"
            "D1 number datetime.time(13, 30) format hh:mm AM/PM\n"
            "E1 number datetime.time(13, 30) format hh:mm:ss\n"
            "F1 number datetime.time(13, 30) format hh:mm\n"
            "A2 number 42 format ;;;\n"
            "B2 label 'secret' format ;;;\n"
            "C2 formula =1+2 cached 3 format @\n"
            "D2 formula =35249 cached datetime.datetime(1996, 7, 3, 0, 0) format mm/dd/yy\n"
            "E2 number 1.5\n"
            "F2 number 1.5 format 0.00\n"
            "A3 label 'label'\n"
            "B3 number 2\n");
}

// A worksheet record: type, body length, body.
std::string worksheet_record(uint16_t type, const std::string& body) {
  std::string r;
  for (uint16_t word : {type, static_cast<uint16_t>(body.size())}) {
    r += static_cast<char>(word & 0xFF);
    r += static_cast<char>(word >> 8);
  }
  return r + body;
}

// A FORMULA record at file column `column`, row 0: the format byte, the
// stored value and a code that stops at the function code 0x40, which the
// sheet lacks (its load gives the label "CANNOT CONVERT").
std::string unconverted_formula(uint8_t format, uint8_t column, double value) {
  std::string body(1, static_cast<char>(format));
  body += {static_cast<char>(column), 0, 0, 0};
  char bytes[8];
  std::memcpy(bytes, &value, 8);
  body.append(bytes, 8);
  const std::string code = {0x01, 0x00, '\x80', 0x00, '\x80', 0x40, 0x03};
  body += {static_cast<char>(code.size()), 0};
  return worksheet_record(0x0010, body + code);
}

// A formula the worksheet reader could not convert is written as the number
// the worksheet stored for it, in the worksheet's own format where it has
// one (A1: month/day/year), exactly (B1); a formula of text stores no
// number and stays the label (C1). The report says the values were kept.
TEST_F(TolvaXlsx, TheStoredValueOfAFormulaNotConvertedIsWritten) {
  if (python().empty()) GTEST_SKIP() << "no python3 with openpyxl";
  const std::string in = path("unconverted.wk1");
  std::ofstream(in, std::ios::binary)
      << worksheet_record(0x0000, std::string("\x06\x04", 2)) << unconverted_formula(0xF9, 0, 35249)
      << unconverted_formula(0xFF, 1, 0.1 + 0.2) << unconverted_formula(0xFF, 2, NAN)
      << worksheet_record(0x0001, "");
  const std::string book = path("unconverted.xlsx");
  const Output o = run(tolva() + " convert " + in + " " + book);
  ASSERT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("3 formulas with codes the sheet lacks loaded as the label \"CANNOT "
                       "CONVERT\": A1 (code 0x40; its value 35249 kept in the .xlsx), B1 (code "
                       "0x40; its value 0.30000000000000004 kept in the .xlsx), C1 (code 0x40)\n"),
            std::string::npos)
      << o.out;
  const std::string d = describe(book);
  EXPECT_EQ(d.substr(0, d.find("columns")),
            "sheet Sheet1\n"
            "A1 number datetime.datetime(1996, 7, 3, 0, 0) format mm/dd/yy\n"
            "B1 number 0.30000000000000004\n"
            "C1 label 'CANNOT CONVERT'\n");
  // The dump gives the value beside the label; the workbook has it.
  expect_same_cells(in, book);
}

TEST_F(TolvaXlsx, LibreOfficeRecalculatesEveryFunctionToTheSheetsValue) {
  if (run("command -v soffice").status != 0) GTEST_SKIP() << "no LibreOffice";
  const std::string book = path("functions.xlsx");
  // The formulas' cached values in this sheet are all -12345: what comes
  // back was computed by LibreOffice.
  import_and_save(source("tests/tolva/xlsx/data/functions.jsonl"), book);
  // A profile of its own that recalculates .xlsx files on load.
  fs::create_directories(path("profile/user"));
  std::ofstream(path("profile/user/registrymodifications.xcu"))
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
         "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop "
         "oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\"><value>0</value></prop></item>\n"
         "</oor:items>\n";
  const Output o = run("soffice -env:UserInstallation=file://" + path("profile") +
                       " --headless --convert-to csv --outdir " + dir_ + " " + book);
  ASSERT_EQ(o.status, 0) << o.out;
  std::vector<std::vector<std::string>> rows;
  std::ifstream csv(path("functions.csv"));
  for (std::string line; std::getline(csv, line);) {
    // Fields split at commas outside quotes.
    std::vector<std::string> fields(1);
    bool quoted_field = false;
    for (char c : line) {
      if (c == '"') {
        quoted_field = !quoted_field;
      } else if (c == ',' && !quoted_field) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    rows.push_back(fields);
  }
  std::ifstream expected(source("tests/tolva/xlsx/data/functions.expected"));
  int checked = 0;
  for (std::string cell, value, formula;
       expected >> cell >> value && std::getline(expected, formula); ++checked) {
    const size_t row = std::stoul(cell.substr(1)) - 1;
    ASSERT_LT(row, rows.size()) << cell;
    ASSERT_GE(rows[row].size(), 2u) << cell;
    const double want = std::stod(value);
    char* end = nullptr;
    const double got = std::strtod(rows[row][1].c_str(), &end);
    EXPECT_TRUE(*end == '\0' && std::fabs(got - want) <= 1e-9 * std::fmax(1, std::fabs(want)))
        << cell << formula << ": want " << value << ", LibreOffice has " << rows[row][1];
  }
  EXPECT_GT(checked, 0);
}

TEST_F(TolvaXlsx, ForeignWorksheetsTablesAndImports) {
  if (python().empty()) GTEST_SKIP() << "no python3 with openpyxl";
  const char* inputs[] = {
      "tests/korshen/data/write_L1.wks",
      "tests/korshen/data/write_L2.wk1",
      "tests/korshen/data/CRLFR9.WK1",
      "tests/korshen/data/crlfq9.wk1",
      "tests/korshen/data/crlfq9.wks",
      "tests/korshen/data/crlfw4_2.wks",
      "tests/korshen/data/exact.wk1",
      "tests/kordave/data/write.dbf",
      "examples/people.dbf",
      "examples/korbalt/QR9-F02.DAT",
      "examples/korbalt/QR9-F03.DAT",
  };
  for (const char* in : inputs) {
    const std::string book = path("book.xlsx");
    const Output o = run(tolva() + " convert " + quoted(source(in)) + " " + book);
    ASSERT_EQ(o.status, 0) << in << "\n" << o.out;
    expect_same_cells(source(in), book);
  }
}

TEST_F(TolvaXlsx, ImportFormulasAndTableWidths) {
  if (python().empty()) GTEST_SKIP() << "no python3 with openpyxl";
  // KORBALT's dates are DATE formulas of the year less 1900; its
  // quantities divide by the fraction column. Their values are computed
  // before the save, so a reader that does not recalculate sees them.
  const std::string book = path("inventory.xlsx");
  ASSERT_EQ(run(tolva() + " convert " + source("examples/korbalt/QR9-F03.DAT") + " " + book).status,
            0);
  const std::string inventory = describe(book);
  EXPECT_NE(inventory.find("K4 formula =DATE(1905,1,15) cached datetime.datetime(1905, 1, 15, 0, "
                           "0) format d-mmm-yy"),
            std::string::npos)
      << inventory;
  EXPECT_NE(inventory.find("T4 formula =3/E4 cached 3 format 0.000"), std::string::npos);
  // A table's field widths are its columns' widths, its names the title row.
  ASSERT_EQ(run(tolva() + " convert " + source("examples/people.dbf") + " " + book).status, 0);
  const std::string people = describe(book);
  EXPECT_NE(people.find("columns A:A width 16.71\ncolumns B:B width 10.71\n"), std::string::npos)
      << people;
  EXPECT_NE(people.find("frozen A2\n"), std::string::npos);
}

TEST_F(TolvaXlsx, LossesAreReported) {
  // Values that are not finite numbers become error values; a formula beyond
  // Excel's limits (MOD repeats its arguments) is written as its value.
  Output o = run(tolva() + " convert " + source("tests/korshen/data/notfinite.wk1") + " " +
                 path("nf.xlsx"));
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("5 values that are not finite numbers, saved as error values: A1 "
                       "(Infinity as #NUM!), B1 (Infinity as #NUM!), A2 (-Infinity as #NUM!), "
                       "A3 (NaN as #N/A), A4 (NaN as #N/A)"),
            std::string::npos)
      << o.out;
  std::string mod = "A1";
  for (int i = 0; i < 10; ++i) mod = "MOD(" + mod + ",2)";
  std::ofstream(path("deep.jsonl"))
      << "{\"cell\":\"B1\",\"row\":1,\"col\":2,\"kind\":129,\"dec\":15,\"fmt\":255,"
         "\"value\":7.0,\"formula\":\""
      << mod << "\"}\n";
  o = run(tolva() + " -c TOLVACALC -c KORSHEN -c " + quoted("import " + path("deep.jsonl")) +
          " -c " + quoted("save " + path("deep.wk1")));
  ASSERT_EQ(o.status, 0) << o.out;
  o = run(tolva() + " convert --strict " + path("deep.wk1") + " " + path("deep.xlsx"));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("1 formula saved as its value: B1 (beyond Excel's limits)"),
            std::string::npos)
      << o.out;
  if (python().empty()) return;
  EXPECT_NE(describe(path("deep.xlsx")).find("B1 number 7\n"), std::string::npos);
}

TEST_F(TolvaXlsx, HostileLabelsAndTheLargestSheet) {
  if (python().empty()) GTEST_SKIP() << "no python3 with openpyxl";
  // Labels of every length to 240 (each row one longer) with every byte
  // value in them but those that end a .CDF field, loaded by KORCELT.
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string cdf;
  for (int length = 1; length <= 240; ++length) {
    std::string label;
    for (int i = 0; i < length; ++i) {
      char c = all[(length * 7 + i) % all.size()];
      if (c == '"' || c == ',' || c == '\r' || c == '\n' || c == 0x1A) c = 'x';
      label += c;
    }
    cdf += "\"" + label + "\"\r\n";
  }
  std::ofstream(path("hostile.cdf"), std::ios::binary) << cdf;
  const std::string book = path("hostile.xlsx");
  Output o = run(tolva() + " convert " + path("hostile.cdf") + " " + book);
  ASSERT_EQ(o.status, 0) << o.out;
  expect_same_cells(path("hostile.cdf"), book);
  // The largest sheet: row 65535 and column 254 (IT).
  std::string corners = "1";
  for (int c = 2; c <= 254; ++c) corners += "," + std::to_string(c);
  std::string big = corners + "\r\n";
  for (int r = 2; r < 65535; ++r) big += "\r\n";
  big += corners;
  std::ofstream(path("corners.cdf"), std::ios::binary) << big;
  o = run(tolva() + " convert " + path("corners.cdf") + " " + path("corners.xlsx"));
  ASSERT_EQ(o.status, 0) << o.out;
  expect_same_cells(path("corners.cdf"), path("corners.xlsx"));
}

TEST_F(TolvaXlsx, LabelsOfEveryLengthTheSheetHolds) {
  if (python().empty()) GTEST_SKIP() << "no python3 with openpyxl";
  // The longest label a cell record holds: 0x400 bytes less the record's 9.
  constexpr int kLongest = 0x400 - 9;
  std::ofstream jsonl(path("long.jsonl"));
  for (int length = 0; length <= kLongest; ++length) {
    std::string bytes;
    for (int i = 0; i < length; ++i) bytes += static_cast<char>(1 + (length + i) % 255);
    std::string text;
    for (unsigned char c : tolva::text_charset().to_utf8(bytes)) {
      if (c < 0x20 || c == '"' || c == '\\') {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        text += escaped;
      } else {
        text += static_cast<char>(c);
      }
    }
    jsonl << "{\"cell\":\"A" << length + 1 << "\",\"row\":" << length + 1
          << ",\"col\":1,\"kind\":0,\"label\":\"" << text << "\"}\n";
  }
  jsonl.close();
  const std::string book = path("long.xlsx");
  import_and_save(path("long.jsonl"), book);
  // What the sheet holds, as dump prints it, against the workbook.
  const Output dump = run(tolva() + " -c TOLVACALC -c " + quoted("import " + path("long.jsonl")) +
                          " -c dump 2>/dev/null | grep '^{\"cell\"' > " + path("long.dump"));
  ASSERT_EQ(dump.status, 0) << dump.out;
  ASSERT_EQ(run("wc -l < " + path("long.dump")).out, std::to_string(kLongest + 1) + "\n");
  const Output o = run(python() + " " + source("tests/tolva/xlsx/read_back.py") + " compare " +
                       path("long.dump") + " " + book);
  EXPECT_EQ(o.status, 0) << o.out;
}

TEST_F(TolvaXlsx, LabelsInTheCodePageChosen) {
  if (python().empty()) GTEST_SKIP() << "no python3 with openpyxl";
  // Byte 0x9B is a cent sign in code page 437 and o with a stroke in 850.
  std::ofstream(path("cp.cdf"), std::ios::binary) << "\"\x9B\"\r\n";
  ASSERT_EQ(run(tolva() + " convert " + path("cp.cdf") + " " + path("437.xlsx")).status, 0);
  ASSERT_EQ(
      run(tolva() + " convert --encoding cp850 " + path("cp.cdf") + " " + path("850.xlsx")).status,
      0);
  EXPECT_NE(describe(path("437.xlsx")).find("A1 label '\u00a2'\n"), std::string::npos);
  EXPECT_NE(describe(path("850.xlsx")).find("A1 label '\u00f8'\n"), std::string::npos);
}

TEST_F(TolvaXlsx, ManyFilesAndStandardOutput) {
  fs::copy_file(source("examples/budget.cdf"), path("budget.cdf"));
  fs::copy_file(source("examples/budget.wks"), path("sheet.wks"));
  Output o = run(tolva() + " convert " + path("budget.cdf") + " " + path("sheet.wks") +
                 " --to xlsx -o " + dir_);
  ASSERT_EQ(o.status, 0) << o.out;
  EXPECT_TRUE(fs::exists(path("budget.xlsx")));
  EXPECT_TRUE(fs::exists(path("sheet.xlsx")));
  // Standard output gets the workbook; the summary goes to standard error.
  o = run(tolva() + " convert " + path("budget.cdf") + " - --to XLSX 2>/dev/null > " +
          path("out.xlsx"));
  ASSERT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(read_file(path("out.xlsx")).substr(0, 2), "PK");
  if (python().empty()) return;
  EXPECT_EQ(describe(path("out.xlsx")), describe(path("budget.xlsx")));
}

// The sheet part of a workbook, as text ("" without python3).
std::string sheet_part(const std::string& book) {
  return run("python3 -c 'import sys, zipfile; "
             "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(\"xl/worksheets/sheet1.xml\")"
             ".decode())' " +
             quoted(book))
      .out;
}

TEST_F(TolvaXlsx, ErrorValuesAndLineBreaksAsACellHoldsThem) {
  if (run("python3 -c 'import zipfile'").status != 0) GTEST_SKIP() << "no python3";
  // Infinities are #NUM!, NaN #N/A, cached as errors (never 0) and given
  // by the formula when recalculated; a translated formula whose value is
  // not finite keeps its formula with the error cached.
  ASSERT_EQ(run(tolva() + " convert -q " + source("tests/korshen/data/notfinite.wk1") + " " +
                path("nf.xlsx"))
                .status,
            0);
  const std::string errors = sheet_part(path("nf.xlsx"));
  for (const char* cell : {
           "<c r=\"B1\" t=\"e\"><f>1E+308*10</f><v>#NUM!</v></c>",
           "<c r=\"A2\" t=\"e\"><f>-1E+308*10</f><v>#NUM!</v></c>",
           "<c r=\"A3\" t=\"e\"><f>NA()</f><v>#N/A</v></c>",
       }) {
    EXPECT_NE(errors.find(cell), std::string::npos) << cell << "\n" << errors;
  }
  EXPECT_EQ(errors.find("t=\"str\""), std::string::npos) << errors;
  std::ofstream(path("f.jsonl"))
      << "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":129,\"dec\":15,\"fmt\":255,"
         "\"value\":\"NaN\",\"formula\":\"B1/2\"}\n"
         "{\"cell\":\"A2\",\"row\":2,\"col\":1,\"kind\":7,\"label\":\"abc\\r\\ndef\"}\n"
         "{\"cell\":\"B2\",\"row\":2,\"col\":2,\"kind\":7,\"label\":\"x\\ry\\nz\\r\"}\n"
         "{\"cell\":\"C2\",\"row\":2,\"col\":3,\"kind\":1,\"label\":\"one line\"}\n";
  const Output o = run(tolva() + " -c TOLVACALC -c " + quoted("import " + path("f.jsonl")) +
                       " -c 'report on' -c " + quoted("save " + path("f.xlsx")));
  ASSERT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("saved as an error value: A1 (NaN as #N/A)"), std::string::npos) << o.out;
  const std::string cells = sheet_part(path("f.xlsx"));
  EXPECT_NE(cells.find("t=\"e\"><f>B1/2</f><v>#N/A</v>"), std::string::npos) << cells;
  // CR LF and a lone CR are the LF a cell holds, and such a cell wraps.
  EXPECT_NE(cells.find("<c r=\"A2\" s=\"1\" t=\"inlineStr\"><is><t>abc\ndef</t>"),
            std::string::npos)
      << cells;
  EXPECT_NE(cells.find("<c r=\"B2\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                       "x\ny\nz\n</t>"),
            std::string::npos)
      << cells;
  EXPECT_EQ(cells.find("_x000D_"), std::string::npos);
  const std::string styles =
      run("python3 -c 'import sys, zipfile; "
          "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(\"xl/styles.xml\").decode())' " +
          quoted(path("f.xlsx")))
          .out;
  EXPECT_NE(styles.find("<alignment wrapText=\"1\"/></xf>"), std::string::npos) << styles;
  if (python().empty()) return;
  const std::string shown = describe(path("f.xlsx"));
  EXPECT_NE(shown.find("A2 label 'abc\\ndef'"), std::string::npos) << shown;
}

// A CDF file of `rows` rows of six fields: labels and numbers in turn.
void write_cdf(const std::string& file, int rows) {
  std::ofstream out(file, std::ios::binary);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 6; ++c) {
      out << (c ? "," : "") << "\"" << (c % 2 ? "" : "label ") << r << "." << c << "\"";
    }
    out << "\r\n";
  }
}

TEST_F(TolvaXlsx, SavesUnderTheMachinesLimitsFailWithAReasonOrAreWhole) {
  if (run("python3 -c 'import zipfile'").status != 0) GTEST_SKIP() << "no python3";
  // The rows that libxlsxwriter keeps in a temporary file of its own take
  // about 1.7 MB here, the workbook 90 KB. Every limit either fails the save
  // with its reason (the rows' temporary file, the workbook read back with
  // fewer cells than written, the copy beside the target) or leaves the
  // whole workbook; never a cut one in the target's place.
  write_cdf(path("rows.cdf"), 3000);
  const std::string sweep = source("tests/tolva/xlsx/save_limits.sh") + " " + tolva() + " " +
                            path("rows.cdf") + " 18000 ";
  auto check = [](const Output& o, const char* mode) {
    ASSERT_EQ(o.status, 0) << mode << "\n" << o.out;
    EXPECT_EQ(o.out.find("BAD"), std::string::npos) << mode << "\n" << o.out;
    EXPECT_NE(o.out.find(" ok\n"), std::string::npos) << mode << "\n" << o.out;
    EXPECT_NE(o.out.find(" failed: "), std::string::npos) << mode << "\n" << o.out;
  };
  // File-size limits (in KiB) from none to enough.
  const Output limited = run(sweep + "file-size 1 64 600 1200 1500 1650 1800 4000");
  check(limited, "file-size");
  EXPECT_NE(limited.out.find("the rows could not be written to a temporary file in "),
            std::string::npos)
      << limited.out;
  // Full file systems as TMPDIR and as the target's folder, where a mount
  // namespace of its own can be had (as root).
  if (run("unshare -m true").status != 0) GTEST_SKIP() << "no mount namespace of our own";
  const Output tmpdir = run("unshare -m " + sweep + "tmpdir 64 1100 1300 1500 1600 4096");
  check(tmpdir, "tmpdir");
  EXPECT_NE(tmpdir.out.find("has its part xl/worksheets/sheet1.xml with "), std::string::npos)
      << tmpdir.out;
  const Output target = run("unshare -m " + sweep + "target 8 48 80 256");
  check(target, "target");
  EXPECT_NE(target.out.find("No space left on device"), std::string::npos) << target.out;
}

// The workbook's temporary file beside the target is written through the
// descriptor it was created with: a symbolic link put in its place (as
// another user of a shared folder could, while the save runs) neither
// redirects the write nor is renamed into the target's place.
TEST_F(TolvaXlsx, ALinkSwappedForTheTemporaryFileIsNotFollowed) {
  write_cdf(path("rows.cdf"), 3000);
  fs::create_directories(path("out"));
  fs::create_directories(path("tmp"));
  const std::string victim = path("victim"), target = path("out/book.xlsx");
  for (int attempt = 0; attempt < 5; ++attempt) {
    SCOPED_TRACE(attempt);
    std::ofstream(victim) << "not to be written";
    std::ofstream(target) << "old";
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, path("out").c_str(), IN_CREATE), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int err = ::open(path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      ::dup2(err, 2);
      ::setenv("TMPDIR", path("tmp").c_str(), 1);
      ::execl(tolva().c_str(), tolva().c_str(), "convert", "-q", path("rows.cdf").c_str(),
              target.c_str(), static_cast<char*>(nullptr));
      ::_exit(98);
    }
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    ::kill(pid, SIGSTOP);
    ::close(watch);
    int state = 0;
    ASSERT_GT(got, 0);
    ASSERT_EQ(::waitpid(pid, &state, WUNTRACED), pid);
    if (!WIFSTOPPED(state)) continue;  // done before the stop reached it
    const auto* e = reinterpret_cast<const inotify_event*>(events);
    const std::string temp = path("out/") + e->name;
    ASSERT_NE(temp, target);
    ASSERT_EQ(::unlink(temp.c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), temp.c_str()), 0);
    ::kill(pid, SIGCONT);
    ASSERT_EQ(::waitpid(pid, &state, 0), pid);
    ASSERT_TRUE(WIFEXITED(state));
    EXPECT_EQ(WEXITSTATUS(state), 1);
    EXPECT_NE(read_file(path("err")).find("was replaced by another"), std::string::npos)
        << read_file(path("err"));
    EXPECT_EQ(read_file(victim), "not to be written");
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(path("out")), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(path("tmp")), fs::directory_iterator()), 0);
    return;
  }
  GTEST_SKIP() << "every run finished its save before it could be stopped";
}

TEST_F(TolvaXlsx, RefusalsNameTheReason) {
  Output o =
      run(tolva() + " convert " + source("examples/budget.cdf") + " " + path("no/such.xlsx"));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "tolva: " + path("no/such.xlsx") + ": cannot write " + path("no/such.xlsx") +
                       ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(path("no")));
  // An old file is kept when the save fails, and nothing is left beside it.
  fs::create_directories(path("ro"));
  std::ofstream(path("ro/old.xlsx")) << "old";
  fs::permissions(path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  o = run(tolva() + " convert " + source("examples/budget.cdf") + " " + path("ro/old.xlsx"));
  fs::permissions(path("ro"), fs::perms::owner_all);
  if (getuid() != 0) {
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_EQ(read_file(path("ro/old.xlsx")), "old");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(path("ro")), fs::directory_iterator()), 1);
}

}  // namespace
