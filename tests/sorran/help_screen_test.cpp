// The lister's pieces: finding the help file, the code tree's shape,
// expanding, the skip rule and the plain text of a screen.
#include "sorran/help_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorran/help_code_tree.h"
#include "sorran/help_encoder.h"

namespace sorran {
namespace {

std::vector<uint8_t> env(const std::vector<const char*>& vars) {
  std::vector<uint8_t> block;
  for (const char* v : vars) {
    block.insert(block.end(), v, v + std::string(v).size());
    block.push_back(0);
  }
  block.push_back(0);
  return block;
}

TEST(FindHelpFile, VariablesAndValues) {
  struct Case {
    std::vector<const char*> vars;
    const char* path;
  } cases[] = {
      {{}, "TOLVA.HLP"},
      {{"TVHELP=c:\\help\\ "}, "C:\\HELP\\TOLVA.HLP"},
      {{"TOLVA=d:"}, "D:\\TOLVA.HLP"},
      {{"TOLVA=d:\\tolva", "TVHELP=c:\\help"}, "C:\\HELP\\TOLVA.HLP"},
      {{"TVHELPX=c:\\help"}, "TOLVA.HLP"},
      {{"XTVHELP=c:\\help", "TVHELP"}, "TOLVA.HLP"},
      {{"TVHELP="}, "\\TOLVA.HLP"},
      {{"TVHELP=  \t"}, "\\TOLVA.HLP"},
      {{"TVHELP=  c:\\Mixed\\Case\\"}, "C:\\MIXED\\CASE\\TOLVA.HLP"},
      {{"TVHELP=c:\\a b\\c"}, "C:\\A\\TOLVA.HLP"},
      {{"TVHELP=c:\\a\x01z"}, "C:\\A\\TOLVA.HLP"},
      {{"TVHELP=\\\\"}, "\\\\TOLVA.HLP"},
      {{"tvhelp=c:\\x"}, "TOLVA.HLP"},
      {{"TVHELP=c:\\x\xe9"}, "C:\\X\xe9\\TOLVA.HLP"},
  };
  for (const Case& c : cases) {
    char path[kPathBytes];
    ASSERT_TRUE(find_help_file(env(c.vars), path, sizeof path)) << c.path;
    EXPECT_STREQ(path, c.path);
  }
}

TEST(FindHelpFile, PathThatDoesNotFitIsRefused) {
  const std::string value = "TVHELP=" + std::string(200, 'x');
  char path[kPathBytes];
  EXPECT_FALSE(find_help_file(env({value.c_str()}), path, sizeof path));
  const std::string fits = "TVHELP=" + std::string(kPathBytes - 11, 'x');
  EXPECT_TRUE(find_help_file(env({fits.c_str()}), path, sizeof path));
  EXPECT_EQ(std::string(path).size(), kPathBytes - 1u);
}

TEST(HelpCodeTree, HasTheFixedShape) {
  const HelpCodeTree& tree = help_code_tree();
  ByteCode codes[256];
  TreeShape shape;
  make_code_table(tree, codes, &shape);
  EXPECT_TRUE(shape.sound);  // every inner node reached once, leaves distinct
  EXPECT_EQ(shape.inner_nodes, 137);
  EXPECT_EQ(shape.leaves, 138);
  EXPECT_EQ(shape.min_bits, 2);
  EXPECT_EQ(shape.max_bits, 18);
  int distinct = 0;
  for (const ByteCode& c : codes) distinct += c.length != 0;
  EXPECT_EQ(distinct, 138);
  // The first three nodes.
  EXPECT_EQ(tree.zero_child[0], 2);
  EXPECT_EQ(tree.one_child[0], 1);
  EXPECT_EQ(tree.child_kinds[0], 3);
  EXPECT_EQ(tree.zero_child[1], 4);
  EXPECT_EQ(tree.one_child[1], 3);
  EXPECT_EQ(tree.child_kinds[1], 3);
  EXPECT_EQ(tree.zero_child[2], 32);
  EXPECT_EQ(tree.one_child[2], 5);
  EXPECT_EQ(tree.child_kinds[2], 2);
  for (int i = 0; i < kTreeNodes; ++i) EXPECT_EQ(tree.child_kinds[i] & ~3, 0) << i;
  // Everything a help screen is made of has a code.
  for (int c = 0x20; c < 0x7F; ++c) EXPECT_NE(codes[c].length, 0) << c;
  for (int c = 0xB3; c <= 0xDA; ++c) EXPECT_NE(codes[c].length, 0) << c;
  EXPECT_NE(codes['\r'].length, 0);
  EXPECT_EQ(codes['\n'].length, 0);
}

// Packs a string of '0' and '1' (a multiple of 8 long) into bytes, most
// significant bit first.
std::vector<uint8_t> pack(const std::string& bits) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 8 <= bits.size(); i += 8) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
  }
  return bytes;
}

std::string code_of(const ByteCode* codes, int c) {
  std::string s;
  for (int i = codes[c].length - 1; i >= 0; --i) s += ((codes[c].bits >> i) & 1) ? '1' : '0';
  return s;
}

std::string decode(const std::vector<uint8_t>& in) {
  uint8_t out[kScreenBytes];
  uint16_t n = 0;
  EXPECT_EQ(decode_screen(in.data(), static_cast<uint16_t>(in.size()), out, sizeof out, &n),
            ScreenStatus::kOk);
  return std::string(reinterpret_cast<char*>(out), n);
}

TEST(DecodeScreen, BlankIsTwoZeroBits) {
  EXPECT_EQ(decode({0x00}), "    ");
  EXPECT_EQ(decode({0x00, 0x00}), std::string(8, ' '));
  EXPECT_EQ(decode({}), "");
}

TEST(DecodeScreen, CodesRunAcrossBytesAndLeftoverBitsAreDropped) {
  ByteCode codes[256];
  TreeShape shape;
  make_code_table(help_code_tree(), codes, &shape);
  // The rarest characters have 18-bit codes, which span three bytes.
  int rare = 0;
  for (int c = 0; c < 256; ++c) {
    if (codes[c].length == 18) rare = c;
  }
  ASSERT_NE(rare, 0);
  const std::string rare_code = code_of(codes, rare);
  const char* texts[] = {"e", "e\xb3", "Tolva\r", "  \xc4", "ab\\1c"};
  for (const char* t : texts) {
    const std::string text = std::string(t) + static_cast<char>(rare) + t;
    std::string bits;
    for (unsigned char c : text) bits += code_of(codes, c);
    // Leftover bits: an unfinished code (the start of the rare one), to the
    // byte's end and on into one more byte.
    const size_t to_end = (8 - bits.size() % 8) % 8;
    EXPECT_EQ(decode(pack(bits + rare_code.substr(0, to_end))), text) << t;
    EXPECT_EQ(decode(pack(bits + rare_code.substr(0, to_end + 8))), text) << t;
    // The encoder gives the same bytes.
    uint8_t out[64];
    uint16_t n = 0;
    uint16_t bad = 0;
    ASSERT_EQ(encode_screen(codes, reinterpret_cast<const uint8_t*>(text.data()),
                            static_cast<uint16_t>(text.size()), out, sizeof out, &n, &bad),
              EncodeStatus::kOk);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), pack(bits + rare_code.substr(0, to_end))) << t;
  }
  // A byte value without a code is refused by the encoder.
  const uint8_t lf[] = {'a', '\n'};
  uint8_t out[8];
  uint16_t n = 0;
  uint16_t bad = 0;
  EXPECT_EQ(encode_screen(codes, lf, 2, out, sizeof out, &n, &bad), EncodeStatus::kNotInTree);
  EXPECT_EQ(bad, 1);
}

TEST(DecodeScreen, StopsAtTheBufferEnd) {
  const std::vector<uint8_t> in(501, 0x00);  // 2004 blanks
  uint8_t out[kScreenBytes];
  uint16_t n = 0;
  EXPECT_EQ(decode_screen(in.data(), 500, out, sizeof out, &n), ScreenStatus::kOk);
  EXPECT_EQ(n, 2000);
  EXPECT_EQ(decode_screen(in.data(), 501, out, sizeof out, &n), ScreenStatus::kTooLong);
}

TEST(SkipRule, FourthAndThirdLastBytes) {
  struct Case {
    std::string text;
    bool skipped;
  } cases[] = {
      {"abc\r\rxy", true}, {"\r\rxy", true},     {"\r\r\r\r", true}, {"abc\r\r", false},
      {"abc\r\rx", false}, {"abc\rx\rx", false}, {"\r\rx", false},   {"", false},
      {"\r", false},       {"abc\r\r\r", false}, {"ab\rcxy", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_skipped_screen(reinterpret_cast<const uint8_t*>(c.text.data()),
                                static_cast<uint16_t>(c.text.size())),
              c.skipped)
        << c.text;
  }
}

std::string clean(const std::string& in, uint16_t capacity = kScreenBytes) {
  uint8_t out[kScreenBytes];
  uint16_t n = 0;
  if (clean_screen_text(reinterpret_cast<const uint8_t*>(in.data()),
                        static_cast<uint16_t>(in.size()), out, capacity, &n) != ScreenStatus::kOk) {
    return "<too long>";
  }
  return std::string(reinterpret_cast<char*>(out), n);
}

TEST(CleanScreenText, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\\1b\\\\c\r", "ab\\c\r\n"},
      {"\xb3", "."},
      {"ab\\", "ab"},
      {"\\", ""},
      {"\\\\\\", "\\"},
      {"\\\r", ""},
      {std::string("x\0y\x1f\x7f\x80\xff", 7), std::string("x.y.\x7f..")},
      {"\n\t", ".."},
      {"\r\r", "\r\n\r\n"},
      {" ~", " ~"},
  };
  for (const Case& c : cases) EXPECT_EQ(clean(c.in), c.out) << c.in;
}

TEST(CleanScreenText, OutputBufferIsNeverOverrun) {
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "\r\n";
  EXPECT_EQ(clean(std::string(1000, '\r')), lines);
  EXPECT_EQ(clean(std::string(1001, '\r')), "<too long>");
  EXPECT_EQ(clean("abc", 2), "<too long>");
  EXPECT_EQ(clean("a\r", 2), "<too long>");
}

}  // namespace
}  // namespace sorran
