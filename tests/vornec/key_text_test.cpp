// key_text over every table entry and every rule, from the list of codes and
// the texts the decompiler writes for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vornec/decompiler.h"
#include "vornec/key_tables.h"
#include "vornec/macro_file.h"

namespace {

struct KeyCase {
  uint16_t key;
  std::string text;
};

std::string text_of(uint16_t key) {
  char buffer[vornec::kKeyTextCapacity];
  return vornec::key_text(key, buffer);
}

std::vector<KeyCase> named_keys() {
  std::vector<KeyCase> c = {
      {0x4400, "<F10>"},        {0x4700, "<HOME>"},       {0x4F00, "<END>"},
      {0x4900, "<PGUP>"},       {0x5100, "<PGDN>"},       {0x4800, "<UP>"},
      {0x5000, "<DN>"},         {0x4B00, "<LF>"},         {0x4D00, "<RT>"},
      {0x5200, "<INS>"},        {0x5300, "<DEL>"},        {0x4E2B, "<GREY+>"},
      {0x4A2D, "<GREY->"},      {0x372A, "<GREY*>"},      {0x4F31, "<PAD1>"},
      {0x5032, "<PAD2>"},       {0x5133, "<PAD3>"},       {0x4B34, "<PAD4>"},
      {0x4C35, "<PAD5>"},       {0x4D36, "<PAD6>"},       {0x4737, "<PAD7>"},
      {0x4838, "<PAD8>"},       {0x4939, "<PAD9>"},       {0x5230, "<PAD0>"},
      {0x532E, "<PAD.>"},       {0x1C0D, "<CR>"},         {0x3920, "<SPC>"},
      {0x0E08, "<BKSPC>"},      {0x011B, "<ESC>"},        {0x0F09, "<TAB>"},
      {0x0F00, "<BACKTAB>"},    {0xD900, "<OTHER>"},      {0x5D00, "<SHIFT F10>"},
      {0x6700, "<CTRL F10>"},   {0x7100, "<ALT F10>"},    {0x7700, "<CTRL HOME>"},
      {0x7500, "<CTRL END>"},   {0x8400, "<CTRL PGUP>"},  {0x7600, "<CTRL PGDN>"},
      {0x7300, "<CTRL LF>"},    {0x7400, "<CTRL RT>"},    {0x1C0A, "<CTRL ENTER>"},
      {0x0E7F, "<CTRL BKSPC>"}, {0x7200, "<CTRL PRTSC>"},
  };
  for (int i = 0; i < 9; ++i) {
    const std::string f = "F" + std::to_string(i + 1);
    c.push_back({static_cast<uint16_t>(0x3B00 + 0x100 * i), "<" + f + ">"});
    c.push_back({static_cast<uint16_t>(0x6800 + 0x100 * i), "<ALT " + f + ">"});
    c.push_back({static_cast<uint16_t>(0x5400 + 0x100 * i), "<SHIFT " + f + ">"});
    c.push_back({static_cast<uint16_t>(0x5E00 + 0x100 * i), "<CTRL " + f + ">"});
  }
  const std::string rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM", "1234567890"};
  const uint16_t starts[] = {0x1000, 0x1E00, 0x2C00, 0x7800};
  for (int r = 0; r < 4; ++r)
    for (size_t i = 0; i < rows[r].size(); ++i)
      c.push_back(
          {static_cast<uint16_t>(starts[r] + 0x100 * i), std::string("<ALT ") + rows[r][i] + ">"});
  c.push_back({0x8200, "<ALT ->"});
  c.push_back({0x8300, "<ALT =>"});
  return c;
}

TEST(KeyText, EveryTableEntryShowsItsFirstName) {
  const auto keys = named_keys();
  // Distinct codes: 41 special keys, 38 Alt letters and digits, 10 Alt
  // function keys, 10 Shift keys (its TAB is BACKTAB) and 19 Ctrl keys.
  EXPECT_EQ(keys.size(), 41u + 38 + 10 + 10 + 19);
  for (const KeyCase& k : keys) EXPECT_EQ(text_of(k.key), k.text) << std::hex << k.key;
}

TEST(KeyText, RulesWithoutTables) {
  const KeyCase cases[] = {
      {0x0020, "<SPC>"},        // rule 1
      {0x000D, "<CR>"},         // rule 2
      {0x0000, "<CTRL @>"},     // rule 3
      {0x001B, "<CTRL \\[>"},   // rule 3, escaped
      {0x001C, "<CTRL \\\\>"},  // rule 3, escaped
      {0x0009, "<CTRL I>"},     // rule 3: a tab
      {0x0061, "a"},            // rule 4
      {0x005B, "\\["},          // rule 4, escaped
      {0x00FF, "\xFF"},         // rule 4, high characters as they are
      {0x1E61, "a"},            // rule 6
      {0x2822, "\\\""},         // rule 6, escaped
      {0x1B5D, "]"},            // rule 6, not escaped
      {0x343E, ">"},            // rule 6, not escaped
      {0x2B5C, "\\\\"},         // rule 6, escaped
      {0x1220, " "},            // rule 6: a blank with another scan code
      {0x2F16, "<CTRL V>"},     // rule 7: what <Input> stored
      {0x2D18, "<CTRL X>"},     // rule 7: <Fast>
      {0x2B1C, "<CTRL \\\\>"},  // rule 7: <Literal>
      {0x1E01, "<CTRL A>"},     // rule 7
      {0x8500, "<What?>"},      // rule 8
      {0x0100, "<What?>"},      // rule 8
  };
  for (const KeyCase& k : cases) EXPECT_EQ(text_of(k.key), k.text) << std::hex << k.key;
}

// No table holds a marker of the file, and the compiler's codes for the
// names the decompiler never writes are the codes of the names it does.
TEST(KeyTables, NoMarkerIsAKeyAndAliasesShareCodes) {
  for (const auto& k : vornec::kSpecialKeys) {
    if (k.kind != vornec::SpecialKind::kCode) continue;
    EXPECT_NE(k.code, 0);
    EXPECT_NE(k.code, vornec::kMarkIf);
  }
  auto code_of = [](const char* name) {
    for (const auto& k : vornec::kSpecialKeys)
      if (std::string(k.name) == name) return k.code;
    return uint16_t{0};
  };
  EXPECT_EQ(code_of("DOWN"), code_of("DN"));
  EXPECT_EQ(code_of("ENTER"), code_of("CR"));
  EXPECT_EQ(code_of("SPACE"), code_of("SPC"));
  EXPECT_EQ(code_of("GRAY*"), code_of("GREY*"));
  EXPECT_EQ(std::string(vornec::kSpecialKeys[vornec::kSpecialKeyFirstNamed].name), "F10");
  EXPECT_EQ(std::string(vornec::kSpecialKeys[vornec::kSpecialKeyCount - 1].name), "OTHER");
}

TEST(KeyTables, PlainCharacterScanCodes) {
  auto plain = [](uint8_t ch) {
    return static_cast<uint16_t>(vornec::plain_scan_code(ch) << 8 | ch);
  };
  EXPECT_EQ(plain('a'), 0x1E61);
  EXPECT_EQ(plain('A'), 0x1E41);
  EXPECT_EQ(plain(' '), 0x3920);
  EXPECT_EQ(plain('+'), 0x0D2B);
  EXPECT_EQ(plain('<'), 0x333C);
  EXPECT_EQ(plain('>'), 0x343E);
  EXPECT_EQ(plain(')'), 0x0B29);
  EXPECT_EQ(plain('~'), 0x297E);
  EXPECT_EQ(plain('|'), 0x2B7C);
  EXPECT_EQ(plain(0x7F), 0x0E7F);
  EXPECT_EQ(plain(0x1B), 0x001B);
  EXPECT_EQ(plain(0xE1), 0x00E1);
}

}  // namespace
