#include "host/cp437.h"

#include "pc/bios_cp437.h"

namespace host {
namespace {

// The next code point of `text` from `i` (moving `i` on); malformed bytes
// give 0xFFFD.
uint32_t next_code_point(std::string_view text, size_t& i) {
  uint8_t b = static_cast<uint8_t>(text[i++]);
  if (b < 0x80) return b;
  int more = (b >= 0xF0) ? 3 : (b >= 0xE0) ? 2 : (b >= 0xC0) ? 1 : -1;
  if (more < 0) return 0xFFFD;
  uint32_t cp = b & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    if (i >= text.size() || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<uint8_t>(text[i++]) & 0x3F);
  }
  return cp;
}

}  // namespace

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    uint8_t b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out.push_back(c);
      continue;
    }
    char utf8[4];
    out.append(utf8, pc::bios::cp437_to_utf8(b, utf8));
  }
  return out;
}

std::string utf8_to_cp437(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = next_code_point(text, i);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    // The no-break space is code 0xFF (the screen table leaves it out,
    // as it looks like a blank).
    int code = cp == 0x00A0 ? 0xFF : pc::bios::cp437_from_unicode(cp);
    if (code < 0x80) code = '?';
    out.push_back(static_cast<char>(code));
  }
  return out;
}

}  // namespace host
