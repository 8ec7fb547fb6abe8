// CSV: reading fields (quotes, embedded line ends and commas, the number
// rule of the delimited text), and writing a sheet (numbers as held,
// formulas as values, labels quoted only when they must be, line ends).
#include "tolva/csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/session.h"

namespace {

// "R1C2 N '12'" / "R1C1 L 'text'" for each cell read.
std::vector<std::string> read(std::string_view text, const tolva::Charset& cs = {}) {
  tolva::CsvRead got;
  std::string error;
  EXPECT_TRUE(tolva::read_csv(text, cs, &got, &error)) << error;
  std::vector<std::string> cells;
  for (const tolva::CsvCell& c : got.cells) {
    cells.push_back("R" + std::to_string(c.row) + "C" + std::to_string(c.column) +
                    (c.number ? " N '" : " L '") + c.text + "'");
  }
  return cells;
}

using Cells = std::vector<std::string>;

TEST(CsvRead, FieldsQuotesAndLineEnds) {
  const struct {
    const char* csv;
    Cells cells;
  } kCases[] = {
      {"a,b\n", {"R1C1 L 'a'", "R1C2 L 'b'"}},
      {"a,,b", {"R1C1 L 'a'", "R1C3 L 'b'"}},
      {"a\r\nb\r\n", {"R1C1 L 'a'", "R2C1 L 'b'"}},
      {"a\rb", {"R1C1 L 'a'", "R2C1 L 'b'"}},
      {"a\n\nb\n", {"R1C1 L 'a'", "R3C1 L 'b'"}},
      {"\"x,y\",3", {"R1C1 L 'x,y'", "R1C2 N '3'"}},
      {"\"a\"\"b\"", {"R1C1 L 'a\"b'"}},
      {"\"two\nlines\",z", {"R1C1 L 'two\nlines'", "R1C2 L 'z'"}},
      {"\"cr\r\nlf\"", {"R1C1 L 'cr\r\nlf'"}},
      {"\"\",x", {"R1C1 L ''", "R1C2 L 'x'"}},
      {"\"12\",12", {"R1C1 L '12'", "R1C2 N '12'"}},
      {"\"ab\"c,d", {"R1C1 L 'abc'", "R1C2 L 'd'"}},
      {"\xEF\xBB\xBFid\n", {"R1C1 L 'id'"}},
      {"a\n\x1A", {"R1C1 L 'a'"}},
      {" a ,\t", {"R1C1 L ' a '", "R1C2 L '\t'"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(read(c.csv), c.cells) << c.csv;
}

TEST(CsvRead, NumbersFollowTheDelimitedTextRule) {
  for (const char* number : {".5", "-.5", "+3", "1.", "1e5", "2.5E-3", " 12 ", "0"}) {
    const Cells cells = read(number);
    ASSERT_EQ(cells.size(), 1u) << number;
    EXPECT_EQ(cells[0].substr(0, 6), "R1C1 N") << number;
  }
  EXPECT_EQ(read(" 12 "), Cells{"R1C1 N '12'"});
  for (const char* label : {"+", "-", ".", "1e", "1.2.3", "1 2", "12a", "0x10", "inf"}) {
    const Cells cells = read(std::string("\"\",") + label);
    ASSERT_FALSE(cells.empty()) << label;
    EXPECT_EQ(cells.back().substr(0, 6), "R1C2 L") << label;
  }
}

TEST(CsvRead, TextIsTakenIntoTheCodePage) {
  tolva::CsvRead got;
  std::string error;
  ASSERT_TRUE(tolva::read_csv("Café,Müller,€", tolva::Charset(), &got, &error));
  ASSERT_EQ(got.cells.size(), 3u);
  EXPECT_EQ(got.cells[0].text, "Caf\x82");
  EXPECT_EQ(got.cells[1].text, "M\x81ller");
  EXPECT_EQ(got.cells[2].text, "?");
  EXPECT_EQ(got.lost, 1u);
  tolva::Charset cp1252;
  ASSERT_TRUE(cp1252.load(*tolva::find_code_page("cp1252"), &error));
  ASSERT_TRUE(tolva::read_csv("€", cp1252, &got, &error));
  EXPECT_EQ(got.cells[0].text, "\x80");
  EXPECT_EQ(got.lost, 0u);
}

TEST(CsvRead, LongFieldsAreCutToTheCellsRoom) {
  tolva::CsvRead got;
  std::string error;
  ASSERT_TRUE(tolva::read_csv(std::string(300, 'x') + "," + std::string(256, '7'), tolva::Charset(),
                              &got, &error));
  ASSERT_EQ(got.cells.size(), 2u);
  EXPECT_EQ(got.cells[0].text, std::string(255, 'x'));
  EXPECT_EQ(got.cells[1].text, std::string(255, '7'));
  EXPECT_FALSE(got.cells[1].number);
  EXPECT_EQ(got.cut, 2u);
}

// A field past what a cell holds is not held whole: its characters past
// four times a cell's room are counted (the report gives the field's whole
// length) and the reading goes on at the next field.
TEST(CsvRead, AHugeFieldIsCountedNotHeld) {
  tolva::CsvRead got;
  std::string error;
  const std::string huge(3000000, 'h');
  ASSERT_TRUE(tolva::read_csv("\"" + huge + "\",2\n\"\xC3\xA9" + huge + "\"", tolva::Charset(),
                              &got, &error));
  ASSERT_EQ(got.cells.size(), 3u);
  EXPECT_EQ(got.cells[0].text, std::string(255, 'h'));
  EXPECT_EQ(got.cells[0].length, huge.size());
  EXPECT_TRUE(got.cells[1].number);
  EXPECT_EQ(got.cells[2].text, "\x82" + std::string(254, 'h'));
  EXPECT_EQ(got.cells[2].length, huge.size() + 1);
  EXPECT_EQ(got.cut, 2u);
  // In UTF-8 as the code page a field is cut at a character's start (the
  // fuzzer's find: a character left in part did not read back the same).
  tolva::Charset utf8;
  ASSERT_TRUE(utf8.load(*tolva::find_code_page("utf-8"), &error));
  std::string e300;
  for (int i = 0; i < 300; ++i) e300 += "\xC3\xA9";
  ASSERT_TRUE(tolva::read_csv(e300, utf8, &got, &error));
  ASSERT_EQ(got.cells.size(), 1u);
  EXPECT_EQ(got.cells[0].text, e300.substr(0, 254));
}

// A quote that is never closed would make the rest of the file one cell:
// it is refused, naming the line it opened on.
TEST(CsvRead, AQuoteNeverClosedIsRefusedWithItsLine) {
  tolva::CsvRead got;
  std::string error;
  for (const char* text : {"\"open", "a,b\nc,\"d\ne\nf,g", "x\n\"\"\"\n"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(tolva::read_csv(text, tolva::Charset(), &got, &error));
  }
  EXPECT_FALSE(tolva::read_csv("a,b\nc,\"d\ne\nf,g", tolva::Charset(), &got, &error));
  EXPECT_EQ(error, "line 2: a quote opened here is never closed");
  // Closed at the very end, or before a final ^Z, it is a field.
  EXPECT_TRUE(tolva::read_csv("\"a\nb\"\x1A", tolva::Charset(), &got, &error)) << error;
  ASSERT_EQ(got.cells.size(), 1u);
  EXPECT_EQ(got.cells[0].text, "a\nb");
}

// Pieces of any length give the cells the whole text gives: a quote, a
// CR LF, a doubled quote or a UTF-8 character cut between two pieces.
TEST(CsvRead, PiecesOfAnyLengthGiveTheWholeTextsCells) {
  const std::string text =
      "\xEF\xBB\xBFid,\"n\"\"a,me\"\r\n1,Caf\xC3\xA9\r\n\"two\r\nlines\",x\x1A";
  const auto cells = [](const tolva::CsvRead& r) {
    std::vector<std::string> out;
    for (const tolva::CsvCell& c : r.cells) out.push_back(c.text);
    return out;
  };
  tolva::CsvRead whole, pieced;
  std::string error;
  ASSERT_TRUE(tolva::read_csv(text, tolva::Charset(), &whole, &error)) << error;
  for (size_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    size_t at = 0;
    const tolva::CsvPieces pieces = [&](std::string* piece, bool* last, std::string*) {
      piece->assign(text.substr(at, n));
      at += piece->size();
      *last = at >= text.size();
      return true;
    };
    ASSERT_TRUE(tolva::read_csv(pieces, tolva::Charset(), &pieced, &error)) << error;
    EXPECT_EQ(cells(pieced), cells(whole));
  }
  EXPECT_EQ(cells(whole),
            (std::vector<std::string>{"id", "n\"a,me", "1", "Caf\x82", "two\r\nlines", "x"}));
  // A piece that cannot be read ends the reading with its reason.
  const tolva::CsvPieces failing = [](std::string*, bool*, std::string* why) {
    *why = "a read of the file failed";
    return false;
  };
  EXPECT_FALSE(tolva::read_csv(failing, tolva::Charset(), &pieced, &error));
  EXPECT_EQ(error, "a read of the file failed");
}

TEST(CsvRead, MoreColumnsOrRowsThanTheSheetHasAreRefused) {
  tolva::CsvRead got;
  std::string error;
  EXPECT_TRUE(tolva::read_csv(std::string(253, ',') + "x", tolva::Charset(), &got, &error));
  EXPECT_EQ(got.cells.back().column, 254);
  EXPECT_FALSE(tolva::read_csv("a\n\"b\nc\"," + std::string(253, ',') + "x", tolva::Charset(), &got,
                               &error));
  EXPECT_EQ(error, "line 3: more than 254 fields in a record");
  // Trailing empty fields past the last column hold no cell and pass.
  EXPECT_TRUE(tolva::read_csv("x" + std::string(300, ','), tolva::Charset(), &got, &error));
  EXPECT_FALSE(tolva::read_csv(std::string(65535, '\n') + "x", tolva::Charset(), &got, &error));
  EXPECT_EQ(error, "line 65536: more than 65535 records");
}

// A1+B1 in the host's formula code.
const std::vector<uint8_t> kA1PlusB1 = {0x80, 0x01, 0x00, 0x01, 0x00, 0x81, 0x01, 0x00, 0x02, 0x00};

class CsvWrite : public ::testing::Test {
 protected:
  CsvWrite() : session_({}) { session_.start_host(); }
  std::string csv(const tolva::CsvOptions& options = {}) {
    return tolva::sheet_csv(session_.view(), tolva::Charset(), options);
  }
  host::Session session_;
};

TEST_F(CsvWrite, AnEmptySheetIsAnEmptyText) {
  EXPECT_EQ(csv(), "");
}

TEST_F(CsvWrite, RowsAndFieldsSpanTheUsedRange) {
  // B2 to D4: the first column and row are left out, rows between are kept.
  session_.put_label(2, 3, 0, "x");
  session_.put_number(2, 2, "1.50");
  session_.put_label(4, 4, 1, "y");
  EXPECT_EQ(csv(), "1.50,x,\n,,\n,,y\n");
  tolva::CsvOptions crlf;
  crlf.crlf = true;
  EXPECT_EQ(csv(crlf), "1.50,x,\r\n,,\r\n,,y\r\n");
}

TEST_F(CsvWrite, LabelsAreQuotedOnlyWhenTheyMustBe) {
  const char* kLabels[][2] = {
      {"plain", "plain"}, {"two words", "two words"},
      {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"12", "\"12\""},   {" 1e5 ", "\" 1e5 \""},
      {"12a", "12a"},     {"line\rend", "\"line\rend\""},
  };
  for (const auto& [label, field] : kLabels) {
    session_.new_sheet();
    session_.put_label(1, 1, 0, label);
    EXPECT_EQ(csv(), std::string(field) + "\n") << label;
  }
}

TEST_F(CsvWrite, NumbersAsHeldFormulasAndBinariesAsValues) {
  session_.put_number(1, 1, " -12.50 ");
  session_.put_number(1, 2, "1.5E+20");
  session_.put_formula(1, 3, 0.1 + 0.2, kA1PlusB1);
  session_.put_binary(1, 4, 3.0);
  session_.put_binary(1, 5, std::nan(""));
  EXPECT_EQ(csv(), "-12.50,1.5E+20,0.30000000000000004,3,ERR\n");
  tolva::CsvOptions text;
  text.formula_text = true;
  EXPECT_EQ(csv(text), "-12.50,1.5E+20,A1+B1,3,ERR\n");
}

TEST_F(CsvWrite, LabelTextIsShownInTheCodePageAndMemoTextsReplaceTheirLabels) {
  session_.put_label(1, 1, 0, "Caf\x82");
  session_.put_label(1, 2, 0, "Memo:0000000001");
  const host::CellTexts memos = {{1 << 8 | 2, "first line\r\nsecond, \x81"}};
  EXPECT_EQ(csv(), "Café,Memo:0000000001\n");
  session_.set_memos(memos);
  EXPECT_EQ(csv(), "Café,\"first line\r\nsecond, ü\"\n");
}

TEST_F(CsvWrite, WhatIsWrittenReadsBackToTheSameCells) {
  session_.put_label(1, 1, 7, "a,\"b\"");
  session_.put_label(1, 3, 7, "7");
  session_.put_number(2, 2, "3.25");
  session_.put_label(3, 1, 7, "two\nlines");
  EXPECT_EQ(read(csv()),
            (Cells{"R1C1 L 'a,\"b\"'", "R1C3 L '7'", "R2C2 N '3.25'", "R3C1 L 'two\nlines'"}));
}

TEST_F(CsvWrite, EmptyLabelsAreEmptyFieldsAndUseNoRowOrColumn) {
  // As a .CDF ending in CR LF loads: an empty label in the row after.
  session_.put_label(1, 1, 7, "Travel");
  session_.put_label(1, 2, 7, "");
  session_.put_number(1, 3, "410");
  session_.put_label(2, 1, 7, "");
  session_.put_label(1, 4, 7, "");
  EXPECT_EQ(csv(), "Travel,,410\n");
}

}  // namespace
