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
      return static_cast<uint16_t>(prefixes | (length << kNameLengthShift) | pos);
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
    {0x10, name("Q", kNameAlt)},
    {0x11, name("W", kNameAlt)},
    {0x12, name("E", kNameAlt)},
    {0x13, name("R", kNameAlt)},
    {0x14, name("T", kNameAlt)},
    {0x15, name("Y", kNameAlt)},
    {0x16, name("U", kNameAlt)},
    {0x17, name("I", kNameAlt)},
    {0x18, name("O", kNameAlt)},
    {0x19, name("P", kNameAlt)},
    {0x1E, name("A", kNameAlt)},
    {0x1F, name("S", kNameAlt)},
    {0x20, name("D", kNameAlt)},
    {0x21, name("F", kNameAlt)},
    {0x22, name("G", kNameAlt)},
    {0x23, name("H", kNameAlt)},
    {0x24, name("J", kNameAlt)},
    {0x25, name("K", kNameAlt)},
    {0x26, name("L", kNameAlt)},
    {0x2C, name("Z", kNameAlt)},
    {0x2D, name("X", kNameAlt)},
    {0x2E, name("C", kNameAlt)},
    {0x2F, name("V", kNameAlt)},
    {0x30, name("B", kNameAlt)},
    {0x31, name("N", kNameAlt)},
    {0x32, name("M", kNameAlt)},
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
    {0x54, name("F1", kNameShift)},
    {0x55, name("F2", kNameShift)},
    {0x56, name("F3", kNameShift)},
    {0x57, name("F4", kNameShift)},
    {0x58, name("F5", kNameShift)},
    {0x59, name("F6", kNameShift)},
    {0x5A, name("F7", kNameShift)},
    {0x5B, name("F8", kNameShift)},
    {0x5C, name("F9", kNameShift)},
    {0x5D, name("F10", kNameShift)},
    {0x5E, name("F1", kNameCtl)},
    {0x5F, name("F2", kNameCtl)},
    {0x60, name("F3", kNameCtl)},
    {0x61, name("F4", kNameCtl)},
    {0x62, name("F5", kNameCtl)},
    {0x63, name("F6", kNameCtl)},
    {0x64, name("F7", kNameCtl)},
    {0x65, name("F8", kNameCtl)},
    {0x66, name("F9", kNameCtl)},
    {0x67, name("F10", kNameCtl)},
    {0x68, name("F1", kNameAlt)},
    {0x69, name("F2", kNameAlt)},
    {0x6A, name("F3", kNameAlt)},
    {0x6B, name("F4", kNameAlt)},
    {0x6C, name("F5", kNameAlt)},
    {0x6D, name("F6", kNameAlt)},
    {0x6E, name("F7", kNameAlt)},
    {0x6F, name("F8", kNameAlt)},
    {0x70, name("F9", kNameAlt)},
    {0x71, name("F10", kNameAlt)},
    {0x72, name("PrtSc", kNameCtl)},
    {0x73, name("\x1B", kNameCtl)},
    {0x74, name("\x1A", kNameCtl)},
    {0x75, name("End", kNameCtl)},
    {0x76, name("PgDn", kNameCtl)},
    {0x77, name("Home", kNameCtl)},
    {0x78, name("1", kNameAlt)},
    {0x79, name("2", kNameAlt)},
    {0x7A, name("3", kNameAlt)},
    {0x7B, name("4", kNameAlt)},
    {0x7C, name("5", kNameAlt)},
    {0x7D, name("6", kNameAlt)},
    {0x7E, name("7", kNameAlt)},
    {0x7F, name("8", kNameAlt)},
    {0x80, name("9", kNameAlt)},
    {0x81, name("0", kNameAlt)},
    {0x82, name("-", kNameAlt)},
    {0x83, name("=", kNameAlt)},
    {0x84, name("PgUp", kNameCtl)},
    // The markers of the macro file, stored after scan code 84h.
    {0x85, name("Test")},
    {0x86, name("Loop")},
    {0x87, name("EndLoop")},
    {0x88, name("Other")},
};

constexpr std::array<uint16_t, kScanNameCount> build_scan_names() {
  std::array<uint16_t, kScanNameCount> table{};
  for (uint16_t& d : table) d = kWhat;
  for (const ScanName& n : kScanNameList) table[n.scan] = n.descriptor;
  return table;
}
constexpr std::array<uint16_t, kScanNameCount> kScanNames = build_scan_names();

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
  if (descriptor & kNameCtl) {
    for (const char* p = "Ctl "; *p; ++p) out[n++] = *p;
  }
  if (descriptor & kNameAlt) {
    for (const char* p = "Alt "; *p; ++p) out[n++] = *p;
  }
  if (descriptor & kNameShift) {
    for (const char* p = "Shift "; *p; ++p) out[n++] = *p;
  }
  size_t length = (descriptor >> kNameLengthShift) & kNameLengthMask;
  size_t pos = descriptor & kNamePositionMask;
  for (size_t i = 0; i < length; ++i) out[n++] = kNames[pos + i];
  out[n++] = '>';
  return n;
}

// Control characters 00h to 1Fh.
constexpr uint16_t kControlNames[kControlNameCount] = {
    kWhat,
    name("A", kNameCtl),
    name("B", kNameCtl),
    name("C", kNameCtl),
    name("D", kNameCtl),
    name("E", kNameCtl),
    name("F", kNameCtl),
    name("G", kNameCtl),
    name("BkSpc"),
    name("Tab"),
    name("J", kNameCtl),
    name("K", kNameCtl),
    name("L", kNameCtl),
    name("CR"),
    name("N", kNameCtl),
    name("O", kNameCtl),
    name("P", kNameCtl),
    name("Q", kNameCtl),
    name("R", kNameCtl),
    name("S", kNameCtl),
    name("T", kNameCtl),
    name("U", kNameCtl),
    name("V", kNameCtl),
    name("W", kNameCtl),
    name("X", kNameCtl),
    name("Y", kNameCtl),
    name("Z", kNameCtl),
    name("Esc"),
    name("\\", kNameCtl),
    name("]", kNameCtl),
    name("^", kNameCtl),
    name("_", kNameCtl),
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
  char text[kKeyTextSize + 12];
  return key_display_text(key, sizeof text, text);
}

}  // namespace plaven
