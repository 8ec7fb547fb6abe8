// The conversions that build cell texts and formula code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "addin/decimal.h"
#include "korbalt/importer.h"

namespace korbalt {
namespace {

std::vector<uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(Conversions, CharacterAndTypeFlag) {
  struct Case {
    uint8_t byte;
    char character, flag;
  } cases[] = {
      {3, '3', '3'},   {0, '0', '0'},   {9, '9', '9'},   {0x1F, 'O', 'O'},       {' ', ' ', 'O'},
      {'0', '0', 'O'}, {'1', '1', 'B'}, {'A', 'A', 'A'}, {0x80, '\x80', '\x80'}, {'2', '2', '2'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(character_of(c.byte), static_cast<uint8_t>(c.character)) << int(c.byte);
    EXPECT_EQ(type_flag_of(c.byte), static_cast<uint8_t>(c.flag)) << int(c.byte);
  }
}

std::vector<uint8_t> date(int32_t yymmdd) {
  uint8_t code[kCodeRoom];
  const uint16_t n = date_code(yymmdd, code);
  EXPECT_EQ(code[n - 1], 0);
  return {code, code + n};
}

TEST(Conversions, DateFormulaCode) {
  const std::string nul(1, '\0');
  struct Case {
    int32_t value;
    std::string code;
  } cases[] = {
      {890315,
       "\xA0\x2E\x90"
       "89,\x90"
       "03,\x90"
       "15)" +
           nul},
      {50115,
       "\xA0\x2E\x90"
       "05,\x90"
       "01,\x90"
       "15)" +
           nul},
      {101,
       "\xA0\x2E\x90"
       "00,\x90"
       "01,\x90"
       "01)" +
           nul},
      {1231231,
       "\xA0\x2E\x90"
       "123,\x90"
       "12,\x90"
       "31)" +
           nul},
      {2147483647,
       "\xA0\x2E\x90"
       "214748,\x90"
       "36,\x90"
       "47)" +
           nul},
      {-890315,
       "\xA0\x2E\xD0"
       "89,\x90"
       "03,\x90"
       "15)" +
           nul},
  };
  for (const Case& c : cases) EXPECT_EQ(date(c.value), bytes(c.code)) << c.value;
}

std::vector<uint8_t> quantity(double v, uint16_t row) {
  uint8_t code[kCodeRoom];
  const uint16_t n = quantity_code(addin::DoubleBits(v), row, code);
  return {code, code + n};
}

TEST(Conversions, QuantityFormulaCode) {
  const std::string tail = std::string("\x84", 1);
  auto cell = [](uint16_t row) {
    return std::string{static_cast<char>(0x84),
                       static_cast<char>(row & 0xFF),
                       static_cast<char>(row >> 8),
                       5,
                       0,
                       0};
  };
  EXPECT_EQ(quantity(12.5, 4), bytes("\x90"
                                     "12.5" +
                                     cell(4)));
  EXPECT_EQ(quantity(0, 7), bytes("\x90"
                                  "0.0" +
                                  cell(7)));
  EXPECT_EQ(quantity(-3, 0x1234), bytes("\xD0"
                                        "3" +
                                        cell(0x1234)));
  EXPECT_EQ(quantity(-0.0, 4), bytes("\xD0"
                                     "0.0" +
                                     cell(4)));
  EXPECT_EQ(quantity(1e300, 300), bytes("\x90"
                                        "1E+300" +
                                        cell(300)));
  EXPECT_EQ(quantity(-1.2345678901234e-300, 65535), bytes("\xD0"
                                                          "1.2345678901234E-300" +
                                                          cell(65535)));
  EXPECT_LE(quantity(-1.2345678901234e-300, 65535).size(), static_cast<size_t>(kCodeRoom));
}

}  // namespace
}  // namespace korbalt
