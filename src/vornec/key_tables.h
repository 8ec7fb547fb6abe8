// Key codes and the tables of key names.
//
// A `KeyCode` is one keystroke in the form the PC BIOS keyboard service
// reports it: the low byte is the character code (0 for keys that type no
// character), the high byte the keyboard scan code (scan code set 1). Macro
// files store it low byte first.
//
// The tables below are shared by the compiler, which turns names into codes,
// and the decompiler, which turns codes back into names. Their ORDER is part
// of their meaning: names are matched as prefixes in table order (the first
// name the text begins with wins, so F10 must precede F1 and ENDLOOP must
// precede END), and where several names share a code the first one in table
// order is the one the decompiler shows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vornec {

using KeyCode = uint16_t;

inline constexpr uint8_t key_char(KeyCode k) {
  return static_cast<uint8_t>(k & 0xFF);
}
inline constexpr uint8_t key_scan(KeyCode k) {
  return static_cast<uint8_t>(k >> 8);
}
inline constexpr KeyCode make_key(uint8_t scan, uint8_t ch) {
  return static_cast<KeyCode>((scan << 8) | ch);
}

// A name and its code, for the Alt function-key, Shift and Ctrl tables.
struct KeyName {
  const char* name;  // upper case
  KeyCode code;
};

// What an entry of the special-key name table stands for.
enum class SpecialKind : uint8_t {
  kCode,         // the entry's code is the key
  kAltPrefix,    // ALT: an Alt combination follows
  kCtrlPrefix,   // CTL, CTRL: a Ctrl combination follows
  kShiftPrefix,  // SHIFT: a Shift combination follows
  kRestart,      // RESTART: the key of the macro being compiled
  kLoop,         // LOOP: code kMarkLoop, the loop depth rises
  kEndLoop,      // ENDLOOP: code kMarkEndLoop, the loop depth falls
};

struct SpecialKey {
  const char* name;  // upper case
  SpecialKind kind;
  KeyCode code;  // 0 for the prefixes and RESTART
};

// The special-key name table, the names written in angle brackets: 59
// entries. INPUT, FAST and LITERAL are kCode entries with the codes of
// Ctrl V, Ctrl X and Ctrl \.
inline constexpr size_t kSpecialKeyCount = 59;
extern const SpecialKey kSpecialKeys[kSpecialKeyCount];
// The entries from F10 to OTHER (the last 49) are plain keys; the decompiler
// names codes from this index on.
inline constexpr size_t kSpecialKeyFirstNamed = 10;

// The Alt letter and digit table: after ALT, one of these 38 characters
// (upper case, in this order) gives kAltKeyCodes at the same index.
inline constexpr size_t kAltKeyCount = 38;
extern const char kAltKeyChars[kAltKeyCount + 1];  // NUL-terminated
extern const KeyCode kAltKeyCodes[kAltKeyCount];

// The Alt function-key table (F10 first, then F1 to F9).
inline constexpr size_t kAltFunctionKeyCount = 10;
extern const KeyName kAltFunctionKeys[kAltFunctionKeyCount];

// The Shift table (F10, F1 to F9, TAB).
inline constexpr size_t kShiftKeyCount = 11;
extern const KeyName kShiftKeys[kShiftKeyCount];

// The Ctrl table (F10, F1 to F9, HOME ... PRTSC). The single-character Ctrl
// form (A to Z and [ \ ] ^ _) is a rule, not a table entry: the character's
// scan code (kPlainScanCodes) and the character minus 0x40.
inline constexpr size_t kCtrlKeyCount = 21;
extern const KeyName kCtrlKeys[kCtrlKeyCount];

// Scan code of the US-keyboard key that types each 7-bit character; 0 for
// characters no key types (control characters). Characters from 0x80 up
// have scan code 0 too. A plain character ch is the key
// make_key(kPlainScanCodes[ch], ch).
extern const uint8_t kPlainScanCodes[128];
inline uint8_t plain_scan_code(uint8_t ch) {
  return ch < 0x80 ? kPlainScanCodes[ch] : 0;
}

}  // namespace vornec
