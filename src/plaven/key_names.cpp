#include "plaven/key_names.h"

#include <array>

namespace plaven {
namespace {

// The shared name string. The four arrows are the screen's arrow characters
// 18h (up), 19h (down), 1Ah (right) and 1Bh (left).
constexpr char kNames[] =
    "Ctl Alt Shift What?BkSpcTabBackTabCREsc-0123456789="
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\\]^_"
    "F1F2F3F4F5F6F7F8F9F10F11F12HomePgUpPgDnEndINSDELPrtSc"
    "\x18\x19\x1A\x1B"
    "Grey-Grey+TestLoopEndLoopOther";

// Reached only when a table names a text the name string lacks, which stops
// the compilation.
void name_missing_from_string() {}

// The descriptor of `text` with the given prefix bits: the position of its
// first occurrence in the name string and its length.
consteval uint16_t name(const char* text, uint16_t prefixes = 0) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  for (size_t pos = 0; kNames[pos] != 0; ++pos) {
    size_t i = 0;
    while (i < length && kNames[pos + i] == text[i]) ++i;
    if (i == length) {
      return static_cast<uint16_t>(prefixes | (length << NAME_LENGTH_SHIFT) | pos);
    }
  }
  name_missing_from_string();
  return 0;
}

constexpr uint16_t kWhat = name("What?");

struct ScanName {
  uint8_t scan;
  uint16_t descriptor;
};

// Keys that type no character, by scan code. Every scan code not listed is
// "<What?>".
constexpr ScanName kScanNameList[] = {
    {0x0F, name("BackTab")},
    {0x10, name("Q", NAME_ALT)},
    {0x11, name("W", NAME_ALT)},
    {0x12, name("E", NAME_ALT)},
    {0x13, name("R", NAME_ALT)},
    {0x14, name("T", NAME_ALT)},
    {0x15, name("Y", NAME_ALT)},
    {0x16, name("U", NAME_ALT)},
    {0x17, name("I", NAME_ALT)},
    {0x18, name("O", NAME_ALT)},
    {0x19, name("P", NAME_ALT)},
    {0x1E, name("A", NAME_ALT)},
    {0x1F, name("S", NAME_ALT)},
    {0x20, name("D", NAME_ALT)},
    {0x21, name("F", NAME_ALT)},
    {0x22, name("G", NAME_ALT)},
    {0x23, name("H", NAME_ALT)},
    {0x24, name("J", NAME_ALT)},
    {0x25, name("K", NAME_ALT)},
    {0x26, name("L", NAME_ALT)},
    {0x2C, name("Z", NAME_ALT)},
    {0x2D, name("X", NAME_ALT)},
    {0x2E, name("C", NAME_ALT)},
    {0x2F, name("V", NAME_ALT)},
    {0x30, name("B", NAME_ALT)},
    {0x31, name("N", NAME_ALT)},
    {0x32, name("M", NAME_ALT)},
    {0x3B, name("F1")},
    {0x3C, name("F2")},
    {0x3D, name("F3")},
    {0x3E, name("F4")},
    {0x3F, name("F5")},
    {0x40, name("F6")},
    {0x41, name("F7")},
    {0x42, name("F8")},
    {0x43, name("F9")},
    {0x44, name("F10")},
    {0x47, name("Home")},
    {0x48, name("\x18")},
    {0x49, name("PgUp")},
    {0x4A, name("Grey-")},
    {0x4B, name("\x1B")},
    {0x4D, name("\x1A")},
    {0x4E, name("Grey+")},
    {0x4F, name("End")},
    {0x50, name("\x19")},
    {0x51, name("PgDn")},
    {0x52, name("INS")},
    {0x53, name("DEL")},
    {0x54, name("F1", NAME_SHIFT)},
    {0x55, name("F2", NAME_SHIFT)},
    {0x56, name("F3", NAME_SHIFT)},
    {0x57, name("F4", NAME_SHIFT)},
    {0x58, name("F5", NAME_SHIFT)},
    {0x59, name("F6", NAME_SHIFT)},
    {0x5A, name("F7", NAME_SHIFT)},
    {0x5B, name("F8", NAME_SHIFT)},
    {0x5C, name("F9", NAME_SHIFT)},
    {0x5D, name("F10", NAME_SHIFT)},
    {0x5E, name("F1", NAME_CTL)},
    {0x5F, name("F2", NAME_CTL)},
    {0x60, name("F3", NAME_CTL)},
    {0x61, name("F4", NAME_CTL)},
    {0x62, name("F5", NAME_CTL)},
    {0x63, name("F6", NAME_CTL)},
    {0x64, name("F7", NAME_CTL)},
    {0x65, name("F8", NAME_CTL)},
    {0x66, name("F9", NAME_CTL)},
    {0x67, name("F10", NAME_CTL)},
    {0x68, name("F1", NAME_ALT)},
    {0x69, name("F2", NAME_ALT)},
    {0x6A, name("F3", NAME_ALT)},
    {0x6B, name("F4", NAME_ALT)},
    {0x6C, name("F5", NAME_ALT)},
    {0x6D, name("F6", NAME_ALT)},
    {0x6E, name("F7", NAME_ALT)},
    {0x6F, name("F8", NAME_ALT)},
    {0x70, name("F9", NAME_ALT)},
    {0x71, name("F10", NAME_ALT)},
    {0x72, name("PrtSc", NAME_CTL)},
    {0x73, name("\x1B", NAME_CTL)},
    {0x74, name("\x1A", NAME_CTL)},
    {0x75, name("End", NAME_CTL)},
    {0x76, name("PgDn", NAME_CTL)},
    {0x77, name("Home", NAME_CTL)},
    {0x78, name("1", NAME_ALT)},
    {0x79, name("2", NAME_ALT)},
    {0x7A, name("3", NAME_ALT)},
    {0x7B, name("4", NAME_ALT)},
    {0x7C, name("5", NAME_ALT)},
    {0x7D, name("6", NAME_ALT)},
    {0x7E, name("7", NAME_ALT)},
    {0x7F, name("8", NAME_ALT)},
    {0x80, name("9", NAME_ALT)},
    {0x81, name("0", NAME_ALT)},
    {0x82, name("-", NAME_ALT)},
    {0x83, name("=", NAME_ALT)},
    {0x84, name("PgUp", NAME_CTL)},
    // The markers of the macro file, stored after scan code 84h.
    {0x85, name("Test")},
    {0x86, name("Loop")},
    {0x87, name("EndLoop")},
    {0x88, name("Other")},
};

constexpr std::array<uint16_t, SCAN_NAME_COUNT> build_scan_names() {
  std::array<uint16_t, SCAN_NAME_COUNT> table{};
  for (uint16_t& d : table) d = kWhat;
  for (const ScanName& n : kScanNameList) table[n.scan] = n.descriptor;
  return table;
}
constexpr std::array<uint16_t, SCAN_NAME_COUNT> kScanNames = build_scan_names();

// The index of a scan code in the scan-code table.
size_t scan_index(uint8_t scan) {
  if (scan < 0x85) return scan;
  if (scan >= 0xD6 && scan <= 0xD9) return 0x85u + (scan - 0xD6u);
  return 0;  // scan code 0 is "<What?>"
}

// The letters of the actions Run, Goto, EndMacro, QuitMacros, Continue and
// LoopExit; a code above 5 shows "?".
constexpr char kActionLetters[] = "RGEQCL";
char action_letter(uint8_t code) {
  return code < 6 ? kActionLetters[code] : '?';
}

size_t expand(uint16_t descriptor, char* out) {
  size_t n = 0;
  out[n++] = '<';
  if (descriptor & NAME_CTL) {
    for (const char* p = "Ctl "; *p; ++p) out[n++] = *p;
  }
  if (descriptor & NAME_ALT) {
    for (const char* p = "Alt "; *p; ++p) out[n++] = *p;
  }
  if (descriptor & NAME_SHIFT) {
    for (const char* p = "Shift "; *p; ++p) out[n++] = *p;
  }
  size_t length = (descriptor >> NAME_LENGTH_SHIFT) & NAME_LENGTH_MASK;
  size_t pos = descriptor & NAME_POSITION_MASK;
  for (size_t i = 0; i < length; ++i) out[n++] = kNames[pos + i];
  out[n++] = '>';
  return n;
}

// Control characters 00h to 1Fh.
constexpr uint16_t kControlNames[CONTROL_NAME_COUNT] = {
    kWhat,
    name("A", NAME_CTL),
    name("B", NAME_CTL),
    name("C", NAME_CTL),
    name("D", NAME_CTL),
    name("E", NAME_CTL),
    name("F", NAME_CTL),
    name("G", NAME_CTL),
    name("BkSpc"),
    name("Tab"),
    name("J", NAME_CTL),
    name("K", NAME_CTL),
    name("L", NAME_CTL),
    name("CR"),
    name("N", NAME_CTL),
    name("O", NAME_CTL),
    name("P", NAME_CTL),
    name("Q", NAME_CTL),
    name("R", NAME_CTL),
    name("S", NAME_CTL),
    name("T", NAME_CTL),
    name("U", NAME_CTL),
    name("V", NAME_CTL),
    name("W", NAME_CTL),
    name("X", NAME_CTL),
    name("Y", NAME_CTL),
    name("Z", NAME_CTL),
    name("Esc"),
    name("\\", NAME_CTL),
    name("]", NAME_CTL),
    name("^", NAME_CTL),
    name("_", NAME_CTL),
};

}  // namespace

size_t key_display_text(uint16_t key, size_t limit, char* out) {
  uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  uint8_t sc = static_cast<uint8_t>(key >> 8);
  char text[24];
  size_t n = 0;
  if ((sc >= 0xC0 && sc <= 0xD5) || sc > 0xD9) {
    // A conditional's condition word: condition digit and action letters.
    text[n++] = '<';
    text[n++] = static_cast<char>(0x30 + (sc & 0x3F));
    text[n++] = action_letter(ch >> 4);
    text[n++] = action_letter(ch & 0x0F);
    text[n++] = '>';
  } else if (sc == 0x4A || sc == 0x4E || ch == 0) {
    n = expand(kScanNames[scan_index(sc)], text);
  } else if (ch >= 0x20) {
    text[n++] = static_cast<char>(ch);
  } else {
    n = expand(kControlNames[ch], text);
  }
  if (limit == 0) return 0;
  if (n > limit - 1) n = limit - 1;
  for (size_t i = 0; i < n; ++i) out[i] = text[i];
  out[n] = 0;
  return n;
}

size_t key_width(uint16_t key) {
  char text[KEY_TEXT_SIZE + 12];
  return key_display_text(key, sizeof text, text);
}

}  // namespace plaven
