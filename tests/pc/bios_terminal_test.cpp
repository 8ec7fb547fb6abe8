// The terminal front end's pure parts: code page 437 to UTF-8 and back, the
// attribute colours, the renderer's changed-cells output, the input decoder
// table, and the colour detection.
#include "pc/bios_terminal.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/bios_cp437.h"
#include "pc/bios_keymap.h"

namespace {

using namespace pc::bios;

std::string utf8_of(uint8_t code) {
  char buf[4];
  size_t n = cp437_to_utf8(code, buf);
  return std::string(buf, n);
}

TEST(Cp437, EveryCharacterHasItsOwnGlyph) {
  std::set<char32_t> seen;
  for (int i = 1; i < 256; ++i) {
    if (i == 0x20 || i == 0xFF) continue;
    EXPECT_TRUE(seen.insert(kCp437[i]).second) << i;
    EXPECT_EQ(cp437_from_unicode(kCp437[i]), i) << i;
  }
  EXPECT_EQ(utf8_of(0x00), " ");
  EXPECT_EQ(utf8_of('A'), "A");
  EXPECT_EQ(utf8_of(0xC9), "╔");
  EXPECT_EQ(utf8_of(0xCD), "═");
  EXPECT_EQ(utf8_of(0xB3), "│");
  EXPECT_EQ(utf8_of(0xC4), "─");
  EXPECT_EQ(utf8_of(0x18), "↑");
  EXPECT_EQ(utf8_of(0x1B), "←");
  EXPECT_EQ(utf8_of(0x7F), "⌂");
  EXPECT_EQ(utf8_of(0xE1), "ß");
  EXPECT_EQ(utf8_of(0xFF), "\u00A0");
  EXPECT_EQ(cp437_from_unicode(U'€'), -1);
}

TEST(Cp437, CompileTimeConversionOfSourceText) {
  constexpr Cp437Text t{u8"╔═a\\1é€"};
  ASSERT_EQ(t.size, 7u);
  EXPECT_EQ(t.bytes[0], 0xC9);
  EXPECT_EQ(t.bytes[1], 0xCD);
  EXPECT_EQ(t.bytes[2], 'a');
  EXPECT_EQ(t.bytes[3], '\\');
  EXPECT_EQ(t.bytes[4], '1');
  EXPECT_EQ(t.bytes[5], 0x82);
  EXPECT_EQ(t.bytes[6], '?');
}

std::string sgr(uint8_t attribute, bool mono) {
  static OutputBuffer out;
  out.clear();
  attribute_sgr(attribute, mono, &out);
  return std::string(out.data(), out.size());
}

TEST(Renderer, AttributeColours) {
  EXPECT_EQ(sgr(0x1F, false), "\x1b[0;97;44m");  // bright white on blue
  EXPECT_EQ(sgr(0x70, false), "\x1b[0;30;47m");  // black on grey
  EXPECT_EQ(sgr(0x30, false), "\x1b[0;30;46m");  // black on cyan
  EXPECT_EQ(sgr(0x07, false), "\x1b[0;37;40m");
  EXPECT_EQ(sgr(0x4E, false), "\x1b[0;93;41m");  // yellow on red
  EXPECT_EQ(sgr(0x07, true), "\x1b[0m");
  EXPECT_EQ(sgr(0x70, true), "\x1b[0;7m");
  EXPECT_EQ(sgr(0x0F, true), "\x1b[0;1m");
  EXPECT_EQ(sgr(0x01, true), "\x1b[0;4m");
}

TEST(Renderer, SendsOnlyChangedCellsAndTheCursor) {
  static uint8_t screen[kScreenBytes];
  for (int i = 0; i < kScreenBytes; i += 2) {
    screen[i] = ' ';
    screen[i + 1] = 0x07;
  }
  static ScreenRenderer r;
  static OutputBuffer out;
  r.render(screen, 0, 0, false, &out);
  std::string first(out.data(), out.size());
  EXPECT_NE(first.find("\x1b[1;1H"), std::string::npos);
  // Nothing changed: nothing sent.
  out.clear();
  r.render(screen, 0, 0, false, &out);
  EXPECT_EQ(out.size(), 0u);
  // Two cells and the cursor.
  screen[(3 * 80 + 5) * 2] = 0xC9;
  screen[(3 * 80 + 6) * 2] = 'x';
  screen[(3 * 80 + 6) * 2 + 1] = 0x1F;
  out.clear();
  r.render(screen, 11, 2, false, &out);
  EXPECT_EQ(std::string(out.data(), out.size()),
            "\x1b[?25l\x1b[4;6H\x1b[0;37;40m╔\x1b[0;97;44mx\x1b[12;3H\x1b[?25h");
  // Only the cursor.
  out.clear();
  r.render(screen, 11, 3, false, &out);
  EXPECT_EQ(std::string(out.data(), out.size()), "\x1b[12;4H");
}

TEST(Renderer, MonochromeBlackOnBlackShowsBlank) {
  static uint8_t screen[kScreenBytes] = {};
  screen[0] = 'X';
  screen[1] = 0x00;
  static ScreenRenderer r;
  static OutputBuffer out;
  r.render(screen, 0, 0, true, &out);
  std::string s(out.data(), out.size());
  EXPECT_EQ(s.find('X'), std::string::npos);
}

// The decoder.

std::vector<DecodedKey> decode(const std::string& bytes, bool then_wait = true) {
  KeyDecoder d;
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::vector<DecodedKey> keys;
  DecodedKey k;
  while (d.next(&k)) keys.push_back(k);
  if (then_wait && d.pending()) {
    d.timeout();
    while (d.next(&k)) keys.push_back(k);
  }
  return keys;
}

std::vector<uint16_t> codes(const std::string& bytes, bool then_wait = true) {
  std::vector<uint16_t> out;
  for (const DecodedKey& k : decode(bytes, then_wait)) out.push_back(k.code);
  return out;
}

struct Case {
  const char* bytes;
  uint16_t code;
};

TEST(Decoder, SingleKeys) {
  const Case cases[] = {
      {"a", 0x1E61},
      {"A", 0x1E41},
      {" ", 0x3920},
      {"+", 0x0D2B},
      {"1", 0x0231},
      {"!", 0x0221},
      {"\\", 0x2B5C},
      {"~", 0x297E},
      {"\r", 0x1C0D},
      {"\t", 0x0F09},
      {"\x7f", 0x0E08},
      {"\x08", 0x0E08},
      {"\x01", 0x1E01},
      {"\x1a", 0x2C1A},
      {"\x1c", 0x2B1C},
      {"\x1b[Z", 0x0F00},
      {"\x1b", 0x011B},
      {"\x1b[A", 0x4800},
      {"\x1bOA", 0x4800},
      {"\x1b[B", 0x5000},
      {"\x1b[C", 0x4D00},
      {"\x1b[D", 0x4B00},
      {"\x1b[H", 0x4700},
      {"\x1b[F", 0x4F00},
      {"\x1b[1~", 0x4700},
      {"\x1b[4~", 0x4F00},
      {"\x1b[2~", 0x5200},
      {"\x1b[3~", 0x5300},
      {"\x1b[5~", 0x4900},
      {"\x1b[6~", 0x5100},
      {"\x1b[1;5D", 0x7300},
      {"\x1b[1;5C", 0x7400},
      {"\x1b[1;5H", 0x7700},
      {"\x1b[1;5F", 0x7500},
      {"\x1b[5;5~", 0x8400},
      {"\x1b[6;5~", 0x7600},
      {"\x1b[2;5~", 0x9200},
      {"\x1b[3;5~", 0x9300},
      {"\x1bOP", 0x3B00},
      {"\x1bOS", 0x3E00},
      {"\x1b[11~", 0x3B00},
      {"\x1b[[A", 0x3B00},
      {"\x1b[[E", 0x3F00},
      {"\x1b[15~", 0x3F00},
      {"\x1b[17~", 0x4000},
      {"\x1b[18~", 0x4100},
      {"\x1b[19~", 0x4200},
      {"\x1b[20~", 0x4300},
      {"\x1b[21~", 0x4400},
      {"\x1b[1;2P", 0x5400},
      {"\x1b[21;2~", 0x5D00},
      {"\x1b[1;5P", 0x5E00},
      {"\x1b[21;5~", 0x6700},
      {"\x1b[1;3P", 0x6800},
      {"\x1b[18;3~", 0x6E00},
      {"\x1b[21;3~", 0x7100},
      {"\x1b[25~", 0x5400},
      {"\x1bOk", 0x4E2B},
      {"\x1bOm", 0x4A2D},
      {"\x1bOj", 0x372A},
      {"\x1bOx", 0x4838},
      {"\x1bOp", 0x5230},
      {"\x1bOM", 0x1C0D},
      {"\x1b"
       "a",
       0x1E00},
      {"\x1bZ", 0x2C00},
      {"\x1b"
       "1",
       0x7800},
      {"\x1b"
       "0",
       0x8100},
      {"\x1b-", 0x8200},
      {"\x1b=", 0x8300},
      {"\xe1", 0x1E00},
      {"\xc1", 0x1E00},
      {"\xb1", 0x7800},
      {"é", 0x0082},
      {"ß", 0x00E1},
      {"░", 0x00B0},
      {"☺", 0x0001},
      {"\x1bO", 0x1800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    std::vector<uint16_t> got = codes(c.bytes);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.code) << std::hex << got[0];
  }
}

TEST(Decoder, ShiftStateComesWithTheKey) {
  std::vector<DecodedKey> k = decode(
      "\x1b[1;2P\x1b[1;5A\x1b"
      "a\x01x");
  ASSERT_EQ(k.size(), 5u);
  EXPECT_EQ(k[0].shift, kShiftLeft);
  EXPECT_EQ(k[1].shift, kShiftCtrl);
  EXPECT_EQ(k[2].shift, kShiftAlt);
  EXPECT_EQ(k[3].shift, kShiftCtrl);
  EXPECT_EQ(k[4].shift, 0);
}

TEST(Decoder, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder d;
  DecodedKey k;
  d.feed(reinterpret_cast<const uint8_t*>("\x1b"), 1);
  EXPECT_FALSE(d.next(&k));
  EXPECT_TRUE(d.pending());
  // The rest of the sequence arrives in time: one key.
  d.feed(reinterpret_cast<const uint8_t*>("[2"), 2);
  EXPECT_FALSE(d.next(&k));
  d.feed(reinterpret_cast<const uint8_t*>("~"), 1);
  ASSERT_TRUE(d.next(&k));
  EXPECT_EQ(k.code, 0x5200);
  EXPECT_FALSE(d.pending());
  // Nothing follows: Esc.
  d.feed(reinterpret_cast<const uint8_t*>("\x1b"), 1);
  EXPECT_FALSE(d.next(&k));
  d.timeout();
  ASSERT_TRUE(d.next(&k));
  EXPECT_EQ(k.code, 0x011B);
  EXPECT_FALSE(d.next(&k));
}

TEST(Decoder, UnknownSequencesAreDroppedWhole) {
  EXPECT_EQ(codes("\x1b[99~a"), (std::vector<uint16_t>{0x1E61}));
  EXPECT_EQ(codes("\x1b[?1;2cb"), (std::vector<uint16_t>{0x3062}));
  EXPECT_EQ(codes("\x1b[1;2;3Ax"), (std::vector<uint16_t>{0x2D78}));
  EXPECT_EQ(codes("\x1bOzq"), (std::vector<uint16_t>{0x1071}));
  EXPECT_EQ(codes("\x1b[200~"), (std::vector<uint16_t>{}));
  // Cut off by the wait: nothing of it becomes a key.
  EXPECT_EQ(codes("\x1b[1;5"), (std::vector<uint16_t>{}));
  // A control byte inside a sequence ends it; the byte is a key of its own.
  EXPECT_EQ(codes("\x1b[1\r"), (std::vector<uint16_t>{0x1C0D}));
  // A UTF-8 character without a code page 437 glyph.
  EXPECT_EQ(codes("€x"), (std::vector<uint16_t>{0x2D78}));
}

TEST(Decoder, IncompleteInputIsNeverHalfRead) {
  // Fed byte by byte, every sequence gives the same key as fed whole.
  const char* sequences[] = {"\x1b[21;5~", "\x1bOk", "\x1b[[B", "é", "░", "\x1b[A"};
  for (const char* seq : sequences) {
    KeyDecoder d;
    DecodedKey k;
    std::vector<uint16_t> got;
    for (const char* p = seq; *p; ++p) {
      d.feed(reinterpret_cast<const uint8_t*>(p), 1);
      while (d.next(&k)) got.push_back(k.code);
    }
    EXPECT_EQ(got, codes(seq)) << testing::PrintToString(std::string(seq));
  }
}

TEST(Decoder, SequencesBackToBack) {
  EXPECT_EQ(codes("\x1b[A\x1b[B\x1bOPab\x1b\x1b[C"),
            (std::vector<uint16_t>{0x4800, 0x5000, 0x3B00, 0x1E61, 0x3062, 0x011B, 0x4D00}));
}

TEST(Decoder, EveryAsciiByteIsAKeyOrEscape) {
  for (int b = 0; b < 0x80; ++b) {
    if (b == 0x1B) continue;
    EXPECT_NE(kByteKeys[b], 0) << b;
    EXPECT_EQ(kByteKeys[b] & 0xFF, b == 0x7F ? 0x08 : b) << b;
  }
}

TEST(Colour, NoColorAndMonochromeTerminals) {
  EXPECT_EQ(terminal_video_mode(nullptr, "xterm-256color"), 3);
  EXPECT_EQ(terminal_video_mode(nullptr, "tmux-256color"), 3);
  EXPECT_EQ(terminal_video_mode(nullptr, "linux"), 3);
  EXPECT_EQ(terminal_video_mode(nullptr, nullptr), 3);
  EXPECT_EQ(terminal_video_mode("1", "xterm"), 7);
  EXPECT_EQ(terminal_video_mode("", "xterm"), 3);
  EXPECT_EQ(terminal_video_mode(nullptr, "vt100"), 7);
  EXPECT_EQ(terminal_video_mode(nullptr, "xterm-mono"), 7);
  EXPECT_EQ(terminal_video_mode(nullptr, "linux-m"), 7);
  EXPECT_EQ(terminal_video_mode(nullptr, "screen-m"), 7);
}

}  // namespace
