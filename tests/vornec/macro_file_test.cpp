// The layout module's checks on their own, with buffers cut to the exact
// size, and the decompiler and the checks on hostile files: no read outside
// a buffer, and the same verdict from both.
#include "vornec/macro_file.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "vornec_test_support.h"

namespace {

using vornec::MacCheck;
using vornec_test::Bytes;
using vornec_test::words;

std::vector<uint8_t> bytes_of(const Bytes& b) {
  return std::vector<uint8_t>(b.begin(), b.end());
}

TEST(MacroFile, ConditionWordFields) {
  const uint16_t w =
      vornec::condition_word(vornec::kCondNextKey, vornec::kActRun, vornec::kActContinue);
  EXPECT_EQ(w, 0xC004);
  EXPECT_EQ(vornec::condition_of(0xC824), vornec::kCondThreeD);
  EXPECT_EQ(vornec::condition_of(0x0324), vornec::kCondZero);
  EXPECT_EQ(vornec::condition_of(0xF324), 0x33);
  EXPECT_EQ(vornec::then_action_of(0xC352), vornec::kActLoopExit);
  EXPECT_EQ(vornec::else_action_of(0xC352), vornec::kActEndMacro);
}

TEST(MacroFile, RecordOfTheWorkedExample) {
  const auto file = bytes_of(words({0x6D6D, 0x2C00, 8, 0x4703, 0x206F, 0x4700, 0, 0}));
  vornec::RecordInfo info;
  ASSERT_EQ(vornec::check_record(file.data(), file.size(), 2, &info), MacCheck::kOk);
  EXPECT_EQ(info.key, 0x2C00);
  EXPECT_EQ(info.length, 8);
  EXPECT_EQ(info.description_length, 3);
  EXPECT_EQ(info.description, 7u);
  EXPECT_EQ(info.body, 10u);
  EXPECT_EQ(info.terminator, 12u);
  EXPECT_EQ(info.next, 14u);
  EXPECT_EQ(vornec::record_size(info.length), info.next - info.offset);
  size_t records = 0;
  EXPECT_EQ(vornec::check_macro_file(file.data(), file.size(), &records), MacCheck::kOk);
  EXPECT_EQ(records, 1u);
}

TEST(MacroFile, ItemSizes) {
  struct {
    Bytes item;
    MacCheck result;
    size_t size;
  } cases[] = {
      {words({0x1E61}), MacCheck::kOk, 2},
      {words({0xD700}), MacCheck::kOk, 2},
      {words({0}), MacCheck::kEnd, 0},
      {words({0xD600, 0xC324, 0x1400, 0x2100}), MacCheck::kOk, 8},
      {words({0xD600, 0xC004, 0x1579, 0x1E00, 0x2100}), MacCheck::kOk, 10},
      {words({0xD600, 0xC444, 0x1E41, 0x0231, 0x1C0D, 0x1400, 0x2100}), MacCheck::kOk, 14},
      // Cut short: the item runs past the end of what there is.
      {words({0xD600, 0xC324, 0x1400}), MacCheck::kCorrupted, 0},
      {words({0xD600, 0xC444, 0x1E41}), MacCheck::kCorrupted, 0},
      {words({0xD600}), MacCheck::kCorrupted, 0},
      {Bytes("\x61"), MacCheck::kCorrupted, 0},
      // Codes out of range.
      {words({0xD600, 0xC924, 0x1400, 0x2100}), MacCheck::kCorrupted, 0},
      {words({0xD600, 0xC364, 0x1400, 0x2100}), MacCheck::kCorrupted, 0},
  };
  for (const auto& c : cases) {
    const auto data = bytes_of(c.item);
    size_t size = 0;
    EXPECT_EQ(vornec::body_item_size(data.data(), data.size(), 0, &size), c.result);
    if (c.result == MacCheck::kOk) {
      EXPECT_EQ(size, c.size);
    }
  }
}

// Random damage to a valid file, each result in a buffer of its exact size
// (so that a read past it is caught by the address sanitizer), then the same
// bytes through the decompiler.
TEST(MacroFile, HostileFilesStayInsideTheirBuffers) {
  const Bytes base = vornec_test::read_file(std::string(SUITE_SOURCE_DIR) + "/examples/keys.mac");
  ASSERT_GT(base.size(), 100u);
  std::mt19937 rng(12345);
  vornec_test::TempDir dir;
  for (int round = 0; round < 400; ++round) {
    Bytes b = base;
    const int kind = round % 4;
    if (kind == 0) {
      b.resize(rng() % b.size());
    } else if (kind == 1) {
      for (int i = 0; i < 3; ++i) b[rng() % b.size()] = static_cast<char>(rng());
    } else if (kind == 2) {
      b[2 + rng() % (b.size() - 2)] = static_cast<char>(0xD6);
    } else {
      b = words({0x6D6D});
      const size_t n = rng() % 5000;
      for (size_t i = 0; i < n; ++i) b.push_back(static_cast<char>(rng() % 4 == 0 ? 0 : rng()));
    }
    const auto exact = bytes_of(b);
    const MacCheck exact_check = vornec::check_macro_file(exact.data(), exact.size(), nullptr);
    (void)exact_check;  // only its staying in bounds is tested

    uint8_t buffer[vornec::kMacBufferSize] = {};
    for (size_t i = 0; i < b.size() && i < sizeof buffer; ++i)
      buffer[i] = static_cast<uint8_t>(b[i]);
    const MacCheck check = vornec::check_macro_file(buffer, sizeof buffer, nullptr);

    vornec_test::write_file("keys.mac", b);
    const auto r = vornec_test::run_in_process({"keys.mac"});
    ASSERT_TRUE(r.code == 0 || r.code == 1) << round;
    EXPECT_EQ(r.code == 0, check == MacCheck::kOk) << round;
  }
}

}  // namespace
