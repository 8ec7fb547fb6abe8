// Code pages: bytes of each code page to UTF-8 and back, the names the user
// may give, and the code page a dBASE language-driver byte names.
#include "tolva/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

tolva::Charset charset(const char* name) {
  tolva::Charset cs;
  const tolva::CodePageInfo* page = tolva::find_code_page(name);
  EXPECT_NE(page, nullptr) << name;
  std::string why;
  if (page) {
    EXPECT_TRUE(cs.load(*page, &why)) << why;
  }
  return cs;
}

struct Case {
  const char* code_page;
  std::string bytes;
  const char* utf8;
};

// The same words in the code pages of their countries, and the letters in
// which the code pages differ.
const Case kCases[] = {
    {"cp437", "Caf\x82 M\x81ller \x9C", "Café Müller £"},
    {"cp437", "\xC9\xCD\xBB \xB0\xB1\xB2 \xE1\xE3", "╔═╗ ░▒▓ ßπ"},
    {"cp437", "a\x01\x1F\x7F", "a\x01\x1F\x7F"},
    {"cp850", "Caf\x82 M\x81ller \xD5 \xA9", "Café Müller ı ®"},
    {"cp850", "\xB5\xD6\xE9", "ÁÍÚ"},
    {"cp852", "\x9F\xA7 \xD8\xE7 \xA5\xA8", "čž ěš ąĘ"},
    {"cp866", "\x8F\xE0\xA8\xA2\xA5\xE2", "Привет"},
    {"cp866", "\xF0\xF1", "Ёё"},
    {"cp1252", "Caf\xE9 M\xFCller \x80", "Café Müller €"},
    {"cp1252", "\x93x\x94", "“x”"},
    {"latin1", "Caf\xE9 \xA3\xFF", "Café £ÿ"},
    {"cp1251", "\xCF\xF0\xE8", "При"},
    {"cp1250", "\x8A\xE8", "Šč"},
};

TEST(CodePage, BytesOfEachCodePageBecomeTheirUtf8Text) {
  for (const Case& c : kCases) {
    EXPECT_EQ(charset(c.code_page).to_utf8(c.bytes), c.utf8) << c.code_page;
  }
}

TEST(CodePage, Utf8TextBecomesTheSameBytesAgain) {
  for (const Case& c : kCases) {
    size_t lost = 0;
    EXPECT_EQ(charset(c.code_page).from_utf8(c.utf8, &lost), c.bytes) << c.code_page;
    EXPECT_EQ(lost, 0u) << c.code_page;
  }
}

TEST(CodePage, EveryByteOfCodePage437RoundTrips) {
  const tolva::Charset cs;
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(cs.from_utf8(cs.to_utf8(all)), all);
}

struct Lost {
  const char* code_page;
  const char* utf8;
  std::string bytes;
  size_t lost;
};

TEST(CodePage, CharactersWithoutAByteBecomeQuestionMarksAndAreCounted) {
  const Lost kLost[] = {
      {"cp437", "€ 5", "? 5", 1},
      {"cp437", "Привет", "??????", 6},
      {"cp866", "Café", "Caf?", 1},
      {"cp1252", "čx", "?x", 1},
      {"latin1", "€", "?", 1},
      // Malformed UTF-8: a lone continuation byte, a cut sequence, an
      // overlong slash.
      {"cp437", "a\x80z", "a?z", 1},
      {"cp437", "a\xC3", "a?", 1},
      {"cp437", "\xC0\xAF", "??", 2},
  };
  for (const Lost& c : kLost) {
    size_t lost = 0;
    EXPECT_EQ(charset(c.code_page).from_utf8(c.utf8, &lost), c.bytes) << c.code_page;
    EXPECT_EQ(lost, c.lost) << c.code_page << " " << c.utf8;
  }
}

TEST(CodePage, ScreenGlyphsOfControlCodesReadBackInCodePage437Only) {
  EXPECT_EQ(tolva::Charset().from_utf8("☺♪"), "\x01\x0D");
  EXPECT_EQ(charset("cp850").from_utf8("☺"), "?");
}

TEST(CodePage, BytesACodePageLeavesUndefinedShowAsTheReplacementCharacter) {
  EXPECT_EQ(charset("cp1252").to_utf8("a\x81"), "a\xEF\xBF\xBD");
}

TEST(CodePage, NamesAreFoundInAnyCaseWithOrWithoutDashes) {
  const std::pair<const char*, const char*> kNames[] = {
      {"cp437", "cp437"},       {"CP850", "cp850"},    {"cp-852", "cp852"},
      {"IBM866", "cp866"},      {"866", "cp866"},      {"latin-1", "latin1"},
      {"ISO-8859-1", "latin1"}, {"Latin_1", "latin1"}, {"windows-1252", "cp1252"},
      {"UTF8", "utf-8"},
  };
  for (const auto& [given, found] : kNames) {
    const tolva::CodePageInfo* page = tolva::find_code_page(given);
    ASSERT_NE(page, nullptr) << given;
    EXPECT_STREQ(page->name, found);
  }
  for (const char* unknown : {"", "cp999", "utf-16", "437x", "-"}) {
    EXPECT_EQ(tolva::find_code_page(unknown), nullptr) << unknown;
  }
  EXPECT_EQ(tolva::code_page_names().rfind("cp437, cp850, cp852, cp866, ", 0), 0u);
}

TEST(CodePage, LanguageDriverBytesNameTheirCodePages) {
  const std::pair<uint8_t, const char*> kDrivers[] = {
      {0x01, "cp437"}, {0x02, "cp850"}, {0x03, "cp1252"}, {0x26, "cp866"},  {0x57, "cp1252"},
      {0x64, "cp852"}, {0x65, "cp866"}, {0xC8, "cp1250"}, {0xC9, "cp1251"},
  };
  for (const auto& [driver, name] : kDrivers) {
    const tolva::CodePageInfo* page = tolva::code_page_of_driver(driver);
    ASSERT_NE(page, nullptr) << int(driver);
    EXPECT_STREQ(page->name, name);
  }
  for (uint8_t none : {0x00, 0x7F, 0xFF}) EXPECT_EQ(tolva::code_page_of_driver(none), nullptr);
}

TEST(CodePage, EachCodePageWritesADriverByteThatNamesItBack) {
  for (const char* name : {"cp437", "cp850", "cp852", "cp866", "cp1252", "cp1251"}) {
    const tolva::CodePageInfo* page = tolva::find_code_page(name);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(tolva::code_page_of_driver(page->driver), page) << name;
  }
  // ISO 8859-1 is written as Windows 1252, its superset of letters.
  EXPECT_EQ(tolva::find_code_page("latin1")->driver, 0x03);
}

TEST(CodePage, TheActiveCodePageIs437UntilSet) {
  EXPECT_STREQ(tolva::text_charset().page().name, "cp437");
  tolva::set_text_charset(charset("cp866"));
  EXPECT_EQ(tolva::text_charset().to_utf8("\x8F"), "П");
  tolva::set_text_charset(tolva::Charset());
  EXPECT_EQ(tolva::text_charset().to_utf8("\x8F"), "Å");
}

}  // namespace
