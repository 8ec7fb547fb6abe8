// tolva show's grid: number formats by format code, labels by prefix,
// column widths, hidden columns, text running on or cut, ranges, and the
// columns left out of a narrow terminal.
#include "tolva/show.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/sheet_settings.h"
#include "host/session.h"

namespace {

using tolva::NumberStyle;

TEST(ShowFormat, FormatCodesChooseTheirStyle) {
  const struct {
    uint8_t decimals, format;
    NumberStyle style;
    int shown;
  } kCases[] = {
      {2, 0x00, NumberStyle::kFixed, 2},   {3, 0x01, NumberStyle::kScientific, 3},
      {2, 0x44, NumberStyle::kComma, 2},   {2, 0x54, NumberStyle::kCurrency, 2},
      {1, 0x80, NumberStyle::kPercent, 1}, {0, 0x05, NumberStyle::kDateDmy, 0},
      {0, 0x07, NumberStyle::kDateDm, 0},  {0, 0x0B, NumberStyle::kDateMy, 0},
      {2, 0x40, NumberStyle::kComma, 2},   {15, 0xFF, NumberStyle::kGeneral, 2},
      {15, 0x00, NumberStyle::kFixed, 2},  {0x24, 0x00, NumberStyle::kFixed, 4},
  };
  for (const auto& c : kCases) {
    int shown = -1;
    EXPECT_EQ(tolva::number_style(c.decimals, c.format, 2, 0xFF, &shown), c.style) << int(c.format);
    EXPECT_EQ(shown, c.shown) << int(c.format);
  }
  int shown = 0;
  // The sheet's default format stands in for 0xFF.
  EXPECT_EQ(tolva::number_style(15, 0xFF, 3, 0x54, &shown), NumberStyle::kCurrency);
  EXPECT_EQ(shown, 3);
}

TEST(ShowFormat, NumbersInEachStyle) {
  const struct {
    double value;
    NumberStyle style;
    int decimals;
    size_t room;
    const char* text;
  } kCases[] = {
      {1234.5, NumberStyle::kFixed, 2, 8, "1234.50"},
      {-0.125, NumberStyle::kFixed, 1, 8, "-0.1"},
      {1234.5, NumberStyle::kScientific, 2, 8, "1.23E+03"},
      {1234567.891, NumberStyle::kComma, 2, 14, "1,234,567.89"},
      {-1234.6, NumberStyle::kComma, 0, 8, "(1,235)"},
      {-1234.5, NumberStyle::kCurrency, 2, 12, "($1,234.50)"},
      {999.0, NumberStyle::kCurrency, 0, 8, "$999"},
      {0.256, NumberStyle::kPercent, 1, 8, "25.6%"},
      {32582, NumberStyle::kDateDmy, 0, 9, "15-Mar-89"},
      {32582, NumberStyle::kDateDm, 0, 8, "15-Mar"},
      {32582, NumberStyle::kDateMy, 0, 8, "Mar-89"},
      {1, NumberStyle::kDateDmy, 0, 9, "01-Jan-00"},
      {60, NumberStyle::kDateDmy, 0, 9, "29-Feb-00"},
      {61, NumberStyle::kDateDmy, 0, 9, "01-Mar-00"},
      {73050, NumberStyle::kDateDmy, 0, 9, "31-Dec-99"},
      {73051, NumberStyle::kDateDmy, 0, 9, "*********"},
      {0, NumberStyle::kDateDmy, 0, 9, "*********"},
      {1.5, NumberStyle::kGeneral, 2, 8, "1.5"},
      {1.0 / 3, NumberStyle::kGeneral, 2, 8, "0.333333"},
      {-42, NumberStyle::kGeneral, 2, 8, "-42"},
      {1.5e20, NumberStyle::kGeneral, 2, 8, "1.50E+20"},
      {1234567.0, NumberStyle::kGeneral, 2, 8, "1234567"},
      {1.5e-10, NumberStyle::kGeneral, 2, 8, "1.50E-10"},
      {0.0, NumberStyle::kGeneral, 2, 8, "0"},
      {123456789.0, NumberStyle::kGeneral, 2, 8, "1.23E+08"},
      {1234.5, NumberStyle::kFixed, 2, 6, "******"},
      {0.0 / 0.0, NumberStyle::kFixed, 2, 8, "ERR"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(tolva::format_number(c.value, c.style, c.decimals, c.room), c.text) << c.text;
  }
}

TEST(ShowRange, RangesAreCellsWithTwoDotsOrAColon) {
  tolva::ShowRange r;
  ASSERT_TRUE(tolva::parse_show_range("B2..D10", &r));
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.bottom, 10);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.right, 4);
  ASSERT_TRUE(tolva::parse_show_range("d10:b2", &r));
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 4);
  ASSERT_TRUE(tolva::parse_show_range("IT65535", &r));
  EXPECT_EQ(r.left, 254);
  EXPECT_EQ(r.bottom, 65535);
  for (const char* bad : {"", "B", "2", "A0", "IU1", "A65536", "A1..", "A1-B2", "A1..B2x", "1A"}) {
    EXPECT_FALSE(tolva::parse_show_range(bad, &r)) << bad;
  }
}

class ShowGrid : public ::testing::Test {
 protected:
  ShowGrid() : session_({}) { session_.start_host(); }
  void width(uint8_t column, uint8_t w) {
    pc::mem::set8(session_.settings().plus(sheet::column_width_offset(column)), w);
  }
  tolva::ShowResult show(const tolva::ShowRange& range = {}, size_t terminal = 0) {
    return tolva::show_sheet(session_.view(), tolva::Charset(), range, terminal);
  }
  host::Session session_;
};

TEST_F(ShowGrid, LabelsByPrefixNumbersByFormatColumnsAtTheirWidths) {
  session_.put_label(1, 1, 0, "Name");
  session_.put_label(1, 2, 1, "Amount");
  session_.put_label(1, 3, 2, "Ok");
  session_.put_label(2, 1, 7, "Ann");
  session_.put_number(2, 2, "1234.5", 2, 0x54);
  session_.put_label(2, 3, 3, "-=");
  session_.put_label(3, 1, 0, "Bob");
  session_.put_number(3, 2, "-3", 2, 0x00);
  session_.put_number(3, 3, "0.5", 0, 0x80);
  width(2, 12);
  width(3, 5);
  EXPECT_EQ(show().grid,
            "        A         B        C\n"
            "  1 Name          Amount  Ok\n"
            "  2 Ann        $1,234.50 -=-=-\n"
            "  3 Bob            -3.00  50%\n");
}

TEST_F(ShowGrid, LongLabelsRunOnOverEmptyCellsAndAreCutAtFilledOnes) {
  session_.put_label(1, 1, 0, "a long label that runs on to the end");
  session_.put_label(2, 1, 1, "right-aligned but too long");
  session_.put_number(2, 3, "7");
  session_.put_label(3, 1, 2, "Caf\x82 \x01");
  EXPECT_EQ(show().grid,
            "        A        B        C\n"
            "  1 a long label that runs on t\n"
            "  2 right-aligned but        7\n"
            "  3  Café ☺\n");
}

TEST_F(ShowGrid, HiddenColumnsAreLeftOutAndARangeChoosesTheCells) {
  session_.put_label(1, 1, 0, "a");
  session_.put_label(1, 2, 0, "hidden");
  session_.put_label(1, 3, 0, "c");
  session_.put_label(5, 4, 0, "far");
  width(2, 0);
  EXPECT_EQ(show().grid,
            "        A        C        D\n"
            "  1 a        c\n"
            "  2\n"
            "  3\n"
            "  4\n"
            "  5                   far\n");
  tolva::ShowRange r;
  ASSERT_TRUE(tolva::parse_show_range("C4..D5", &r));
  EXPECT_EQ(show(r).grid,
            "        C        D\n"
            "  4\n"
            "  5          far\n");
}

TEST_F(ShowGrid, ATerminalTooNarrowShowsTheColumnsThatFitAndNamesTheOthers) {
  for (uint8_t c = 1; c <= 10; ++c) session_.put_number(1, c, std::to_string(c));
  width(9, 0);
  const tolva::ShowResult r = show({}, 40);
  EXPECT_EQ(r.grid,
            "        A        B        C        D\n"
            "  1        1        2        3        4\n");
  EXPECT_EQ(r.left_out, "E..H, J");
  EXPECT_EQ(show({}, 0).left_out, "");
}

TEST_F(ShowGrid, AnEmptySheetShowsColumnAAndRow1) {
  EXPECT_EQ(show().grid, "        A\n  1\n");
}

}  // namespace
