// The key name tables as data. See key_tables.h for why the order matters.
#include "vornec/key_tables.h"

#include "vornec/macro_file.h"

namespace vornec {

const SpecialKey kSpecialKeys[kSpecialKeyCount] = {
    {"ALT", SpecialKind::kAltPrefix, 0},
    {"CTL", SpecialKind::kCtrlPrefix, 0},
    {"CTRL", SpecialKind::kCtrlPrefix, 0},
    {"SHIFT", SpecialKind::kShiftPrefix, 0},
    {"RESTART", SpecialKind::kRestart, 0},
    {"INPUT", SpecialKind::kCode, 0x2F16},    // Ctrl V
    {"FAST", SpecialKind::kCode, 0x2D18},     // Ctrl X
    {"LITERAL", SpecialKind::kCode, 0x2B1C},  // Ctrl backslash
    {"LOOP", SpecialKind::kLoop, kMarkLoop},
    {"ENDLOOP", SpecialKind::kEndLoop, kMarkEndLoop},
    // From here on every entry is a key with a code of its own.
    {"F10", SpecialKind::kCode, 0x4400},
    {"F1", SpecialKind::kCode, 0x3B00},
    {"F2", SpecialKind::kCode, 0x3C00},
    {"F3", SpecialKind::kCode, 0x3D00},
    {"F4", SpecialKind::kCode, 0x3E00},
    {"F5", SpecialKind::kCode, 0x3F00},
    {"F6", SpecialKind::kCode, 0x4000},
    {"F7", SpecialKind::kCode, 0x4100},
    {"F8", SpecialKind::kCode, 0x4200},
    {"F9", SpecialKind::kCode, 0x4300},
    {"HOME", SpecialKind::kCode, 0x4700},
    {"END", SpecialKind::kCode, 0x4F00},
    {"PGUP", SpecialKind::kCode, 0x4900},
    {"PGDN", SpecialKind::kCode, 0x5100},
    {"UP", SpecialKind::kCode, 0x4800},
    {"DN", SpecialKind::kCode, 0x5000},
    {"DOWN", SpecialKind::kCode, 0x5000},
    {"LF", SpecialKind::kCode, 0x4B00},
    {"LEFT", SpecialKind::kCode, 0x4B00},
    {"RT", SpecialKind::kCode, 0x4D00},
    {"RIGHT", SpecialKind::kCode, 0x4D00},
    {"INS", SpecialKind::kCode, 0x5200},
    {"DEL", SpecialKind::kCode, 0x5300},
    {"GREY+", SpecialKind::kCode, 0x4E2B},
    {"GRAY+", SpecialKind::kCode, 0x4E2B},
    {"GREY-", SpecialKind::kCode, 0x4A2D},
    {"GRAY-", SpecialKind::kCode, 0x4A2D},
    {"GREY*", SpecialKind::kCode, 0x372A},
    {"GRAY*", SpecialKind::kCode, 0x372A},
    {"PAD1", SpecialKind::kCode, 0x4F31},
    {"PAD2", SpecialKind::kCode, 0x5032},
    {"PAD3", SpecialKind::kCode, 0x5133},
    {"PAD4", SpecialKind::kCode, 0x4B34},
    {"PAD5", SpecialKind::kCode, 0x4C35},
    {"PAD6", SpecialKind::kCode, 0x4D36},
    {"PAD7", SpecialKind::kCode, 0x4737},
    {"PAD8", SpecialKind::kCode, 0x4838},
    {"PAD9", SpecialKind::kCode, 0x4939},
    {"PAD0", SpecialKind::kCode, 0x5230},
    {"PAD.", SpecialKind::kCode, 0x532E},
    {"CR", SpecialKind::kCode, 0x1C0D},
    {"ENTER", SpecialKind::kCode, 0x1C0D},
    {"SPC", SpecialKind::kCode, 0x3920},
    {"SPACE", SpecialKind::kCode, 0x3920},
    {"BKSPC", SpecialKind::kCode, 0x0E08},
    {"ESC", SpecialKind::kCode, 0x011B},
    {"TAB", SpecialKind::kCode, 0x0F09},
    {"BACKTAB", SpecialKind::kCode, 0x0F00},
    {"OTHER", SpecialKind::kCode, kKeyOther},
};

const char kAltKeyChars[kAltKeyCount + 1] = "QWERTYUIOPASDFGHJKLZXCVBNM1234567890-=";

// clang-format off
const KeyCode kAltKeyCodes[kAltKeyCount] = {
    // Q       W       E       R       T       Y       U       I       O       P
    0x1000, 0x1100, 0x1200, 0x1300, 0x1400, 0x1500, 0x1600, 0x1700, 0x1800, 0x1900,
    // A       S       D       F       G       H       J       K       L
    0x1E00, 0x1F00, 0x2000, 0x2100, 0x2200, 0x2300, 0x2400, 0x2500, 0x2600,
    // Z       X       C       V       B       N       M
    0x2C00, 0x2D00, 0x2E00, 0x2F00, 0x3000, 0x3100, 0x3200,
    // 1       2       3       4       5       6       7       8       9       0: the top row's own codes
    0x7800, 0x7900, 0x7A00, 0x7B00, 0x7C00, 0x7D00, 0x7E00, 0x7F00, 0x8000, 0x8100,
    // -       =
    0x8200, 0x8300,
};
// clang-format on

const KeyName kAltFunctionKeys[kAltFunctionKeyCount] = {
    {"F10", 0x7100}, {"F1", 0x6800}, {"F2", 0x6900}, {"F3", 0x6A00}, {"F4", 0x6B00},
    {"F5", 0x6C00},  {"F6", 0x6D00}, {"F7", 0x6E00}, {"F8", 0x6F00}, {"F9", 0x7000},
};

const KeyName kShiftKeys[kShiftKeyCount] = {
    {"F10", 0x5D00}, {"F1", 0x5400}, {"F2", 0x5500},  {"F3", 0x5600},
    {"F4", 0x5700},  {"F5", 0x5800}, {"F6", 0x5900},  {"F7", 0x5A00},
    {"F8", 0x5B00},  {"F9", 0x5C00}, {"TAB", 0x0F00},
};

const KeyName kCtrlKeys[kCtrlKeyCount] = {
    {"F10", 0x6700},   {"F1", 0x5E00},  {"F2", 0x5F00},    {"F3", 0x6000},    {"F4", 0x6100},
    {"F5", 0x6200},    {"F6", 0x6300},  {"F7", 0x6400},    {"F8", 0x6500},    {"F9", 0x6600},
    {"HOME", 0x7700},  {"END", 0x7500}, {"PGUP", 0x8400},  {"PGDN", 0x7600},  {"LF", 0x7300},
    {"LEFT", 0x7300},  {"RT", 0x7400},  {"RIGHT", 0x7400}, {"ENTER", 0x1C0A}, {"BKSPC", 0x0E7F},
    {"PRTSC", 0x7200},
};

// Indexed by the character. Rows of 16 characters.
// clang-format off
const uint8_t kPlainScanCodes[128] = {
    // 0x00 - 0x1F: control characters, typed by no key of their own
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    // space !  "     #     $     %     &     '     (     )     *     +     ,     -     .     /
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    // 0    1     2     3     4     5     6     7     8     9     :     ;     <     =     >     ?
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    // @    A     B     C     D     E     F     G     H     I     J     K     L     M     N     O
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    // P    Q     R     S     T     U     V     W     X     Y     Z     [     \     ]     ^     _
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    // `    a     b     c     d     e     f     g     h     i     j     k     l     m     n     o
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    // p    q     r     s     t     u     v     w     x     y     z     {     |     }     ~     DEL
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};
// clang-format on

}  // namespace vornec
