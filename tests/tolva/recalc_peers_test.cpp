// The engine beside the peers: a worksheet of cases, one formula of every
// function of the sheet with ordinary, edge and error arguments, saved by
// tolva as .WK1 and recalculated by gnumeric (ssconvert --recalc) and by
// LibreOffice (which computes the formulas of a Lotus file on load). Each
// case holds the value known by hand (what tolva computes) and what each
// peer gives, so that every disagreement is written down here and in
// docs/calc.md.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "addin/support.h"

namespace {

using testing_support::run;
using testing_support::TempDir;

const std::string kBin = SUITE_BIN_DIR;

struct PeerCase {
  const char* formula;  // in J<row>; the sheet is below
  const char* ours;     // known by hand
  const char* gnumeric;
  const char* libreoffice;
};

// A1..A5: 10, 20, 'text, (blank), 30; D1..E4: keys 1 2 3 5 beside 100 200
// 300 500; G1..G4: -1000 300 400 500. References are absolute: gnumeric
// reads a relative row above its formula's as a row of its own choosing.
const PeerCase kCases[] = {
    {"1+2*3", "7", "7", "7"},
    {"2^3^2", "64", "64", "64"},
    {"-2^2", "4", "4", "4"},
    {"7-2-1", "4", "4", "4"},
    {"1/0", "ERR", "#DIV/0!", "#DIV/0!"},
    {"0^0", "1", "#NUM!", "1"},
    {"(-8)^(1/3)", "ERR", "#NUM!", "-2"},
    {"3>2", "1", "1", "1"},
    {"2<>2", "0", "0", "0"},
    {"1 AND 0", "0", "0", "0"},
    {"2 OR 0", "1", "1", "1"},
    {"$A$3+1", "1", "#VALUE!", "1"},
    {"$A$4+1", "1", "1", "1"},
    {"TRUE", "1", "1", "1"},
    {"FALSE", "0", "0", "0"},
    {"ISNA(NA)", "1", "1", "1"},
    {"ISERR(1/0)", "1", "1", "1"},
    {"ISERR(NA)", "0", "0", "1"},
    {"ISNA(1/0)", "0", "0", "0"},
    {"PI", "3.141592653589793", "3.1415926535897932385", "3.1415927"},
    {"#NOT#(0)", "1", "1", "1"},
    {"EXP(1)", "2.718281828459045", "2.7182818284590452354", "2.7182818"},
    {"LN(0)", "ERR", "#NUM!", "Err:502"},
    {"LOG(1000)", "3", "3.0000000000000000002", "3"},
    {"SQRT(-1)", "ERR", "#NUM!", "Err:502"},
    {"ABS(-3)", "3", "3", "3"},
    {"SIN(1)", "0.8414709848078965", "0.84147098480789650666", "0.84147098"},
    {"COS(1)", "0.5403023058681398", "0.5403023058681397174", "0.54030231"},
    {"TAN(1)", "1.5574077246549023", "1.5574077246549022306", "1.5574077"},
    {"ATAN(1)", "0.7853981633974483", "0.78539816339744830963", "0.78539816"},
    {"ASIN(2)", "ERR", "#NUM!", "#NUM!"},
    {"ACOS(0.5)", "1.0471975511965979", "1.0471975511965977461", "1.0471976"},
    {"INT(-2.7)", "-2", "-2", "-2"},
    {"MOD(-7,3)", "-1", "2", "-1"},
    {"MOD(7,-3)", "1", "-2", "1"},
    {"MOD(5,0)", "ERR", "#DIV/0!", "#DIV/0!"},
    {"ATAN2(0,1)", "1.5707963267948966", "1.5707963267948966193", "1.5707963"},
    {"ATAN2(-1,0)", "3.141592653589793", "3.1415926535897932385", "3.1415927"},
    {"ROUND(2.5,0)", "3", "3", "3"},
    {"ROUND(-2.5,0)", "-3", "-3", "-3"},
    {"ROUND(1.005,2)", "1.01", "1", "1.01"},
    {"ROUND(1234.5678,-2)", "1200", "1200", "1200"},
    {"IF(0,2,3)", "3", "3", "3"},
    {"IF($A$3,1,2)", "2", "2", "2"},
    {"CHOOSE(1,5,6,7)", "6", "5", "6"},
    {"CHOOSE(3,5,6,7)", "ERR", "7", "7"},
    {"COUNT($A$1..$A$5)", "4", "4", "4"},
    {"COUNT($A$4)", "1", "0", "1"},
    {"SUM($A$1..$A$5)", "60", "60", "60"},
    {"AVG($A$1..$A$5)", "15", "15", "15"},
    {"MIN($A$1..$A$5)", "0", "0", "10"},
    {"MAX($A$1..$A$5)", "30", "30", "30"},
    {"STD($A$1..$A$5)", "11.180339887498949", "11.180339887498948482", "11.18034"},
    {"VAR($A$1..$A$5)", "125", "125", "125"},
    {"FV(100,0.1,2)", "210.00000000000017", "210.00000000000000056", "210"},
    {"FV(100,0,5)", "500", "500", "500"},
    {"PV(100,0.1,2)", "173.55371900826455", "173.55371900826446152", "173.55372"},
    {"PMT(1000,0.1,2)", "576.1904761904759", "576.1904761904761948", "576.19048"},
    {"NPV(0.1,$G$2..$G$4)", "978.9631855747557", "978.96318557475581235", "978.96319"},
    {"IRR(0.1,$G$1..$G$4)", "0.08896339469334998", "0.0889633946933499353", "0.088963395"},
    {"IRR(0.1,$A$1..$A$2)", "ERR", "#NUM!", "#VALUE!"},
    {"VLOOKUP(4,$D$1..$E$4,1)", "300", "3", "300"},
    {"VLOOKUP(0.5,$D$1..$E$4,1)", "ERR", "#N/A", "#N/A"},
    {"VLOOKUP(2,$D$1..$E$4,0)", "2", "#VALUE!", "2"},
    {"HLOOKUP(2,$D$1..$E$4,3)", "5", "3", "5"},
    {"INDEX($D$1..$E$4,1,2)", "300", "100", "300"},
    {"INDEX($D$1..$E$4,2,0)", "ERR", "#REF!", "#VALUE!"},
    {"DATE(5,1,15)", "1842", "1842", "1842"},
    {"DATE(0,2,29)", "60", "61", "60"},
    {"DATE(0,3,1)", "61", "61", "61"},
    {"DATE(1,2,29)", "ERR", "426", "36951"},
    {"DATE(100,1,1)", "36526", "36526", "36526"},
    {"YEAR(60)", "0", "#NUM!", "1900"},
    {"YEAR(36526)", "100", "2000", "100"},
    {"MONTH(61)", "3", "3", "3"},
    {"DAY(60)", "29", "#NUM!", "29"},
    {"DAY(1842.9)", "15", "15", "15"},
};

std::string sheet_jsonl() {
  std::string s;
  auto num = [&](int row, int col, const std::string& n) {
    s += "{\"row\":" + std::to_string(row) + ",\"col\":" + std::to_string(col) +
         ",\"kind\":128,\"number\":\"" + n + "\"}\n";
  };
  num(1, 1, "10");
  num(2, 1, "20");
  s += "{\"row\":3,\"col\":1,\"kind\":0,\"label\":\"text\"}\n";
  num(5, 1, "30");
  const int keys[4][2] = {{1, 100}, {2, 200}, {3, 300}, {5, 500}};
  for (int r = 0; r < 4; ++r) {
    num(r + 1, 4, std::to_string(keys[r][0]));
    num(r + 1, 5, std::to_string(keys[r][1]));
  }
  const int flows[4] = {-1000, 300, 400, 500};
  for (int r = 0; r < 4; ++r) num(r + 1, 7, std::to_string(flows[r]));
  int row = 1;
  for (const PeerCase& c : kCases) {
    s += "{\"row\":" + std::to_string(row++) + ",\"col\":10,\"kind\":129,\"formula\":\"" +
         c.formula + "\"}\n";
  }
  return s;
}

// Column J of a CSV text, line by line.
std::vector<std::string> column_j(const std::string& csv) {
  std::vector<std::string> out;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream l(line);
    while (std::getline(l, field, ',')) fields.push_back(field);
    out.push_back(fields.size() > 9 ? fields[9] : "");
  }
  return out;
}

// Whether a peer's text is the value recorded: the same text, or numbers
// within `tolerance` of each other, relative.
bool agrees(const std::string& got, const std::string& want, double tolerance) {
  std::string g = got == "TRUE" ? "1" : got == "FALSE" ? "0" : got;
  if (g == want) return true;
  char* end_g = nullptr;
  char* end_w = nullptr;
  const double a = std::strtod(g.c_str(), &end_g), b = std::strtod(want.c_str(), &end_w);
  if (g.empty() || *end_g != '\0' || *end_w != '\0') return false;
  return std::fabs(a - b) <= tolerance * std::fmax(std::fabs(a), std::fabs(b));
}

bool found(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

class RecalcPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::write_file(dir_.file("cases.jsonl"), sheet_jsonl());
    ASSERT_EQ(run(dir_.path(), kBin + "/tolva convert -q cases.jsonl cases.wk1").status, 0);
  }
  void compare(const std::vector<std::string>& got, const char* PeerCase::*column, double tolerance,
               const char* peer) {
    ASSERT_GE(got.size(), sizeof kCases / sizeof kCases[0]) << peer;
    for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
      EXPECT_TRUE(agrees(got[i], kCases[i].*column, tolerance))
          << peer << ": " << kCases[i].formula << " gives " << got[i] << ", recorded "
          << kCases[i].*column;
    }
  }
  TempDir dir_;
};

TEST_F(RecalcPeers, Tolva) {
  const auto r = run(dir_.path(), kBin + "/tolva dump --csv --recalc cases.wk1");
  ASSERT_EQ(r.status, 0);
  compare(column_j(r.out), &PeerCase::ours, 1e-12, "tolva");
}

TEST_F(RecalcPeers, Gnumeric) {
  if (!found("ssconvert")) GTEST_SKIP() << "no ssconvert";
  ASSERT_EQ(run(dir_.path(),
                "ssconvert --recalc -T Gnumeric_stf:stf_assistant -O 'format=raw separator=, "
                "quoting-mode=never' cases.wk1 gnumeric.csv")
                .status,
            0);
  compare(column_j(testing_support::read_file(dir_.file("gnumeric.csv"))), &PeerCase::gnumeric,
          1e-12, "gnumeric");
}

TEST_F(RecalcPeers, LibreOffice) {
  if (!found("soffice")) GTEST_SKIP() << "no soffice";
  // A profile of its own, so that a LibreOffice the user runs is not disturbed.
  run(dir_.path(), "soffice -env:UserInstallation=file://" + dir_.path() +
                       "/profile --headless --convert-to csv --outdir lo cases.wk1");
  if (!testing_support::file_exists(dir_.file("lo/cases.csv"))) GTEST_SKIP() << "soffice failed";
  // LibreOffice writes numbers as the cells show them (8 significant digits).
  compare(column_j(testing_support::read_file(dir_.file("lo/cases.csv"))), &PeerCase::libreoffice,
          1e-7, "LibreOffice");
}

// Quoted CSV fields of one line ("a","b",...), as ssconvert writes them
// with quoting-mode=always.
std::vector<std::vector<std::string>> quoted_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::string field;
    bool inside = false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (inside && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        inside = !inside;
      } else if (c == ',' && !inside) {
        fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

TEST(RecalcPeersKorbalt, ExamplesGiveWhatGnumericRecalculatesFromTheirXlsx) {
  if (!SUITE_XLSX_WRITER) GTEST_SKIP() << "built without libxlsxwriter";
  if (!found("ssconvert")) GTEST_SKIP() << "no ssconvert";
  const std::string source = SUITE_SOURCE_DIR;
  for (const char* name : {"QR9-F02", "QR9-F03"}) {
    TempDir dir;
    const std::string in = source + "/examples/korbalt/" + name + ".DAT";
    ASSERT_EQ(run(dir.path(), kBin + "/tolva convert -q " + in + " out.xlsx").status, 0);
    ASSERT_EQ(run(dir.path(),
                  "ssconvert --recalc -T Gnumeric_stf:stf_assistant -O 'format=raw separator=, "
                  "quoting-mode=always' out.xlsx peer.csv")
                  .status,
              0);
    const auto peer = quoted_csv(testing_support::read_file(dir.file("peer.csv")));
    // Every formula cell of the dump: its value beside gnumeric's.
    const auto dump = run(dir.path(), kBin + "/tolva dump " + in);
    std::istringstream lines(dump.out);
    int formulas = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("\"kind\":129") == std::string::npos) continue;
      const auto number = [&](const char* key) {
        const size_t at = line.find(key);
        return std::strtod(line.c_str() + at + std::string(key).size(), nullptr);
      };
      const int row = static_cast<int>(number("\"row\":"));
      const int col = static_cast<int>(number("\"col\":"));
      const double ours = number("\"value\":");
      ASSERT_LT(static_cast<size_t>(row - 1), peer.size());
      ASSERT_LT(static_cast<size_t>(col - 1), peer[row - 1].size());
      const std::string& theirs = peer[row - 1][col - 1];
      char text[32];
      std::snprintf(text, sizeof text, "%.17g", ours);
      EXPECT_TRUE(agrees(theirs, text, 1e-12) ||
                  (line.find("\"NaN\"") != std::string::npos && theirs[0] == '#'))
          << name << " row " << row << " col " << col << ": " << theirs << " vs " << line;
      ++formulas;
    }
    EXPECT_GT(formulas, 0) << name;
  }
}

}  // namespace
