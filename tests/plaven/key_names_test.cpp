// The display texts of keys: both name tables row by row, the conditional
// rule, and the widths the layout uses.
#include "plaven/key_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text(uint16_t key, size_t limit = plaven::kKeyTextLimit) {
  char out[32] = {};
  size_t n = plaven::key_display_text(key, limit, out);
  EXPECT_EQ(n, std::string(out).size());
  return out;
}

struct Case {
  uint16_t key;
  const char* shown;
};

// Scan codes with character code 0, every row of the scan-code table.
const Case kScanCases[] = {
    {0x0F00, "<BackTab>"},
    {0x1000, "<Alt Q>"},
    {0x1100, "<Alt W>"},
    {0x1200, "<Alt E>"},
    {0x1300, "<Alt R>"},
    {0x1400, "<Alt T>"},
    {0x1500, "<Alt Y>"},
    {0x1600, "<Alt U>"},
    {0x1700, "<Alt I>"},
    {0x1800, "<Alt O>"},
    {0x1900, "<Alt P>"},
    {0x1E00, "<Alt A>"},
    {0x1F00, "<Alt S>"},
    {0x2000, "<Alt D>"},
    {0x2100, "<Alt F>"},
    {0x2200, "<Alt G>"},
    {0x2300, "<Alt H>"},
    {0x2400, "<Alt J>"},
    {0x2500, "<Alt K>"},
    {0x2600, "<Alt L>"},
    {0x2C00, "<Alt Z>"},
    {0x2D00, "<Alt X>"},
    {0x2E00, "<Alt C>"},
    {0x2F00, "<Alt V>"},
    {0x3000, "<Alt B>"},
    {0x3100, "<Alt N>"},
    {0x3200, "<Alt M>"},
    {0x3B00, "<F1>"},
    {0x3C00, "<F2>"},
    {0x3D00, "<F3>"},
    {0x3E00, "<F4>"},
    {0x3F00, "<F5>"},
    {0x4000, "<F6>"},
    {0x4100, "<F7>"},
    {0x4200, "<F8>"},
    {0x4300, "<F9>"},
    {0x4400, "<F10>"},
    {0x4700, "<Home>"},
    {0x4800, "<\x18>"},
    {0x4900, "<PgUp>"},
    {0x4A00, "<Grey->"},
    {0x4B00, "<\x1B>"},
    {0x4C00, "<What?>"},
    {0x4D00, "<\x1A>"},
    {0x4E00, "<Grey+>"},
    {0x4F00, "<End>"},
    {0x5000, "<\x19>"},
    {0x5100, "<PgDn>"},
    {0x5200, "<INS>"},
    {0x5300, "<DEL>"},
    {0x5400, "<Shift F1>"},
    {0x5500, "<Shift F2>"},
    {0x5600, "<Shift F3>"},
    {0x5700, "<Shift F4>"},
    {0x5800, "<Shift F5>"},
    {0x5900, "<Shift F6>"},
    {0x5A00, "<Shift F7>"},
    {0x5B00, "<Shift F8>"},
    {0x5C00, "<Shift F9>"},
    {0x5D00, "<Shift F10>"},
    {0x5E00, "<Ctl F1>"},
    {0x5F00, "<Ctl F2>"},
    {0x6000, "<Ctl F3>"},
    {0x6100, "<Ctl F4>"},
    {0x6200, "<Ctl F5>"},
    {0x6300, "<Ctl F6>"},
    {0x6400, "<Ctl F7>"},
    {0x6500, "<Ctl F8>"},
    {0x6600, "<Ctl F9>"},
    {0x6700, "<Ctl F10>"},
    {0x6800, "<Alt F1>"},
    {0x6900, "<Alt F2>"},
    {0x6A00, "<Alt F3>"},
    {0x6B00, "<Alt F4>"},
    {0x6C00, "<Alt F5>"},
    {0x6D00, "<Alt F6>"},
    {0x6E00, "<Alt F7>"},
    {0x6F00, "<Alt F8>"},
    {0x7000, "<Alt F9>"},
    {0x7100, "<Alt F10>"},
    {0x7200, "<Ctl PrtSc>"},
    {0x7300, "<Ctl \x1B>"},
    {0x7400, "<Ctl \x1A>"},
    {0x7500, "<Ctl End>"},
    {0x7600, "<Ctl PgDn>"},
    {0x7700, "<Ctl Home>"},
    {0x7800, "<Alt 1>"},
    {0x7900, "<Alt 2>"},
    {0x7A00, "<Alt 3>"},
    {0x7B00, "<Alt 4>"},
    {0x7C00, "<Alt 5>"},
    {0x7D00, "<Alt 6>"},
    {0x7E00, "<Alt 7>"},
    {0x7F00, "<Alt 8>"},
    {0x8000, "<Alt 9>"},
    {0x8100, "<Alt 0>"},
    {0x8200, "<Alt ->"},
    {0x8300, "<Alt =>"},
    {0x8400, "<Ctl PgUp>"},
    {0xD600, "<Test>"},
    {0xD700, "<Loop>"},
    {0xD800, "<EndLoop>"},
    {0xD900, "<Other>"},
    // Scan codes the table does not name.
    {0x0000, "<What?>"},
    {0x0100, "<What?>"},
    {0x0E00, "<What?>"},
    {0x1A00, "<What?>"},
    {0x3300, "<What?>"},
    {0x4500, "<What?>"},
    {0x8500, "<What?>"},
    {0x8600, "<What?>"},
    {0x8800, "<What?>"},
    {0x8D00, "<What?>"},
    {0xA000, "<What?>"},
    {0xBF00, "<What?>"},
};

// Control characters 01h to 1Fh, with a scan code and without.
const Case kControlCases[] = {
    {0x1E01, "<Ctl A>"}, {0x3002, "<Ctl B>"},  {0x2E03, "<Ctl C>"}, {0x2004, "<Ctl D>"},
    {0x1205, "<Ctl E>"}, {0x2106, "<Ctl F>"},  {0x2207, "<Ctl G>"}, {0x0E08, "<BkSpc>"},
    {0x0F09, "<Tab>"},   {0x240A, "<Ctl J>"},  {0x250B, "<Ctl K>"}, {0x260C, "<Ctl L>"},
    {0x1C0D, "<CR>"},    {0x000D, "<CR>"},     {0x310E, "<Ctl N>"}, {0x180F, "<Ctl O>"},
    {0x1910, "<Ctl P>"}, {0x1011, "<Ctl Q>"},  {0x1312, "<Ctl R>"}, {0x1F13, "<Ctl S>"},
    {0x1414, "<Ctl T>"}, {0x1615, "<Ctl U>"},  {0x2F16, "<Ctl V>"}, {0x1117, "<Ctl W>"},
    {0x2D18, "<Ctl X>"}, {0x1519, "<Ctl Y>"},  {0x2C1A, "<Ctl Z>"}, {0x011B, "<Esc>"},
    {0x1A1B, "<Esc>"},   {0x2B1C, "<Ctl \\>"}, {0x1B1D, "<Ctl ]>"}, {0x071E, "<Ctl ^>"},
    {0x0C1F, "<Ctl _>"}, {0x0009, "<Tab>"},    {0x0001, "<Ctl A>"},
};

// Printable characters, and the keys of the pad that carry a character.
const Case kCharacterCases[] = {
    {0x1E61, "a"}, {0x1E41, "A"},       {0x3920, " "},       {0x372A, "*"},  {0x0E7F, "\x7F"},
    {0x0D2B, "+"}, {0x0C2D, "-"},       {0x00E1, "\xE1"},    {0x4838, "8"},  {0x4F31, "1"},
    {0x532E, "."}, {0x4A2D, "<Grey->"}, {0x4E2B, "<Grey+>"}, {0x2B5C, "\\"}, {0x00FF, "\xFF"},
};

// Condition words (bits 15 and 14 set, or scan codes above D9h): digit and
// action letters.
const Case kConditionCases[] = {
    {0xC324, "<3EC>"},
    {0xC000, "<0RR>"},
    {0xC815, "<8GL>"},
    {0xC444, "<4CC>"},
    {0xC532, "<5QE>"},
    {0xD524, "<EEC>"},
    {0xC076,
     "<0?"
     "?>"},
    {0xFF24, "<oEC>"},
    {0xDA00, "<JRR>"},
};

void check(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(testing::Message() << std::hex << "key " << cases[i].key);
    EXPECT_EQ(text(cases[i].key), cases[i].shown);
    EXPECT_EQ(plaven::key_width(cases[i].key), std::string(cases[i].shown).size());
  }
}

TEST(KeyDisplayText, ScanCodeTable) {
  check(kScanCases, std::size(kScanCases));
}
TEST(KeyDisplayText, ControlCharacterTable) {
  check(kControlCases, std::size(kControlCases));
}
TEST(KeyDisplayText, PrintableCharactersStandAlone) {
  check(kCharacterCases, std::size(kCharacterCases));
}
TEST(KeyDisplayText, ConditionWords) {
  check(kConditionCases, std::size(kConditionCases));
}

TEST(KeyDisplayText, EveryKeyFitsTheEditorsLimit) {
  for (uint32_t k = 0; k <= 0xFFFF; ++k) {
    std::string t = text(static_cast<uint16_t>(k));
    ASSERT_GE(t.size(), 1u);
    ASSERT_LE(t.size(), 11u) << std::hex << k;
  }
}

TEST(KeyDisplayText, CutToLimitLessOne) {
  EXPECT_EQ(text(0x5D00, 5), "<Shi");
  EXPECT_EQ(text(0x5D00, 1), "");
  EXPECT_EQ(text(0x1E61, 2), "a");
}

}  // namespace
