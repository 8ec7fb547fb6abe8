// KORSHEN through the real `tolva` program: dumps of worksheets written by
// other programs, exit codes, and a round trip through the writer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Output {
  int status;
  std::string out;
};

Output tolva(const std::string& args) {
  const std::string command = std::string(SUITE_BIN_DIR) + "/tolva " + args + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  Output r{-1, ""};
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The dump's cell lines (the settings line left out).
std::vector<std::string> cell_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("{\"cell\"", 0) == 0) lines.push_back(line);
  return lines;
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/korshen_tolva_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  // Copies a test file in under `name`.
  std::string copy(const char* from, const char* name) const {
    const std::string to = path_ + "/" + name;
    std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR) + "/tests/korshen/data/" + from, to);
    return to;
  }
  std::string path(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

const std::vector<std::string> kSheetJs = {
    R"({"cell":"A1","row":1,"col":1,"kind":128,"dec":15,"fmt":255,"number":"1"})",
    R"({"cell":"B1","row":1,"col":2,"kind":128,"dec":15,"fmt":255,"number":"2"})",
    R"({"cell":"C1","row":1,"col":3,"kind":128,"dec":15,"fmt":255,"number":"3"})",
    R"({"cell":"A2","row":2,"col":1,"kind":129,"dec":15,"fmt":255,"value":1.0,"code":"a000","formula":"TRUE"})",
    R"({"cell":"B2","row":2,"col":2,"kind":129,"dec":15,"fmt":255,"value":0.0,"code":"a001","formula":"FALSE"})",
    R"({"cell":"D2","row":2,"col":4,"kind":0,"label":"sheetjs"})",
    R"({"cell":"A3","row":3,"col":1,"kind":0,"label":"foo"})",
    R"({"cell":"B3","row":3,"col":2,"kind":0,"label":"bar"})",
    // A month/day/year date: the worksheet's own format, kept beside it.
    R"({"cell":"C3","row":3,"col":3,"kind":128,"dec":15,"fmt":255,"own_fmt":249,"number":"41689"})",
    R"({"cell":"D3","row":3,"col":4,"kind":192,"dec":15,"fmt":255,"value":0.30000000000000004})",
    R"({"cell":"A4","row":4,"col":1,"kind":0,"label":"baz"})",
    R"({"cell":"C4","row":4,"col":3,"kind":0,"label":"qux"})",
};

TEST(Tolva, DumpsForeignWorksheets) {
  TempDir dir;
  for (const auto& [from, name] :
       {std::pair{"write_L2.wk1", "L2.WK1"}, {"write_L1.wks", "L1.WKS"}}) {
    const Output r = tolva("dump " + dir.copy(from, name));
    EXPECT_EQ(r.status, 0) << from << r.out;
    EXPECT_EQ(cell_lines(r.out), kSheetJs) << from;
  }
}

TEST(Tolva, StringFormulaBecomesCannotConvert) {
  TempDir dir;
  const Output r = tolva("dump " + dir.copy("CRLFR9.WK1", "CRLF.WK1"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(cell_lines(r.out),
            (std::vector<std::string>{
                R"({"cell":"A1","row":1,"col":1,"kind":0,"label":"Normal"})",
                R"({"cell":"B1","row":1,"col":2,"kind":0,"label":"abcdef"})",
                R"({"cell":"A2","row":2,"col":1,"kind":0,"label":"Formula"})",
                R"({"cell":"B2","row":2,"col":2,"kind":0,"label":"CANNOT CONVERT"})",
            }));
}

// The load tells of the formulas it loaded as "CANNOT CONVERT": how many,
// the first five cells with the code the sheet lacks and the value the
// worksheet held (none for a formula of text); --strict fails.
TEST(Tolva, TheLoadTellsOfFormulasItCouldNotConvert) {
  TempDir dir;
  const Output text =
      tolva("convert " + dir.copy("CRLFR9.WK1", "CRLF.WK1") + " " + dir.path("out.cdf"));
  EXPECT_EQ(text.status, 0) << text.out;
  EXPECT_NE(text.out.find("CRLF.WK1: 1 formula with a code the sheet lacks loaded as the label "
                          "\"CANNOT CONVERT\": B2 (code 0x06, a text)\n"),
            std::string::npos)
      << text.out;
  const std::string in = dir.copy("cannot.wk1", "CANNOT.WK1");
  const Output r = tolva("convert " + in + " " + dir.path("out.cdf"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("CANNOT.WK1: 6 formulas with codes the sheet lacks loaded as the label "
                       "\"CANNOT CONVERT\": B1 (code 0x40; its value 12.5 not kept), C1 (code "
                       "0x06, a text; its value -3 not kept), A2 (code 0x1A; its value 1 not "
                       "kept), B2 (its code runs past its record; its value 2 not kept), C2 (code "
                       "0x63; its value Infinity not kept), ...\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(tolva("convert --strict " + in + " " + dir.path("out2.cdf")).status, 1);
  // A worksheet whose formulas all convert says nothing of them.
  const Output whole =
      tolva("convert " + dir.copy("write_L2.wk1", "W.WK1") + " " + dir.path("w.wks"));
  EXPECT_EQ(whole.status, 0) << whole.out;
  EXPECT_EQ(whole.out.find("CANNOT"), std::string::npos) << whole.out;
}

// tolva's own outputs keep the value the worksheet stored for each formula
// loaded as "CANNOT CONVERT": the CSV writes the number in place of the
// label, the dump gives it beside the label (and import keeps it: the
// dump of the dump is the same, and its CSV too); the report names the
// output. A value that is no finite number (C2) is not kept, and a formula
// of text has none (the label is written).
TEST(Tolva, TheStoredValuesOfFormulasNotConvertedAreKept) {
  TempDir dir;
  const std::string in = dir.copy("cannot.wk1", "CANNOT.WK1");
  const std::string csv = "2,12.5,-3\n1,2,CANNOT CONVERT\n7,8,\n";
  const std::vector<std::string> cells = {
      R"({"cell":"A1","row":1,"col":1,"kind":128,"dec":15,"fmt":255,"number":"2"})",
      R"({"cell":"B1","row":1,"col":2,"kind":0,"label":"CANNOT CONVERT","value":12.5})",
      R"({"cell":"C1","row":1,"col":3,"kind":0,"label":"CANNOT CONVERT","value":-3.0})",
      R"({"cell":"A2","row":2,"col":1,"kind":0,"label":"CANNOT CONVERT","value":1.0})",
      R"({"cell":"B2","row":2,"col":2,"kind":0,"label":"CANNOT CONVERT","value":2.0})",
      R"({"cell":"C2","row":2,"col":3,"kind":0,"label":"CANNOT CONVERT"})",
      R"({"cell":"A3","row":3,"col":1,"kind":0,"label":"CANNOT CONVERT","value":7.0})",
      R"({"cell":"B3","row":3,"col":2,"kind":129,"dec":15,"fmt":255,"value":8.0,"code":"8003000200","formula":"B3"})",
  };
  const auto report = [](const char* output) {
    const std::string kept = std::string(" kept in ") + output;
    return "CANNOT.WK1: 6 formulas with codes the sheet lacks loaded as the label \"CANNOT "
           "CONVERT\": B1 (code 0x40; its value 12.5" +
           kept + "), C1 (code 0x06, a text; its value -3" + kept +
           "), A2 (code 0x1A; its value 1" + kept +
           "), B2 (its code runs past its record; its value 2" + kept +
           "), C2 (code 0x63; its value Infinity not kept), ...\n";
  };
  const Output to_csv = tolva("convert " + in + " " + dir.path("out.csv"));
  EXPECT_EQ(to_csv.status, 0) << to_csv.out;
  EXPECT_EQ(read_file(dir.path("out.csv")), csv);
  EXPECT_NE(to_csv.out.find(report("the CSV")), std::string::npos) << to_csv.out;
  const Output to_tsv = tolva("convert " + in + " " + dir.path("out.tsv"));
  EXPECT_EQ(read_file(dir.path("out.tsv")), "2\t12.5\t-3\n1\t2\tCANNOT CONVERT\n7\t8\t\n");
  EXPECT_NE(to_tsv.out.find(report("the TSV")), std::string::npos) << to_tsv.out;

  const Output dump = tolva("dump " + in);
  EXPECT_EQ(dump.status, 0) << dump.out;
  EXPECT_NE(dump.out.find(report("the JSON Lines")), std::string::npos) << dump.out;
  // The dump's own lines, the report's left out.
  std::string dumped;
  std::istringstream lines(dump.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("tolva:", 0) != 0) dumped += line + "\n";
  EXPECT_EQ(cell_lines(dumped), cells);
  std::ofstream(dir.path("out.jsonl")) << dumped;
  const Output again = tolva("dump " + dir.path("out.jsonl"));
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out, dumped);
  const Output from_dump =
      tolva("convert " + dir.path("out.jsonl") + " " + dir.path("from_dump.csv"));
  EXPECT_EQ(from_dump.status, 0) << from_dump.out;
  EXPECT_EQ(read_file(dir.path("from_dump.csv")), csv);

  // A save by an add-in keeps the label alone, and says so.
  const Output to_wk1 = tolva("convert " + in + " " + dir.path("out.wk1"));
  EXPECT_NE(to_wk1.out.find("B1 (code 0x40; its value 12.5 not kept)"), std::string::npos)
      << to_wk1.out;
  // A label's value is a finite number, or the line is refused.
  std::ofstream(dir.path("bad.jsonl"))
      << R"({"cell":"A1","row":1,"col":1,"kind":0,"label":"x","value":"Infinity"})"
      << "\n";
  const Output bad = tolva("dump " + dir.path("bad.jsonl"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("line 1: a label's \"value\" must be a number"), std::string::npos)
      << bad.out;
}

TEST(Tolva, RefusedFileExitsWithOne) {
  TempDir dir;
  for (const char* from : {"crlfw4_3.wks", "crlfw4_4.wks"}) {
    const Output r = tolva("dump " + dir.copy(from, "WORKS.WKS"));
    EXPECT_EQ(r.status, 1) << from;
    EXPECT_TRUE(cell_lines(r.out).empty()) << from;
    std::filesystem::remove(dir.path("WORKS.WKS"));
  }
}

TEST(Tolva, ConvertsThroughTheWriterAndBack) {
  TempDir dir;
  const std::string in = dir.copy("write_L2.wk1", "IN.WK1");
  EXPECT_EQ(tolva("convert " + in + " " + dir.path("OUT.WKS")).status, 0);
  const Output back = tolva("dump " + dir.path("OUT.WKS"));
  EXPECT_EQ(back.status, 0) << back.out;
  // The save writes what the sheet holds: the date's own format (reported)
  // is not in the saved worksheet.
  std::vector<std::string> saved = kSheetJs;
  for (std::string& line : saved) {
    const size_t own = line.find(",\"own_fmt\":249");
    if (own != std::string::npos) line.erase(own, 14);
  }
  EXPECT_EQ(cell_lines(back.out), saved);
  EXPECT_EQ(tolva("convert " + in + " " + dir.path("OUT.CDF")).status, 0);
}

// Worksheets that a load and a save give back byte for byte: numbers that
// are not finite (NUMBER records holding +Infinity, -Infinity and two NaN
// patterns, and a formula whose computed value overflowed), in both kinds,
// numbers that 14 significant digits do not hold (0.1 + 0.2,
// 123456789012345, 0.043406878805424154), and labels of 240 characters
// after their prefix.
TEST(Tolva, LoadAndSaveKeepEveryByte) {
  for (const char* file : {"notfinite.wk1", "notfinite.wks", "exact.wk1", "label240.wk1"}) {
    TempDir dir;
    const std::string name =
        std::string("IN.") + (std::string(file).ends_with(".wks") ? "WKS" : "WK1");
    const std::string in = dir.copy(file, name.c_str());
    const std::string out = dir.path(name == "IN.WKS" ? "out.wks" : "out.wk1");
    const Output r = tolva("convert " + in + " " + out);
    EXPECT_EQ(r.status, 0) << file << r.out;
    EXPECT_EQ(read_file(out), read_file(in)) << file;
  }
}

const std::vector<std::string> kNotFinite = {
    R"({"cell":"A1","row":1,"col":1,"kind":192,"dec":2,"fmt":0,"value":"Infinity"})",
    R"({"cell":"B1","row":1,"col":2,"kind":129,"dec":15,"fmt":255,"value":"Infinity","code":"9031452b333038933130","formula":"1E+308*10"})",
    R"({"cell":"A2","row":2,"col":1,"kind":192,"dec":15,"fmt":255,"value":"-Infinity"})",
    R"({"cell":"B2","row":2,"col":2,"kind":128,"dec":15,"fmt":255,"number":"1.5"})",
    R"({"cell":"A3","row":3,"col":1,"kind":192,"dec":15,"fmt":255,"value":"NaN","bits":"FFF8000000000000"})",
    R"({"cell":"A4","row":4,"col":1,"kind":192,"dec":15,"fmt":255,"value":"NaN","bits":"7FF0000000099FFA"})",
};

TEST(Tolva, NumbersThatAreNotFiniteShowAsWhatTheyAre) {
  for (const char* file : {"notfinite.wk1", "notfinite.wks"}) {
    TempDir dir;
    const std::string in =
        dir.copy(file, std::string(file).substr(10) == "wks" ? "IN.WKS" : "IN.WK1");
    const Output dump = tolva("dump " + in);
    EXPECT_EQ(dump.status, 0) << file << dump.out;
    EXPECT_EQ(cell_lines(dump.out), kNotFinite) << file;
    // In delimited text they are the sheet's error value.
    const Output cdf = tolva("convert " + in + " " + dir.path("out.cdf"));
    EXPECT_EQ(cdf.status, 0) << file << cdf.out;
    EXPECT_EQ(read_file(dir.path("out.cdf")),
              "\"ERR\",\"ERR\"\r\n\"ERR\",\"1.5\"\r\n\"ERR\"\r\n\"ERR\"\x1A")
        << file;
  }
}

// Numbers that 14 significant digits do not hold keep every digit in the
// dump and in CSV, and a formula's value computed from one too.
TEST(Tolva, NumbersKeepEveryDigitInTheDumpAndCsv) {
  TempDir dir;
  const std::string in = dir.copy("exact.wk1", "IN.WK1");
  const Output dump = tolva("dump " + in);
  EXPECT_EQ(dump.status, 0) << dump.out;
  EXPECT_EQ(
      cell_lines(dump.out),
      (std::vector<std::string>{
          R"({"cell":"A1","row":1,"col":1,"kind":192,"dec":15,"fmt":255,"value":0.30000000000000004})",
          R"({"cell":"B1","row":1,"col":2,"kind":192,"dec":15,"fmt":255,"value":123456789012345.0})",
          R"({"cell":"C1","row":1,"col":3,"kind":192,"dec":15,"fmt":255,"value":0.043406878805424154})",
          R"({"cell":"D1","row":1,"col":4,"kind":128,"dec":15,"fmt":255,"number":"0.5"})",
          R"({"cell":"A2","row":2,"col":1,"kind":129,"dec":15,"fmt":255,"value":1.3,"code":"80010001009131","formula":"A1+1"})",
      }));
  const Output csv = tolva("dump --csv " + in);
  EXPECT_EQ(csv.status, 0) << csv.out;
  EXPECT_EQ(csv.out, "0.30000000000000004,123456789012345,0.043406878805424154,0.5\n1.3,,,\n");
  // Delimited text holds 14 digits: the report says which values it cut.
  const Output cdf = tolva("convert " + in + " " + dir.path("out.cdf"));
  EXPECT_EQ(cdf.status, 0) << cdf.out;
  EXPECT_NE(cdf.out.find("out.cdf: 3 values saved with fewer digits than the sheet holds: A1 "
                         "(0.30000000000000004 to 0.3), B1 (123456789012345 to "
                         "1.2345678901234E+14), C1 (0.043406878805424154 to 4.3406878805424E-2)\n"),
            std::string::npos)
      << cdf.out;
  // A worksheet holds them all.
  const Output wks = tolva("convert " + in + " " + dir.path("out.wks"));
  EXPECT_EQ(wks.status, 0) << wks.out;
  EXPECT_EQ(wks.out.find("fewer digits"), std::string::npos) << wks.out;
}

TEST(Tolva, TheDumpOfNumbersThatAreNotFiniteImportsToTheSameBytes) {
  TempDir dir;
  const std::string in = dir.copy("notfinite.wk1", "IN.WK1");
  const Output dump = tolva("dump " + in);
  ASSERT_EQ(dump.status, 0) << dump.out;
  std::ofstream(dir.path("sheet.jsonl"), std::ios::binary) << dump.out;
  const Output r = tolva("-c TOLVACALC -c KORSHEN -c 'import " + dir.path("sheet.jsonl") +
                         "' -c 'save " + dir.path("OUT.WK1") + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_file(dir.path("OUT.WK1")), read_file(in));
}

}  // namespace
