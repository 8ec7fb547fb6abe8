// Hostile input to the save side and the settings handlers: random host
// formula code, random cell records and random settings bodies never make
// them read or write outside their buffers (the sanitizer build checks
// that), and what they produce keeps its framing.
#include <gtest/gtest.h>

#include <random>

#include "korshen/encoder.h"
#include "korshen/writer.h"
#include "settings_fake.h"

namespace korshen {
namespace {

// Bytes that look like host code often: type bytes, separators, digits.
Bytes random_code(std::mt19937& rng, size_t n) {
  static const uint8_t kLikely[] = {0x80, 0x81, 0x83, 0x90, 0x92, 0xA0, 0xA1, 0xB0, 0xC0,
                                    0xD5, 0xE0, 0xBE, 0x8F, ',',  ')',  '1',  '.',  'E',
                                    '-',  0x00, 0x06, 0x21, 0x2B, 0x33, 0x18, 0x04};
  Bytes b(n);
  for (uint8_t& x : b) {
    x = rng() % 3 ? kLikely[rng() % sizeof kLikely] : static_cast<uint8_t>(rng());
  }
  return b;
}

TEST(SaveHostile, RandomHostCode) {
  std::mt19937 rng(12345);
  int converted = 0;
  for (int i = 0; i < 20000; ++i) {
    const Bytes code = random_code(rng, 1 + rng() % 80);
    EncodedFormula out;
    const WorksheetKind kind = rng() % 2 ? WorksheetKind::kWk1 : WorksheetKind::kWks;
    if (encode_formula(code.data(), code.size(), static_cast<uint16_t>(rng() % 256),
                       static_cast<uint16_t>(rng()), kind, &out) == EncodeStatus::kOk) {
      ++converted;
      ASSERT_GT(out.length, 0);
      ASSERT_LE(out.length, kEncodedSize);
      EXPECT_EQ(out.code[out.length - 1], 0x03);
    } else {
      EXPECT_EQ(out.length, 0);
    }
  }
  EXPECT_GT(converted, 0);
}

TEST(SaveHostile, RandomCellRecords) {
  std::mt19937 rng(777);
  for (int i = 0; i < 20000; ++i) {
    Bytes rec = random_code(rng, rng() % 40);
    if (rec.size() >= 2 && rng() % 2) {  // a plausible length word, or not
      rec[0] = static_cast<uint8_t>(rec.size());
      rec[1] = 0;
    }
    if (rec.size() >= 6) rec[5] = static_cast<uint8_t>(rng());  // any kind
    VectorSink out;
    save_cell(out, rec.data(), rec.size(), rng() % 2 ? WorksheetKind::kWk1 : WorksheetKind::kWks);
    // One record, framed by its own length.
    ASSERT_GE(out.bytes.size(), 4u);
    EXPECT_EQ(out.bytes.size(), 4u + (out.bytes[2] | (out.bytes[3] << 8)));
  }
}

class CountingSource : public ByteSource {
 public:
  explicit CountingSource(std::mt19937& rng) : rng_(rng) {}
  uint8_t read_byte() override {
    ++count;
    return static_cast<uint8_t>(rng_());
  }
  size_t count = 0;

 private:
  std::mt19937& rng_;
};

TEST(SaveHostile, RandomSettingsBodies) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 300; ++round) {
    FakeSegment seg(static_cast<uint16_t>(64 + rng() % 4000));
    SettingsLoadState state;
    for (size_t h = 0; h < kSettingsLoadHandlerCount; ++h) {
      for (int i = 0; i < 3; ++i) {
        const uint16_t length = static_cast<uint16_t>(rng() % 4 == 0 ? rng() % 1200 : rng() % 40);
        CountingSource in(rng);
        kSettingsLoadHandlers[h].load(in, length, seg.sheet(), WorksheetKind::kWk1, &state);
        EXPECT_EQ(in.count, length) << kSettingsLoadHandlers[h].type;
      }
    }
    // Whatever was loaded saves as well-framed records.
    VectorSink out;
    save_settings(out, seg.sheet(), rng() % 2 ? WorksheetKind::kWk1 : WorksheetKind::kWks);
    size_t at = 0;
    while (at + 4 <= out.bytes.size()) at += 4 + (out.bytes[at + 2] | (out.bytes[at + 3] << 8));
    EXPECT_EQ(at, out.bytes.size());
  }
}

}  // namespace
}  // namespace korshen
