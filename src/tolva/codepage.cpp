#include "tolva/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>

#include "pc/bios_cp437.h"
#include "tolva/codepage_table.h"

namespace tolva {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A name folded for comparison: lower case, without "-", "_" and blanks.
std::string folded(std::string_view name) {
  std::string f;
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    f.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return f;
}

// The character iconv gives for the single byte `b` of `from`, or
// U+FFFD where the code page leaves the byte undefined.
char32_t iconv_char(iconv_t cd, uint8_t b) {
  char in[1] = {static_cast<char>(b)};
  unsigned char out[8] = {};
  char* in_at = in;
  char* out_at = reinterpret_cast<char*>(out);
  size_t in_left = 1, out_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1) ||
      out_left != sizeof out - 4) {
    return kReplacement;
  }
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

Charset& active() {
  static Charset charset;
  return charset;
}

}  // namespace

const CodePageInfo* find_code_page(std::string_view name) {
  const std::string key = folded(name);
  if (key.empty()) return nullptr;
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const CodePageInfo& p = kCodePages[i];
    if (folded(p.name) == key) return &p;
    std::string_view aliases = p.aliases;
    while (!aliases.empty()) {
      const size_t blank = aliases.find(' ');
      if (folded(aliases.substr(0, blank)) == key) return &p;
      aliases = blank == std::string_view::npos ? "" : aliases.substr(blank + 1);
    }
  }
  return nullptr;
}

const CodePageInfo* code_page_of_driver(uint8_t driver) {
  for (size_t i = 0; i < kDriverCount; ++i) {
    if (kDrivers[i].driver == driver) return find_code_page(kDrivers[i].code_page);
  }
  return nullptr;
}

std::string code_page_names() {
  std::string names;
  for (size_t i = 0; i < kCodePageCount; ++i) {
    if (i) names += ", ";
    names += kCodePages[i].name;
  }
  return names;
}

Charset::Charset() : page_(&kCodePages[0]) {
  for (int b = 0; b < 256; ++b) chars_[b] = b < 0x80 ? char32_t(b) : pc::bios::kCp437[b];
  index();
}

void Charset::index() {
  reverse_count_ = 0;
  for (int b = 0; b < 256; ++b) {
    if (chars_[b] != kReplacement) reverse_[reverse_count_++] = {chars_[b], uint8_t(b)};
  }
  // Code page 437 also takes the screen glyphs of its control codes (a
  // smiley for 01h), as the screen shows them.
  if (page_->iconv == nullptr) {
    for (int b = 1; b < 0x20; ++b) reverse_[reverse_count_++] = {pc::bios::kCp437[b], uint8_t(b)};
    reverse_[reverse_count_++] = {pc::bios::kCp437[0x7F], uint8_t(0x7F)};
  }
  // Sorted by character, the lowest byte first among equal ones.
  std::stable_sort(reverse_, reverse_ + reverse_count_,
                   [](const Entry& x, const Entry& y) { return x.ch < y.ch; });
}

bool Charset::load(const CodePageInfo& page, std::string* why) {
  if (page.iconv == nullptr) {
    *this = Charset();
    page_ = &page;
    return true;
  }
  if (std::string_view(page.iconv) == "UTF-8") {
    for (int b = 0; b < 256; ++b) chars_[b] = b < 0x80 ? char32_t(b) : kReplacement;
    page_ = &page;
    utf8_ = true;
    index();
    return true;
  }
  utf8_ = false;
  iconv_t cd = iconv_open("UTF-32LE", page.iconv);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (why) *why = std::string("this system's iconv has no ") + page.iconv;
    return false;
  }
  for (int b = 0; b < 256; ++b) chars_[b] = iconv_char(cd, static_cast<uint8_t>(b));
  iconv_close(cd);
  page_ = &page;
  index();
  return true;
}

std::string Charset::to_utf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  if (utf8_) {
    for (size_t i = 0; i < bytes.size();) append_utf8(out, next_utf8(bytes, i));
    return out;
  }
  for (char c : bytes) append_utf8(out, chars_[static_cast<uint8_t>(c)]);
  return out;
}

std::string Charset::from_utf8(std::string_view utf8, size_t* lost) const {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t at = i;
    const char32_t cp = next_utf8(utf8, i);
    if (utf8_) {
      if (cp == kReplacement && utf8.substr(at, i - at) != "\xEF\xBF\xBD") {
        out.push_back('?');
        if (lost) ++*lost;
      } else {
        out.append(utf8.substr(at, i - at));
      }
      continue;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    const Entry* end = reverse_ + reverse_count_;
    const Entry* it =
        std::lower_bound(reverse_, end, cp, [](const Entry& e, char32_t c) { return e.ch < c; });
    if (it == end || it->ch != cp || cp == kReplacement) {
      out.push_back('?');
      if (lost) ++*lost;
    } else {
      out.push_back(static_cast<char>(it->byte));
    }
  }
  return out;
}

const Charset& text_charset() {
  return active();
}
void set_text_charset(const Charset& charset) {
  active() = charset;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char32_t next_utf8(std::string_view text, size_t& i) {
  const uint8_t b = static_cast<uint8_t>(text[i++]);
  if (b < 0x80) return b;
  const int more = b >= 0xF8 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
  if (more < 0) return kReplacement;
  char32_t cp = b & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    if (i >= text.size() || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (static_cast<uint8_t>(text[i++]) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed.
  static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[more] || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) return kReplacement;
  return cp;
}

}  // namespace tolva
