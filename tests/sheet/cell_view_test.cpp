// The one reader of a cell record (sheet/cell_view.h) and the A1 names of
// cells both ways (sheet/address.h).
#include "sheet/cell_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sheet/address.h"

namespace sheet {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes label(const std::string& text, uint8_t alignment = kAlignNone) {
  Bytes r(kCellLabelOverhead + text.size());
  put_label(r.data(), 3, 28, alignment, reinterpret_cast<const uint8_t*>(text.data()),
            static_cast<uint16_t>(text.size()));
  return r;
}

Bytes formula(double value, const Bytes& code) {
  Bytes r(kCellFormulaOverhead + code.size() + 1);
  uint8_t v[8];
  std::memcpy(v, &value, 8);
  put_formula(r.data(), 65535, 254, 2, kFormatCurrency, v, code.data(),
              static_cast<uint16_t>(code.size()));
  return r;
}

TEST(CellView, ReadsEveryKindInPlace) {
  const Bytes l = label("abc", kAlignRight);
  const CellView lv(l);
  EXPECT_TRUE(lv.valid());
  EXPECT_TRUE(lv.is_label());
  EXPECT_EQ(lv.row(), 3);
  EXPECT_EQ(lv.column(), 28);
  EXPECT_EQ(lv.key(), (3u << 8) | 28u);
  EXPECT_EQ(lv.kind(), kAlignRight);
  EXPECT_EQ(lv.text(), "abc");

  const Bytes f = formula(2.5, {0x80, 1, 0, 1, 0});
  const CellView fv(f);
  EXPECT_TRUE(fv.valid());
  EXPECT_TRUE(fv.is_formula());
  EXPECT_EQ(fv.row(), 65535);
  EXPECT_EQ(fv.column(), 254);
  EXPECT_EQ(fv.decimals(), 2);
  EXPECT_EQ(fv.format(), kFormatCurrency);
  EXPECT_EQ(fv.value(), 2.5);
  EXPECT_EQ(Bytes(fv.code().begin(), fv.code().end()), (Bytes{0x80, 1, 0, 1, 0}));
  EXPECT_EQ(fv.code_with_nul().size(), 6u);
  EXPECT_EQ(fv.code_with_nul().back(), 0);

  // 0xC1 is a binary number: bit 6 decides first.
  Bytes b(kCellBinaryLength);
  const uint8_t v[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  put_binary(b.data(), 1, 1, 15, kFormatDefault, v);
  b[kCellKind] = 0xC1;
  EXPECT_TRUE(CellView(b).is_binary());
  EXPECT_FALSE(CellView(b).is_formula());
  EXPECT_EQ(CellView(b).value(), 1.0);
}

TEST(CellView, NeverReadsPastItsRecord) {
  // A text without its NUL ends before the trailing length word.
  Bytes l = label("abcd");
  l[kCellLabelText + 4] = 'e';
  EXPECT_EQ(CellView(l).text(), "abcde");
  EXPECT_FALSE(CellView(l).valid());
  // Too short for its kind: empty fields, not valid.
  const Bytes short_formula = {10, 0, 1, 0, 1, kKindFormula, 0, 0, 10, 0};
  const CellView s(short_formula);
  EXPECT_FALSE(s.valid());
  EXPECT_TRUE(s.code().empty());
  EXPECT_EQ(s.value(), 0.0);
  // The end of a cell walk: a length word of 0.
  const uint8_t end[2] = {0, 0};
  EXPECT_TRUE(CellView::at(end).empty());
  EXPECT_EQ(CellView::at(end).length(), 0);
  EXPECT_EQ(CellView().row(), 0);
}

TEST(Address, ColumnLettersBothWays) {
  const struct {
    unsigned column;
    const char* letters;
  } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {254, "IT"}, {255, "IU"}};
  for (const auto& c : cases) {
    EXPECT_EQ(column_letters(c.column), c.letters);
    unsigned back = 0;
    const std::string lower = [&] {
      std::string s = c.letters;
      for (char& ch : s) ch = static_cast<char>(ch - 'A' + 'a');
      return s;
    }();
    EXPECT_EQ(read_column_letters(lower, 0, 3, &back), std::string(c.letters).size());
    EXPECT_EQ(back, c.column);
  }
  EXPECT_EQ(cell_name(65535, 254), "IT65535");
  // A run of letters longer than asked for stops there; a very long one
  // never wraps round to a small column.
  unsigned column = 0;
  EXPECT_EQ(read_column_letters("ABCD1", 0, 2, &column), 2u);
  EXPECT_EQ(column, 28u);
  const std::string many(40, 'Z');
  read_column_letters(many, 0, many.size(), &column);
  EXPECT_GT(column, 254u);
}

TEST(Address, CellNamesReadWithinTheSheet) {
  const struct {
    const char* text;
    bool ok;
    uint16_t row;
    uint8_t column;
    size_t end;
  } cases[] = {
      {"A1", true, 1, 1, 2},          {"it65535", true, 65535, 254, 7}, {"B3..C4", true, 3, 2, 2},
      {"IU1", false, 0, 0, 0},        {"A0", false, 0, 0, 0},           {"A65536", false, 0, 0, 0},
      {"ABC1", false, 0, 0, 0},       {"1A", false, 0, 0, 0},           {"A", false, 0, 0, 0},
      {"A12345x", true, 12345, 1, 6}, {"A123456", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    size_t at = 0;
    uint16_t row = 0;
    uint8_t column = 0;
    const bool ok = read_cell_name(c.text, &at, &row, &column);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (!ok || !c.ok) continue;
    EXPECT_EQ(row, c.row) << c.text;
    EXPECT_EQ(column, c.column) << c.text;
    EXPECT_EQ(at, c.end) << c.text;
  }
}

}  // namespace
}  // namespace sheet
