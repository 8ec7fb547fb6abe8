// The code page of the text in a sheet. The old files hold the bytes of a
// DOS code page (437 on most PCs, 850 and 852 in Europe, 866 for Cyrillic)
// or of a Windows one; a dBASE III table names its code page in the
// language-driver byte of its header (offset 29). The bytes in the sheet and
// in every saved file stay as they are: a code page only turns them into
// UTF-8 where text is shown, and UTF-8 into bytes where text is read.
//
// Code page 437 takes the PC's screen glyphs for the codes 0x80 to 0xFF
// (pc/bios_cp437.h); every other code page is taken from iconv. The codes
// below 0x80 are ASCII in every one of them, control codes standing for
// themselves. UTF-8 is one of the code pages too: text whose bytes are
// UTF-8 is shown and read as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolva {

// One code page tolva knows (table in code_pages.cpp).
struct CodePageInfo {
  const char* name;     // as the user gives it: "cp437"
  const char* aliases;  // other names, separated by blanks
  const char* iconv;    // iconv's name; nullptr: the screen glyph table
  uint8_t driver;       // language-driver byte a dBASE table writes for it
};

// The code page named `name` (case-insensitive, "-" and "_" ignored:
// "CP-850", "latin_1"), or nullptr.
const CodePageInfo* find_code_page(std::string_view name);
// The code page a dBASE language-driver byte names, or nullptr for 0 and
// bytes with no code page tolva knows.
const CodePageInfo* code_page_of_driver(uint8_t driver);
// "cp437, cp850, ..." for help and refusals.
std::string code_page_names();

// A code page's 256 characters, ready to convert.
class Charset {
 public:
  // Code page 437.
  Charset();
  // Builds the table of `page`; false (with the reason) when iconv lacks it.
  bool load(const CodePageInfo& page, std::string* why);

  const CodePageInfo& page() const { return *page_; }
  // UTF-8 is no table of 256 characters: its text passes as it is, checked
  // (a byte of no sequence shows as U+FFFD, and at() gives U+FFFD for every
  // byte from 0x80).
  bool is_utf8() const { return utf8_; }
  // The character of byte `b` (U+FFFD where the code page has none).
  char32_t at(uint8_t b) const { return chars_[b]; }
  std::string to_utf8(std::string_view bytes) const;
  // UTF-8 to bytes; a character with no byte in this code page (and a
  // malformed UTF-8 sequence) becomes "?" and is counted in `lost`.
  std::string from_utf8(std::string_view utf8, size_t* lost = nullptr) const;

 private:
  void index();

  struct Entry {
    char32_t ch;
    uint8_t byte;
  };
  const CodePageInfo* page_;
  bool utf8_ = false;
  char32_t chars_[256];
  // The reverse, sorted by character: every byte's character, and for code
  // page 437 also the screen glyphs of the control codes.
  Entry reverse_[256 + 33];
  size_t reverse_count_ = 0;
};

// The code page of everything tolva shows or reads (code page 437 unless
// set), as DOS has one active code page for the machine.
const Charset& text_charset();
void set_text_charset(const Charset& charset);

// Helpers over UTF-8.
void append_utf8(std::string& out, char32_t cp);
// The code point at `i` (moving `i` on); malformed bytes give U+FFFD.
char32_t next_utf8(std::string_view text, size_t& i);

}  // namespace tolva
