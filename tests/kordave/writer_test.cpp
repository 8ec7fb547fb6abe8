// The save routine over byte buffers: sheet cells in, file bytes out.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_ports.h"
#include "kordave/dbf_writer.h"
#include "kordave/number_text.h"

namespace kordave_test {
namespace {

// A written file taken apart by its own layout: the version byte, the
// fields as "NAME C3.0", the records whole (deletion flag first).
struct Written {
  int version = -1;
  std::vector<std::string> fields;
  std::vector<std::string> records;
};

Written take_apart(const std::string& f) {
  Written w;
  if (f.empty()) return w;
  const auto u = [&](size_t i) { return i < f.size() ? uint8_t(f[i]) : 0u; };
  w.version = u(0);
  size_t count, header, record, first, size;
  int length_at, decimals_at;
  if ((u(0) & 0x7F) == 3) {
    count = u(4) | u(5) << 8 | u(6) << 16 | u(7) << 24;
    header = u(8) | u(9) << 8;
    record = u(10) | u(11) << 8;
    first = 32;
    size = 32;
    length_at = 16;
    decimals_at = 17;
  } else {
    count = u(1) | u(2) << 8;
    header = 521;
    record = u(6) | u(7) << 8;
    first = 8;
    size = 16;
    length_at = 12;
    decimals_at = 15;
  }
  for (size_t at = first; at < f.size() && u(at) != 0x0D; at += size) {
    std::string name = f.substr(at, 11);
    name = name.substr(0, name.find('\0'));
    w.fields.push_back(name + " " + char(u(at + 11)) + std::to_string(u(at + length_at)) + "." +
                       std::to_string(u(at + decimals_at)));
  }
  for (size_t r = 0; r < count; ++r) w.records.push_back(f.substr(header + r * record, record));
  EXPECT_EQ(f.size(), header + count * record + 1) << "the file's size";
  EXPECT_EQ(f.back(), '\x1A');
  return w;
}

struct SaveCase {
  const char* what;
  std::vector<SheetCell> sheet;
  int version;
  std::vector<std::string> fields;
  std::vector<std::string> records;
};
void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.what;
}

class SaveTable : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveTable, GivesFields) {
  const SaveCase& c = GetParam();
  BufferSavePort port(c.sheet);
  ASSERT_TRUE(kordave::save_database(port, c.version)) << c.what;
  const Written w = take_apart(port.out);
  EXPECT_EQ(w.version & 0x7F, c.version);
  EXPECT_EQ(w.fields, c.fields) << c.what;
  EXPECT_EQ(w.records, c.records) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Typing, SaveTable,
    ::testing::Values(
        SaveCase{"Y, n and ? make a logical field",
                 {label(1, 1, "OK"), label(2, 1, "Y"), label(3, 1, "n"), label(4, 1, "?")},
                 3,
                 {"OK L1.0"},
                 {" Y", " n", " ?"}},
        SaveCase{"and one label Yes makes it C of length 3",
                 {label(1, 1, "OK"), label(2, 1, "Y"), label(3, 1, "Yes"), label(4, 1, "?")},
                 3,
                 {"OK C3.0"},
                 {" Y  ", " Yes", " ?  "}},
        SaveCase{"eight digits make a date in version 3",
                 {label(1, 1, "WHEN"), label(2, 1, "19890315"), label(3, 1, "20001231")},
                 3,
                 {"WHEN D8.0"},
                 {" 19890315", " 20001231"}},
        SaveCase{"and a C field of length 8 in version 2",
                 {label(1, 1, "WHEN"), label(2, 1, "19890315"), label(3, 1, "20001231")},
                 2,
                 {"WHEN C8.0"},
                 {" 19890315", " 20001231"}},
        SaveCase{"memo labels mixed with other text stay whole",
                 {label(1, 1, "NOTE"), label(2, 1, "Memo:         7"), label(3, 1, "Memo:12")},
                 3,
                 {"NOTE C15.0"},
                 {" Memo:         7", " Memo:12        "}},
        SaveCase{
            "numbers: room for the widest part before the point and the decimals, right-aligned",
            {label(1, 1, "AMT"), number(2, 1, "12.5", 1), number(3, 1, "-3", 15),
             number(4, 1, "1.5E+20")},
            3,
            {"AMT N24.2"},
            {std::string(21, ' ') + "12.5", std::string(23, ' ') + "-3",
             "    150000000000000000000"}},
        SaveCase{"decimals from the digits a number held as text has; a width holds its "
                 "decimals, a point and a digit",
                 {label(1, 1, "A"), label(1, 2, "B"), label(1, 3, "C"), number(2, 1, "0.123456"),
                  number(2, 2, "1"), number(2, 3, "+3"), number(3, 1, "2.5"), number(3, 2, "2"),
                  number(3, 3, "12.")},
                 3,
                 {"A N8.6", "B N4.2", "C N5.2"},
                 {" 0.123456   1   +3", "      2.5   2  12."}},
        SaveCase{"more decimals than a field holds: rounded to its 15",
                 {label(1, 1, "A"), number(2, 1, "0.30000000000000004"), number(3, 1, "-7")},
                 3,
                 {"A N18.15"},
                 {"  0.300000000000000", "                 -7"}},
        SaveCase{
            "numbers in exponent form: plain digits, the field as wide as they are",
            {label(1, 1, "AMT"), number(2, 1, "1.5E+3"), number(3, 1, "2.5e-3"),
             number(4, 1, "-1.25E1"), number(5, 1, "0E5"), number(6, 1, "+.05E2"),
             number(7, 1, "120E-1")},
            3,
            {"AMT N9.4"},
            {"      1500", "    0.0025", "     -12.5", "         0", "         5", "        12"}},
        SaveCase{
            "exponent numbers mixed with labels: C, each number its text whole",
            {label(1, 1, "MIX"), number(2, 1, "1.5E+3"), label(3, 1, "ab"), number(4, 1, "1E20")},
            3,
            {"MIX C6.0"},
            {" 1.5E+3", " ab    ", " 1E20  "}},
        SaveCase{"a number whose digits no field holds: stars; a tiny one rounds to the decimals",
                 {label(1, 1, "BIG"), number(2, 1, "1E300"), number(3, 1, "-2.5E-260")},
                 3,
                 {"BIG N5.2"},
                 {" *****", " -0.00"}},
        SaveCase{
            "numbers and labels mixed: C, the numbers left-aligned",
            {label(1, 1, "MIX"), number(2, 1, "42"), label(3, 1, "abc"), number(4, 1, "1.25", 3)},
            3,
            {"MIX C4.0"},
            {" 42  ", " abc ", " 1.25"}},
        SaveCase{"a long title is cut to 11 characters",
                 {label(1, 1, "ABCDEFGHIJKLMNOP"), label(2, 1, "x")},
                 3,
                 {"ABCDEFGHIJK C1.0"},
                 {" x"}},
        SaveCase{"a column without a title has an empty name",
                 {label(1, 1, "A"), label(2, 1, "x"), label(2, 2, "yy")},
                 3,
                 {"A C1.0", " C2.0"},
                 {" xyy"}},
        SaveCase{"missing cells are blanks, a row without cells a blank record",
                 {label(1, 1, "A"), label(1, 2, "B"), label(2, 2, "b"), label(4, 1, "aa")},
                 3,
                 {"A C2.0", "B C1.0"},
                 {"   b", "    ", " aa "}},
        SaveCase{"a column of empty labels is one blank wide",
                 {label(1, 1, "A"), label(2, 1, ""), label(3, 1, "")},
                 3,
                 {"A C1.0"},
                 {"  ", "  "}},
        SaveCase{
            "labels of every alignment are the same to the file",
            {label(1, 1, "A", 2), label(2, 1, "l", 0), label(3, 1, "rr", 1), label(4, 1, "c", 2)},
            3,
            {"A C2.0"},
            {" l ", " rr", " c "}},
        SaveCase{"a label of 300 characters makes a field of 254",
                 {label(1, 1, "A"), label(2, 1, std::string(300, 'w'))},
                 3,
                 {"A C254.0"},
                 {" " + std::string(254, 'w')}}));

TEST(Save, FormulasAndBinaryNumbersGoThroughTheFormatServices) {
  BufferSavePort port({label(1, 1, "N"), label(1, 2, "C"), valued(2, 1, 3.14159, 0x81, 2),
                       valued(3, 1, -2.5, 0xC0, 1), valued(2, 2, 0.5, 0x81),
                       label(3, 2, "long text")});
  port.settings[sheet::kSetDefaultWidth + 1] = 8;  // column 1 is 8 wide
  ASSERT_TRUE(kordave::save_database(port, 3));
  const Written w = take_apart(port.out);
  // Column 2's width is the default 9; its formula goes through FormatValue.
  EXPECT_EQ(w.fields, (std::vector<std::string>{"N N8.2", "C C9.0"}));
  EXPECT_EQ(w.records, (std::vector<std::string>{"     3.140.5      ", "    -2.50long text"}));
  // Each value measured once as the columns are typed (the widest integer
  // part), then written: integer width 8 - 3, decimals + 1 = 3, for both
  // numbers of column 1.
  EXPECT_EQ(port.fixed_calls,
            (std::vector<std::pair<int, int>>{{254, 3}, {254, 3}, {254, 2}, {5, 3}, {5, 3}}));
}

TEST(Save, AFormulaInAHiddenColumnTakesTheDefaultWidth) {
  BufferSavePort port({label(1, 1, "N"), valued(2, 1, 42, 0x81, 0)});
  port.settings[sheet::kSetDefaultWidth + 1] = 0;
  ASSERT_TRUE(kordave::save_database(port, 3));
  const Written w = take_apart(port.out);
  EXPECT_EQ(w.fields, (std::vector<std::string>{"N N9.0"}));
  EXPECT_EQ(w.records, (std::vector<std::string>{"        42"}));
}

// A value wider than its column widens its field; one that no field holds
// (more than 254 characters) is stars.
TEST(Save, AValueWiderThanItsColumnWidensItsField) {
  BufferSavePort port({label(1, 1, "N"), valued(2, 1, 123456789.0, 0x81, 0),
                       valued(3, 1, -5.5, 0x81, 1), valued(4, 1, 42, 0x81, 0)});
  port.settings[sheet::kSetDefaultWidth + 1] = 6;
  ASSERT_TRUE(kordave::save_database(port, 3));
  const Written w = take_apart(port.out);
  EXPECT_EQ(w.fields, (std::vector<std::string>{"N N11.1"}));
  EXPECT_EQ(w.records, (std::vector<std::string>{" 123456789.0", "        -5.5", "        42.0"}));
  BufferSavePort huge({label(1, 1, "N"), valued(2, 1, 1e300, 0x81, 2), valued(3, 1, 1, 0x81, 2)});
  ASSERT_TRUE(kordave::save_database(huge, 3));
  const Written h = take_apart(huge.out);
  EXPECT_EQ(h.fields, (std::vector<std::string>{"N N254.2"}));
  EXPECT_EQ(h.records[0], " " + std::string(254, '*'));
  EXPECT_EQ(h.records[1], " " + std::string(250, ' ') + "1.00");
}

TEST(Save, GoldenVersion3) {
  BufferSavePort port({label(1, 1, "NAME"), label(1, 2, "AMT"), label(1, 3, "OK"),
                       label(2, 1, "Ann"), number(2, 2, "12.5"), label(2, 3, "Y"),
                       label(3, 1, "Bob"), number(3, 2, "-3"), label(3, 3, "n")});
  ASSERT_TRUE(kordave::save_database(port, 3));
  std::string expected("\x03\x1A\x0C\x16\x02\x00\x00\x00\x81\x00\x0A\x00", 12);
  expected += std::string(20, '\0');
  const auto descriptor = [](const char* name, char type, int length, int decimals) {
    std::string d(32, '\0');
    d.replace(0, std::strlen(name), name);
    d[11] = type;
    d[16] = char(length);
    d[17] = char(decimals);
    return d;
  };
  expected += descriptor("NAME", 'C', 3, 0) + descriptor("AMT", 'N', 5, 2) +
              descriptor("OK", 'L', 1, 0) + "\x0D";
  expected += " Ann 12.5Y Bob   -3n\x1A";
  EXPECT_EQ(port.out, expected);
  EXPECT_TRUE(port.started);
  EXPECT_EQ(port.flushes, 1);
}

TEST(Save, GoldenVersion2) {
  BufferSavePort port({label(1, 1, "NAME"), label(1, 2, "AMT"), label(2, 1, "Ann"),
                       number(2, 2, "12.5"), label(3, 1, "Bob"), number(3, 2, "-3")});
  ASSERT_TRUE(kordave::save_database(port, 2));
  std::string expected("\x02\x02\x00\x0C\x16\x1A\x09\x00", 8);
  const auto descriptor = [](const char* name, char type, int length, int decimals) {
    std::string d(16, '\0');
    d.replace(0, std::strlen(name), name);
    d[11] = type;
    d[12] = char(length);
    d[15] = char(decimals);
    return d;
  };
  expected += descriptor("NAME", 'C', 3, 0) + descriptor("AMT", 'N', 5, 2);
  expected += "\x0D" + std::string(15, '\0') + std::string(16 * 29, '\0') + std::string(1, '\0');
  ASSERT_EQ(expected.size(), 521u);
  expected += " Ann 12.5 Bob   -3\x1A";
  EXPECT_EQ(port.out, expected);
}

TEST(Save, Version2WithAll32SlotsClosesWith0D) {
  std::vector<SheetCell> sheet;
  for (int k = 1; k <= 32; ++k) {
    sheet.push_back(label(1, uint8_t(k), "F"));
    sheet.push_back(label(2, uint8_t(k), "q"));
  }
  BufferSavePort port(sheet);
  ASSERT_TRUE(kordave::save_database(port, 2));
  ASSERT_EQ(port.out.size(), 521u + 33u + 1u);
  EXPECT_EQ(port.out[520], '\x0D');
  EXPECT_EQ(port.out.substr(8 + 31 * 16, 12), std::string("F\0\0\0\0\0\0\0\0\0\0C", 12));
}

TEST(Save, TheLanguageDriverByteOfTheSettingsGoesIntoAVersion3Header) {
  const std::vector<SheetCell> sheet = {label(1, 1, "NAME"), label(2, 1, "Ann")};
  BufferSavePort none(sheet);
  ASSERT_TRUE(kordave::save_database(none, 3));
  EXPECT_EQ(none.out[29], '\0');
  BufferSavePort cyrillic(sheet);
  cyrillic.settings[sheet::kSetLanguageDriver] = 0x65;
  ASSERT_TRUE(kordave::save_database(cyrillic, 3));
  std::string expected = none.out;
  expected[29] = '\x65';
  EXPECT_EQ(cyrillic.out, expected);
  // dBASE II has no such byte: the header is the same either way.
  BufferSavePort v2(sheet), v2_cyrillic(sheet);
  v2_cyrillic.settings[sheet::kSetLanguageDriver] = 0x65;
  ASSERT_TRUE(kordave::save_database(v2, 2));
  ASSERT_TRUE(kordave::save_database(v2_cyrillic, 2));
  EXPECT_EQ(v2.out, v2_cyrillic.out);
}

TEST(Save, MemoFieldSetsTheVersionBit) {
  BufferSavePort port({label(1, 1, "NOTE"), label(2, 1, "Memo:         7")});
  ASSERT_TRUE(kordave::save_database(port, 3));
  const Written w = take_apart(port.out);
  EXPECT_EQ(w.version, 0x83);
  EXPECT_EQ(w.fields, (std::vector<std::string>{"NOTE M10.0"}));
  EXPECT_EQ(w.records, (std::vector<std::string>{"          7"}));
  // In version 2 there are no memo fields: the label is text.
  BufferSavePort port2({label(1, 1, "NOTE"), label(2, 1, "Memo:         7")});
  ASSERT_TRUE(kordave::save_database(port2, 2));
  EXPECT_EQ(take_apart(port2.out).fields, (std::vector<std::string>{"NOTE C15.0"}));
}

TEST(Save, ThirtyThreeColumnsNeedVersion3) {
  std::vector<SheetCell> sheet;
  for (int k = 1; k <= 33; ++k) {
    sheet.push_back(label(1, uint8_t(k), "F" + std::to_string(k)));
    sheet.push_back(number(2, uint8_t(k), std::to_string(k)));
  }
  BufferSavePort two(sheet);
  EXPECT_FALSE(kordave::save_database(two, 2));
  EXPECT_EQ(two.out, "");
  BufferSavePort three(sheet);
  EXPECT_TRUE(kordave::save_database(three, 3));
  EXPECT_EQ(take_apart(three.out).fields.size(), 33u);
}

struct RefusalCase {
  const char* what;
  std::vector<SheetCell> sheet;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.what;
}
class SaveRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SaveRefusal, WritesNothing) {
  for (int version : {2, 3}) {
    BufferSavePort port(GetParam().sheet);
    EXPECT_FALSE(kordave::save_database(port, version)) << GetParam().what;
    EXPECT_EQ(port.out, "") << GetParam().what;
    EXPECT_EQ(port.flushes, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SaveRefusal,
    ::testing::Values(
        RefusalCase{"an empty sheet", {}},
        RefusalCase{"no row 1", {label(2, 1, "A"), label(3, 1, "x")}},
        RefusalCase{"no column 1", {label(1, 2, "A"), label(2, 2, "x")}},
        RefusalCase{"a number in row 1",
                    {label(1, 1, "A"), number(1, 2, "5"), label(2, 1, "x"), label(2, 2, "y")}},
        RefusalCase{"a formula in row 1", {valued(1, 1, 1.0, 0x81), label(2, 1, "x")}},
        RefusalCase{"a column without data",
                    {label(1, 1, "A"), label(1, 2, "B"), label(2, 1, "x")}},
        RefusalCase{"only the title row", {label(1, 1, "A")}},
        RefusalCase{"129 columns", [] {
                      std::vector<SheetCell> sheet;
                      for (int k = 1; k <= 129; ++k) sheet.push_back(label(2, uint8_t(k), "x"));
                      sheet.push_back(label(1, 1, "A"));
                      return sheet;
                    }()}));

TEST(Save, AWriteErrorFailsAtTheEnd) {
  BufferSavePort port({label(1, 1, "A"), label(2, 1, "x")});
  port.write_error = true;
  EXPECT_FALSE(kordave::save_database(port, 3));
  EXPECT_EQ(port.flushes, 1);
}

}  // namespace
}  // namespace kordave_test

namespace kordave_test {
namespace {

TEST(PlainNumberText, SpellsOutTheExponent) {
  struct Case {
    const char* text;
    int room;
    const char* plain;  // nullptr: no plain form within the room
  };
  const Case cases[] = {
      {"1.5E+3", 10, "1500"},   {"1.E2", 10, "100"},          {".5e1", 10, "5"},
      {"-0E3", 10, "0"},        {"1.2300E-2", 10, "0.0123"},  {"00012.5E0", 10, "12.5"},
      {"+7e-1", 10, "0.7"},     {"-4.25E1", 10, "-42.5"},     {"12", 10, "12"},
      {"1E5", 6, "100000"},     {"1E5", 5, nullptr},          {"-1E-3", 6, "-0.001"},
      {"-1E-3", 5, nullptr},    {"1E99999999", 254, nullptr}, {"1e", 10, nullptr},
      {"1.2.3E4", 10, nullptr}, {"abc", 10, nullptr},
  };
  for (const Case& c : cases) {
    char out[256];
    const int n = kordave::plain_number_text(reinterpret_cast<const uint8_t*>(c.text),
                                             int(std::strlen(c.text)), out, c.room);
    if (c.plain == nullptr) {
      EXPECT_EQ(n, -1) << c.text;
    } else {
      EXPECT_EQ(std::string(out, size_t(n > 0 ? n : 0)), c.plain) << c.text;
    }
  }
}

}  // namespace
}  // namespace kordave_test
