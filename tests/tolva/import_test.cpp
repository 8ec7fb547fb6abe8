// tolva's import reads back everything dump writes: cells, the settings
// fields, the range-name table, the header and the footer, so that dump,
// import, dump gives the same text. Range names, header and footer given to
// import replace the sheet's own; malformed ones are refused whole. A
// formula cell may be written as readable text ("formula") instead of host
// code ("code").
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addin/support.h"
#include "host/session.h"
#include "pc/dos.h"
#include "pc/le_bytes.h"
#include "tolva/commands.h"
#include "tolva/jsonl.h"
#include "tolva/session_io.h"

namespace {

const std::string kBin = SUITE_BIN_DIR;
const std::string kSource = SUITE_SOURCE_DIR;

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a dump (or an import file) that hold cells.
std::vector<std::string> cell_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("{\"cell\"", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// A dump's cell lines without the host code, which an import file written
// by hand leaves out.
std::vector<std::string> without_code(std::vector<std::string> lines) {
  const std::string key = ",\"code\":\"";
  for (std::string& l : lines) {
    const size_t at = l.find(key);
    if (at != std::string::npos) l.erase(at, l.find('"', at + key.size()) + 1 - at);
  }
  return lines;
}

std::string le16(unsigned v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

std::string record(unsigned type, const std::string& body) {
  return le16(type) + le16(static_cast<unsigned>(body.size())) + body;
}

// A named range of a .WK1 file: 16 bytes of name, then the corners (from 0).
std::string named_range(const std::string& name, unsigned c1, unsigned r1, unsigned c2,
                        unsigned r2) {
  std::string body = name;
  body.resize(16, '\0');
  return record(0x0047, body + le16(c1) + le16(r1) + le16(c2) + le16(r2) + "\xFF");
}

std::string text_record(unsigned type, const std::string& text) {
  std::string body = text;
  body.resize(242, '\0');
  return record(type, body);
}

// A worksheet with cells, named ranges (out of order, two names equal but
// for case, one with a code page 437 letter, one blank), a header and a
// footer.
std::string worksheet() {
  std::string f = record(0x0000, le16(0x0406));
  f += record(0x000D, std::string("\xFF", 1) + le16(0) + le16(0) + le16(42));
  f += record(0x000F, std::string("\xFF", 1) + le16(1) + le16(2) + "'hello" + std::string(1, '\0'));
  f += named_range("totals", 2, 0, 3, 9);
  f += named_range("Alpha", 0, 0, 1, 1);
  f += named_range("ALPHA", 0, 0, 0, 0);
  f += named_range("gr\x81n", 4, 4, 4, 4);
  f += named_range("", 6, 6, 6, 6);  // a blank name field
  f += text_record(0x0026, "Budget # of @");
  f += text_record(0x0025, "100% sure");
  f += record(0x0001, "");
  return f;
}

TEST(Import, DumpImportDumpGivesTheSameText) {
  testing_support::TempDir dir;
  testing_support::write_file(dir.file("SHEET.WK1"), worksheet());
  const testing_support::RunResult first =
      testing_support::run(dir.path(), kBin + "/tolva dump SHEET.WK1");
  ASSERT_EQ(first.status, 0);
  // The lists are there to be read back.
  EXPECT_NE(
      first.out.find(
          "\"range_names\":[{\"name\":\"ALPHA\",\"first_row\":1,\"first_column\":1,"
          "\"last_row\":1,\"last_column\":1},{\"name\":\"Alpha\",\"first_row\":1,"
          "\"first_column\":1,\"last_row\":2,\"last_column\":2},{\"name\":\"totals\","
          "\"first_row\":1,\"first_column\":3,\"last_row\":10,\"last_column\":4},"
          "{\"name\":\"grün\",\"first_row\":5,\"first_column\":5,\"last_row\":5,"
          "\"last_column\":5},{\"name\":\"\",\"first_row\":7,\"first_column\":7,\"last_row\":7,"
          "\"last_column\":7}],\"header\":\"Budget %P of %D\",\"footer\":\"100%% sure\"}}\n"),
      std::string::npos)
      << first.out;
  testing_support::write_file(dir.file("sheet.jsonl"), first.out);

  const testing_support::RunResult second = testing_support::run(
      dir.path(), kBin + "/tolva -c TOLVACALC -c 'import sheet.jsonl' -c dump");
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, "Tolvacalc is resident.\n" + first.out);

  // The imported lists are laid out as the worksheet add-in reads them: saved
  // from the imported sheet and loaded again, they come back (the saved
  // names lose bit 7 of their characters, as the file format has it).
  const testing_support::RunResult saved = testing_support::run(
      dir.path(),
      kBin + "/tolva -c TOLVACALC -c KORSHEN -c 'import sheet.jsonl' -c 'save OUT.WK1'");
  EXPECT_EQ(saved.status, 0);
  EXPECT_NE(saved.out.find("ok\n"), std::string::npos) << saved.out;
  const testing_support::RunResult again =
      testing_support::run(dir.path(), kBin + "/tolva dump OUT.WK1");
  auto lists = [](const std::string& dump) {
    const size_t at = dump.find(",\"range_names\"");
    return at == std::string::npos ? std::string() : dump.substr(at);
  };
  std::string expected = lists(first.out);
  expected.replace(expected.find("grün"), 5, "gr\\u0001n");
  EXPECT_EQ(lists(again.out), expected);

  // Importing again into the same sheet replaces the lists; an empty
  // sheet's settings read back empty them again (the cells stay: import
  // adds to the sheet).
  host::Session s({});
  ASSERT_TRUE(s.start_host());
  const std::string empty = tolva::dump(s);
  std::string error;
  ASSERT_TRUE(tolva::import(s, first.out, &error)) << error;
  ASSERT_TRUE(tolva::import(s, first.out, &error)) << error;
  EXPECT_EQ(tolva::dump(s), first.out);
  ASSERT_TRUE(tolva::import(s, empty, &error)) << error;
  const std::string after = tolva::dump(s);
  EXPECT_EQ(after.substr(after.find("{\"settings\"")), empty);
}

// Given out of order, the table is laid out as the worksheet add-in lays it
// out: entries by range, names in descending order, the texts behind.
TEST(Import, RangeNamesAreLaidOutInTheTablesOrder) {
  host::Session s({});
  ASSERT_TRUE(s.start_host());
  std::string error;
  ASSERT_TRUE(tolva::import(
      s,
      R"({"settings":{"range_names":[{"name":"alpha","first_row":1,"first_column":1,)"
      R"("last_row":2,"last_column":2},{"name":"Beta","first_row":1,"first_column":1,)"
      R"("last_row":1,"last_column":1}],"header":"H","footer":"F"}})",
      &error))
      << error;
  const pc::FarPtr set = s.settings();
  const uint16_t table = pc::mem::get16(set.plus(0x12));
  const uint8_t* t = pc::mem::ptr(pc::far_ptr(set.segment, table));
  const std::vector<uint8_t> expected = {
      16,  0,                                                // two entries
      1,   0,   1,   1,   0, 1,   0,   0,                    // Beta over A1..A1, its name at 0
      1,   0,   1,   2,   0, 2,   5,   0,                    // alpha over A1..B2, its name at 5
      'B', 'e', 't', 'a', 0, 'a', 'l', 'p', 'h', 'a', 0, 0,  // names, then the empty one
      'H', 0,   'F', 0};
  EXPECT_EQ(std::vector<uint8_t>(t, t + expected.size()), expected);
  EXPECT_EQ(pc::mem::get16(set.plus(0x14)), table + 30);
  EXPECT_EQ(pc::mem::get16(set.plus(0x16)), table + 32);
}

TEST(Import, MalformedListsAreRefusedAndChangeNothing) {
  host::Session s({});
  ASSERT_TRUE(s.start_host());
  std::string error;
  ASSERT_TRUE(
      tolva::import(s,
                    R"({"settings":{"range_names":[{"name":"keep","first_row":1,"first_column":1,)"
                    R"("last_row":1,"last_column":1}],"header":"head","footer":"foot"}})",
                    &error));
  const std::string before = tolva::dump(s);
  const std::string long_text(8000, 'x');
  const struct {
    const char* what;
    std::string settings;
    const char* message;
  } cases[] = {
      {"not an array", R"("range_names":{})", "range_names must be an array"},
      {"a corner missing",
       R"("range_names":[{"name":"a","first_row":1,"first_column":1,"last_row":1}])",
       "a range name needs first_row, first_column, last_row and last_column"},
      {"a column past a byte",
       R"("range_names":[{"name":"a","first_row":1,"first_column":256,"last_row":1,"last_column":1}])",
       "a range name needs first_row, first_column, last_row and last_column"},
      {"a NUL in a name",
       R"("range_names":[{"name":"a\u0000b","first_row":1,"first_column":1,"last_row":1,"last_column":1}])",
       "a range name needs a \"name\" without a NUL"},
      {"a header that is no text", R"("header":5)", "header must be text without a NUL"},
      {"a NUL in the footer", R"("footer":"a\u0000")", "footer must be text without a NUL"},
      {"more than the sheet holds", "\"header\":\"" + long_text + "\"",
       "the range names, header and footer do not fit in the sheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(tolva::import(s, "{\"settings\":{" + c.settings + "}}", &error));
    EXPECT_EQ(error, std::string("line 1: ") + c.message);
    EXPECT_EQ(tolva::dump(s), before);
  }
  // What is not given stays: a new footer keeps the names and the header.
  ASSERT_TRUE(tolva::import(s, R"({"settings":{"footer":"new"}})", &error)) << error;
  std::string expected = before;
  const std::string old_footer = "\"footer\":\"foot\"";
  expected.replace(expected.find(old_footer), old_footer.size(), "\"footer\":\"new\"");
  EXPECT_EQ(tolva::dump(s), expected);
}

// The example sheet is written with formulas as text only: imported, saved
// as a worksheet of either kind and loaded again, its cells dump as they were
// written, each formula with its host code and the same text, and the column
// widths come back. The example is imported by its absolute path and saved
// under one.
TEST(Import, FormulaTextSavesAndLoadsBackAsWritten) {
  const std::string example = kSource + "/examples/budget.jsonl";
  const std::vector<std::string> written = cell_lines(read_text(example));
  ASSERT_GT(written.size(), 30u);
  testing_support::TempDir dir;
  for (const char* name : {"BUDGET.WK1", "BUDGET.WKS"}) {
    SCOPED_TRACE(name);
    const std::string out = dir.file(name);
    const testing_support::RunResult saved =
        testing_support::run(dir.path(), kBin + "/tolva -c TOLVACALC -c KORSHEN -c 'import " +
                                             example + "' -c dump -c 'save " + out + "'");
    ASSERT_EQ(saved.status, 0) << saved.out;
    EXPECT_EQ(without_code(cell_lines(saved.out)), written);
    EXPECT_EQ(saved.out.substr(saved.out.size() - 3), "ok\n");

    const testing_support::RunResult loaded =
        testing_support::run(dir.path(), kBin + "/tolva dump " + out);
    ASSERT_EQ(loaded.status, 0) << loaded.out;
    const std::vector<std::string> cells = cell_lines(loaded.out);
    EXPECT_EQ(without_code(cells), written);
    // The host code is the parser's for the text: E2's SUM(B2..D2).
    EXPECT_NE(cells[10].find("\"code\":\"a021b0020002000200040029\""), std::string::npos)
        << cells[10];
    EXPECT_NE(loaded.out.find("\"widths\":{\"A\":14,\"F\":7}"), std::string::npos);
  }
}

// Formulas of every kind of operand and operator, relative and absolute
// parts mixed, come back from their text as the dump renders them; dump,
// import, dump gives the same text.
TEST(Import, FormulaTextGivesTheCodeTheDumpRenders) {
  const char* const formulas[] = {
      "A1+B1",
      "$A1-A$1*$A$1",
      "-(A1+B1)/2^3",
      "SUM($A$1..B2,5)*2",
      "IF(A1>=B1 AND C1<>0,1,0)",
      "ROUND(AVG(A1..A9),2)",
      "VLOOKUP(A1,$B$1..$C$9,1)",
      "PI*A1<=1.5E+14 OR A1=0.25",
  };
  host::Session s({});
  ASSERT_TRUE(s.start_host());
  std::string file;
  uint8_t row = 1;
  for (const char* f : formulas) {
    file += "{\"cell\":\"D" + std::to_string(row) + "\",\"row\":" + std::to_string(row) +
            ",\"col\":4,\"kind\":129,\"dec\":15,\"fmt\":255,\"value\":1.5,\"formula\":\"" + f +
            "\"}\n";
    ++row;
  }
  std::string error;
  ASSERT_TRUE(tolva::import(s, file, &error)) << error;
  const std::string dump = tolva::dump(s);
  EXPECT_EQ(without_code(cell_lines(dump)), cell_lines(file));

  host::Session again({});
  ASSERT_TRUE(again.start_host());
  ASSERT_TRUE(tolva::import(again, dump, &error)) << error;
  EXPECT_EQ(tolva::dump(again), dump);
}

// Where both are given the host code is taken and the text is not read.
TEST(Import, CodeWinsOverFormulaText) {
  host::Session s({});
  ASSERT_TRUE(s.start_host());
  std::string error;
  ASSERT_TRUE(tolva::import(s,
                            R"({"cell":"C1","row":1,"col":3,"kind":129,"value":0,)"
                            R"("code":"80010001008101000200","formula":"A1-B1"})"
                            "\n"
                            R"({"cell":"C2","row":2,"col":3,"kind":129,"value":0,)"
                            R"("code":"80010001008101000200","formula":"NOT A FORMULA("})",
                            &error))
      << error;
  const std::vector<std::string> cells = cell_lines(tolva::dump(s));
  ASSERT_EQ(cells.size(), 2u);
  for (const std::string& c : cells) {
    EXPECT_NE(c.find("\"code\":\"80010001008101000200\",\"formula\":\"A1+B1\""), std::string::npos)
        << c;
  }
}

// A formula text that does not parse refuses its line with the cell and the
// parser's message; the cell is not stored.
TEST(Import, BadFormulaTextIsRefusedWithItsMessage) {
  const struct {
    const char* formula;  // the JSON value
    const char* message;
  } cases[] = {
      {R"("SUM(A1")",
       R"m(the formula of E7, "SUM(A1", cannot be read: expected "," or ")" at character 7)m"},
      {R"m("FOO(1)")m",
       R"m(the formula of E7, "FOO(1)", cannot be read: unknown function "FOO" at character 1)m"},
      {R"("A1+")",
       R"m(the formula of E7, "A1+", cannot be read: expected an operand at the end at character 4)m"},
      {R"("A0")",
       R"m(the formula of E7, "A0", cannot be read: row 0 is outside 1 to 65535 at character 3)m"},
      {R"("")",
       R"m(the formula of E7, "", cannot be read: expected an operand at the end at character 1)m"},
      {R"("A1\u0000+B1")", "the formula of E7 holds a NUL"},
      {"12", "the formula of E7 must be text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    host::Session s({});
    ASSERT_TRUE(s.start_host());
    std::string error;
    EXPECT_FALSE(tolva::import(
        s, std::string(R"({"cell":"E7","row":7,"col":5,"kind":129,"formula":)") + c.formula + "}",
        &error));
    EXPECT_EQ(error, std::string("line 1: ") + c.message);
    EXPECT_TRUE(cell_lines(tolva::dump(s)).empty());
  }
  host::Session s({});
  ASSERT_TRUE(s.start_host());
  std::string error;
  EXPECT_FALSE(tolva::import(s, R"({"cell":"E7","row":7,"col":5,"kind":129,"value":1})", &error));
  EXPECT_EQ(error, "line 1: a formula cell needs \"code\" in hex or \"formula\"");

  // The session command says so and the run fails.
  testing_support::TempDir dir;
  testing_support::write_file(
      dir.file("bad.jsonl"),
      "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":0,\"label\":\"x\"}\n"
      "{\"cell\":\"B2\",\"row\":2,\"col\":2,\"kind\":129,\"formula\":\"SUM(A1..)\"}\n");
  const testing_support::RunResult r =
      testing_support::run(dir.path(), kBin + "/tolva -c TOLVACALC -c 'import bad.jsonl'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Tolvacalc is resident.\nimport: line 2: the formula of B2, \"SUM(A1..)\", cannot be "
            "read: expected a cell at character 9\n");
}

}  // namespace

namespace {

// A read that fails part-way is not taken for the end of the file: the
// import is refused, not made of what came before the failure.
TEST(Import, AFailedReadRefusesTheImport) {
  testing_support::TempDir dir;
  const std::string path = dir.file("sheet.jsonl");
  testing_support::write_file(path,
                              "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":0,"
                              "\"label\":\"x\"}\n");
  host::Session s({});
  tolva::Interpreter commands(s);
  ASSERT_TRUE(s.start_host());
  (void)s.take_output();
  pc::dos::inject_error(pc::dos::Op::kRead, pc::dos::kAccessDenied, 0);
  EXPECT_FALSE(commands.command("import " + path));
  pc::dos::clear_faults();
  EXPECT_EQ(s.take_output(), "import: cannot read " + path + "\n");
  EXPECT_TRUE(commands.command("import " + path));
  EXPECT_EQ(cell_lines(tolva::dump(s)).size(), 1u);
}

}  // namespace

namespace {

// Bytes that are not JSON are refused, not read as something near them: a
// NUL inside a number, a surrogate pair whose second half is no low
// surrogate.
TEST(Import, NearMissesOfJsonAreRefused) {
  const std::string cases[] = {
      std::string(R"({"cell":"A1","row":1)") + '\0' + R"(5,"col":1,"kind":0,"label":"x"})",
      R"({"cell":"A1","row":1,"col":1,"kind":0,"label":"\ud800\u0041"})",
  };
  for (const std::string& line : cases) {
    SCOPED_TRACE(line);
    host::Session s({});
    ASSERT_TRUE(s.start_host());
    std::string error;
    EXPECT_FALSE(tolva::import(s, line, &error));
    EXPECT_EQ(error, "line 1: not a JSON object");
    EXPECT_TRUE(cell_lines(tolva::dump(s)).empty());
  }
}

// A text read a piece at a time holds a line at most: a line past the
// longest any sheet has, or an object of more keys than any line has, is
// refused as soon as the limit is passed, naming its line; pieces that end
// anywhere give what the whole text gives.
TEST(Import, LimitsRefuseALineAtOnceAndPiecesGiveTheWholeText) {
  const std::string good =
      "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":7,\"label\":\"x\"}\r\n\n"
      "{\"cell\":\"B2\",\"row\":2,\"col\":2,\"kind\":128,\"dec\":15,\"fmt\":255,"
      "\"number\":\"2.5\"}";
  host::Session whole({});
  ASSERT_TRUE(whole.start_host());
  std::string error;
  ASSERT_TRUE(tolva::import(whole, good, &error)) << error;
  for (size_t piece : {size_t{1}, size_t{7}, size_t{64}}) {
    SCOPED_TRACE(piece);
    host::Session s({});
    ASSERT_TRUE(s.start_host());
    size_t at = 0;
    ASSERT_TRUE(tolva::import_from(
        s,
        [&](char* buffer, size_t size) -> long {
          const size_t n = std::min({piece, size, good.size() - at});
          good.copy(buffer, n, at);
          at += n;
          return static_cast<long>(n);
        },
        &error))
        << error;
    EXPECT_EQ(tolva::dump(s), tolva::dump(whole));
  }
  // A line without end: the reads stop at the limit, not at the end.
  host::Session s({});
  ASSERT_TRUE(s.start_host());
  size_t given = 0;
  const std::string first = good.substr(0, good.find('\n') + 1);
  EXPECT_FALSE(tolva::import_from(
      s,
      [&](char* buffer, size_t size) -> long {
        std::fill(buffer, buffer + size, 'x');
        if (given == 0) first.copy(buffer, first.size());
        given += size;
        return static_cast<long>(size);
      },
      &error));
  EXPECT_EQ(error, "line 2: longer than 4194304 bytes, more than any line of a sheet holds");
  EXPECT_LE(given, tolva::kMaxJsonLine + 2 * 65536);
  // Too many keys, too many items.
  std::string keys = "{";
  for (int k = 0; k <= 1024; ++k) keys += (k ? ",\"k" : "\"k") + std::to_string(k) + "\":1";
  EXPECT_FALSE(tolva::import(s, good + "\n" + keys + "}", &error));
  EXPECT_EQ(error, "line 4: more than 1024 keys in an object");
  std::string items = "{\"settings\":{\"range_names\":[";
  for (int k = 0; k <= 65536; ++k) items += k ? ",0" : "0";
  EXPECT_FALSE(tolva::import(s, items + "]}}", &error));
  EXPECT_EQ(error, "line 1: more than 65536 items in an array");
}

}  // namespace

namespace {

// Values that are not finite: each form the dump writes imports to its own
// eight bytes and dumps back the same; anything else in "value" or "bits"
// is refused with its reason.
TEST(Import, ValuesThatAreNotFiniteKeepTheirBits) {
  const struct {
    const char* value;  // the members after "kind"
    uint64_t bits;
  } kept[] = {
      {R"("value":"Infinity")", 0x7FF0000000000000ull},
      {R"("value":"-Infinity")", 0xFFF0000000000000ull},
      {R"("value":"NaN","bits":"FFF8000000000000")", 0xFFF8000000000000ull},
      {R"("value":"NaN","bits":"7FF0000000099FFA")", 0x7FF0000000099FFAull},
      {R"("value":"NaN")", 0x7FF8000000000000ull},
      {R"("value":-2.5)", 0xC004000000000000ull},
  };
  for (const auto& c : kept) {
    SCOPED_TRACE(c.value);
    host::Session s({});
    ASSERT_TRUE(s.start_host());
    const std::string line =
        std::string(R"({"cell":"A1","row":1,"col":1,"kind":192,"dec":15,"fmt":255,)") + c.value +
        "}";
    std::string error;
    ASSERT_TRUE(tolva::import(s, line, &error)) << error;
    const std::vector<host::Cell> cells = s.cells();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(pc::le64(cells[0].record.data() + 8), c.bits);
    const std::string shown = std::string(c.value) == R"("value":"NaN")"
                                  ? std::string(R"("value":"NaN","bits":"7FF8000000000000")")
                                  : std::string(c.value);
    EXPECT_EQ(cell_lines(tolva::dump(s)),
              std::vector<std::string>{
                  std::string(R"({"cell":"A1","row":1,"col":1,"kind":192,"dec":15,"fmt":255,)") +
                  shown + "}"});
  }
  const struct {
    const char* value;
    const char* message;
  } refused[] = {
      {R"("value":"infinity")", R"("value" must be a number, "Infinity", "-Infinity" or "NaN")"},
      {R"("value":"NaN","bits":"7FF0000000000000")", R"("bits" 7FF0000000000000 is not a NaN)"},
      {R"("value":"NaN","bits":"FFF8")", R"("bits" must be 16 hex digits)"},
      {R"("value":"NaN","bits":12)", R"("bits" must be 16 hex digits)"},
      {R"("value":1,"bits":"FFF8000000000000")", R"("bits" goes only with "value":"NaN")"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.value);
    host::Session s({});
    ASSERT_TRUE(s.start_host());
    std::string error;
    EXPECT_FALSE(tolva::import(
        s, std::string(R"({"cell":"A1","row":1,"col":1,"kind":192,)") + c.value + "}", &error));
    EXPECT_EQ(error, std::string("line 1: ") + c.message);
    EXPECT_TRUE(cell_lines(tolva::dump(s)).empty());
  }
}

}  // namespace
