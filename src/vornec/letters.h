// The characters VORNEC's readers tell apart: the control characters of a
// line, the blanks between words, and letter case as VORNEC compares words:
// only "a" to "z" are folded; every other byte (digits, signs, bytes from
// 80h up) is kept as it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vornec {

inline constexpr int kTab = 0x09;
inline constexpr int kLf = 0x0A;
inline constexpr int kCr = 0x0D;

// A blank between words on a line: a space or a tab.
constexpr bool is_space(int c) {
  return c == ' ' || c == kTab;
}
// A blank between the words of a source: a space, a tab or a line end.
constexpr bool is_blank(int c) {
  return is_space(c) || c == kLf || c == kCr;
}

constexpr uint8_t upper(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}
constexpr char upper(char c) {
  return static_cast<char>(upper(static_cast<uint8_t>(c)));
}

// The length of `word` (upper case) when the NUL-terminated `text` begins
// with it, the text's letters upper-cased; 0 otherwise.
inline size_t prefix_length(const char* text, const char* word) {
  size_t i = 0;
  for (; word[i] != '\0'; ++i) {
    if (upper(text[i]) != word[i]) return 0;
  }
  return i;
}

}  // namespace vornec
