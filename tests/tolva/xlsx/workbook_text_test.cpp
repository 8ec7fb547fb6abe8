// The settings' texts in Excel's terms: headers and footers, defined names
// and number formats.
#include "tolva/xlsx/workbook_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tolva/xlsx/number_formats.h"

namespace {

TEST(ExcelHeader, PartsAndCodes) {
  struct Case {
    const char* sheet;
    const char* excel;
  };
  const Case cases[] = {
      {"", ""},
      {"Budget", "&LBudget"},
      {"|Page %P|", "&CPage &P"},
      {"left|centre|right", "&Lleft&Ccentre&Rright"},
      {"||%D", "&R&D"},
      {"%p and %d", "&L&P and &D"},
      {"100%% & more", "&L100% && more"},
      {"a|b|c|d", "&La&Cb&Rcd"},
      {"end %", "&Lend "},
      {"%x", "&Lx"},
  };
  for (const Case& c : cases) {
    bool cut = true;
    EXPECT_EQ(xlsx::excel_header(c.sheet, &cut), c.excel) << c.sheet;
    EXPECT_FALSE(cut) << c.sheet;
  }
}

TEST(ExcelHeader, CutToExcelsLengthOnWholeCharacters) {
  bool cut = false;
  // 300 two-byte characters: cut before a character, within 255 bytes.
  std::string text;
  for (int i = 0; i < 300; ++i) text += "\xC3\xA9";
  std::string h = xlsx::excel_header(text, &cut);
  EXPECT_TRUE(cut);
  EXPECT_LE(h.size(), xlsx::kMaxHeaderText);
  EXPECT_EQ(h.size() % 2, 0u);  // "&L" and whole characters
  // Ampersands are never cut in half.
  h = xlsx::excel_header(std::string(300, '&'), &cut);
  EXPECT_TRUE(cut);
  EXPECT_LE(h.size(), xlsx::kMaxHeaderText);
  EXPECT_EQ(h.size() % 2, 0u);
}

TEST(ExcelName, KeepsOrMendsRangeNames) {
  struct Case {
    const char* sheet;
    const char* excel;
  };
  const Case cases[] = {
      {"TOTAL", "TOTAL"},
      {"tax.rate_2", "tax.rate_2"},
      {"TAX RATE", "TAX_RATE"},
      {"1ST", "_1ST"},
      {"A1", "_A1"},
      {"iv65536", "_iv65536"},
      {"ABCD1", "ABCD1"},
      {"R", "_R"},
      {"r1c1", "_r1c1"},
      {"R2C", "_R2C"},
      {"RC", "_RC"},
      {"Caf\xC3\xA9", "Caf_"},
      {"", "_"},
      {"$X", "_X"},
      {"ROW", "ROW"},
  };
  for (const Case& c : cases) EXPECT_EQ(xlsx::excel_name(c.sheet), c.excel) << c.sheet;
}

TEST(NumberFormat, EachFormatCode) {
  struct Case {
    uint8_t code;
    uint8_t decimals;
    const char* excel;
  };
  const Case cases[] = {
      {0x00, 0, "0"},
      {0x00, 2, "0.00"},
      {0x01, 3, "0.000E+00"},
      {0x44, 0, "#,##0;(#,##0)"},
      {0x54, 2, "$#,##0.00;($#,##0.00)"},
      {0x80, 1, "0.0%"},
      {0x05, 0, "d-mmm-yy"},
      {0x07, 0, "d-mmm"},
      {0x0B, 0, "mmm-yy"},
      // The plain numbers of a database show as comma, as in tolva show
      // and in a worksheet saved from the sheet.
      {0x40, 2, "#,##0.00;(#,##0.00)"},
      {0xFF, 2, "General"},
      // Codes the add-ins do not set read by their bits, as everywhere.
      {0x03, 0, "d-mmm-yy"},
      {0x33, 2, "d-mmm-yy"},
      {0x10, 1, "$#,##0.0;($#,##0.0)"},
      {0x02, 2, "0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xlsx::number_format(c.code, c.decimals), c.excel) << int{c.code};
  }
  // The worksheet's own formats kept beside the sheet.
  const struct {
    uint8_t byte;
    const char* excel;
  } own[] = {{0xF9, "mm/dd/yy"},    {0x7A, "mm/dd"},    {0xF7, "hh:mm:ss AM/PM"},
             {0xF8, "hh:mm AM/PM"}, {0xFB, "hh:mm:ss"}, {0xFC, "hh:mm"},
             {0xF6, ";;;"},         {0xF5, "@"},        {0xF1, "General"}};
  for (const auto& c : own) {
    sheet::DisplayFormat f;
    ASSERT_TRUE(sheet::worksheet_own_format(c.byte, &f)) << int{c.byte};
    EXPECT_EQ(xlsx::number_format(f), c.excel) << int{c.byte};
  }
  sheet::DisplayFormat f;
  for (const uint8_t sheet_has : {0xF2, 0xF3, 0xF4, 0xFF, 0x7F, 0x82, 0xF0}) {
    EXPECT_FALSE(sheet::worksheet_own_format(sheet_has, &f)) << int{sheet_has};
  }
}

}  // namespace
