// Decoding and encoding again: random formula trees in worksheet code go
// through the decoder to host code and through the encoder back. The host
// code is flat infix, so the tree must survive: the code that comes back
// equals the original once parentheses (code 0x04, which changes nothing)
// are taken out of both.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "korshen/decoder.h"
#include "korshen/decoder_table.h"
#include "korshen/encoder.h"
#include "sheet/formula_text.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put_word(Bytes& b, uint16_t w) {
  b.push_back(static_cast<uint8_t>(w));
  b.push_back(static_cast<uint8_t>(w >> 8));
}

struct Function {
  uint8_t code;
  int arguments;  // -1: counted
  int bare_range;
};

std::vector<Function> functions_with_arguments() {
  std::vector<Function> out;
  for (int c = 0; c < 256; ++c) {
    const korshen::DecodeEntry& e = korshen::decode_entry(static_cast<uint8_t>(c));
    if (c == 0x04) continue;  // parentheses are what the comparison leaves out
    if (e.form == korshen::DecodeForm::kFunction && e.arguments > 0)
      out.push_back({static_cast<uint8_t>(c), e.arguments, e.bare_range});
    if (e.form == korshen::DecodeForm::kCounted) out.push_back({static_cast<uint8_t>(c), -1, 0});
  }
  return out;
}

std::vector<uint8_t> functions_without_arguments() {
  std::vector<uint8_t> out;
  for (int c = 0; c < 256; ++c) {
    const korshen::DecodeEntry& e = korshen::decode_entry(static_cast<uint8_t>(c));
    if (e.form == korshen::DecodeForm::kFunction && e.arguments == 0)
      out.push_back(static_cast<uint8_t>(c));
  }
  return out;
}

// Binary operator codes 0x09 to 0x15.
constexpr uint8_t kFirstOperator = 0x09, kLastOperator = 0x15;

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  void expression(Bytes& out, int depth) {
    const int pick = depth <= 0 ? 0 : static_cast<int>(rng_() % 10);
    if (pick <= 2) return leaf(out);
    if (pick == 3) {  // unary minus
      expression(out, depth - 1);
      out.push_back(0x08);
      return;
    }
    if (pick == 4) {  // parentheses
      expression(out, depth - 1);
      out.push_back(0x04);
      return;
    }
    if (pick <= 7) {
      expression(out, depth - 1);
      expression(out, depth - 1);
      out.push_back(
          static_cast<uint8_t>(kFirstOperator + rng_() % (kLastOperator - kFirstOperator + 1)));
      return;
    }
    if (pick == 8) {
      out.push_back(no_args_[rng_() % no_args_.size()]);
      return;
    }
    const Function& f = with_args_[rng_() % with_args_.size()];
    const int k = f.arguments > 0 ? f.arguments : 1 + static_cast<int>(rng_() % 4);
    for (int i = 1; i <= k; ++i) {
      if (i == f.bare_range) {
        range(out);
      } else {
        expression(out, depth - 1);
      }
    }
    out.push_back(f.code);
    if (f.arguments < 0) out.push_back(static_cast<uint8_t>(k));
  }

 private:
  // References, each word absolute or relative to the formula's cell (column
  // 3, row 7), staying inside the sheet so that they come back as the same
  // words.
  void leaf(Bytes& out) {
    if (rng_() % 4 == 0) return range(out);
    out.push_back(0x01);
    put_word(out, reference_word(static_cast<int>(rng_() % 254), 3, 0xFF));
    put_word(out, reference_word(static_cast<int>(rng_() % 8192), 7, 0x3FFF));
  }
  // A relative column keeps the offset's low 8 bits, a row its low 14.
  uint16_t reference_word(int position, int own, int offset_mask) {
    if (rng_() % 2) return static_cast<uint16_t>(position);
    return static_cast<uint16_t>(0x8000 | ((position - own) & offset_mask));
  }
  void range(Bytes& out) {
    const uint16_t c1 = static_cast<uint16_t>(rng_() % 200),
                   r1 = static_cast<uint16_t>(rng_() % 8000);
    out.push_back(0x02);
    put_word(out, c1);
    put_word(out, r1);
    put_word(out, static_cast<uint16_t>(c1 + rng_() % 50));
    put_word(out, static_cast<uint16_t>(r1 + rng_() % 100));
  }

  std::mt19937 rng_;
  std::vector<Function> with_args_ = functions_with_arguments();
  std::vector<uint8_t> no_args_ = functions_without_arguments();
};

// The code without its parentheses codes.
Bytes without_parentheses(const Bytes& code) {
  Bytes out;
  for (size_t i = 0; i < code.size();) {
    const uint8_t c = code[i];
    size_t operand = 0;
    if (c == 0x00) operand = 8;
    if (c == 0x01) operand = 4;
    if (c == 0x02) operand = 8;
    if (c == 0x05) operand = 2;
    if (korshen::decode_entry(c).form == korshen::DecodeForm::kCounted) operand = 1;
    if (c != 0x04)
      out.insert(out.end(), code.begin() + static_cast<std::ptrdiff_t>(i),
                 code.begin() + static_cast<std::ptrdiff_t>(i + 1 + operand));
    i += 1 + operand;
  }
  return out;
}

TEST(DecodeEncode, RandomTreesComeBackWhole) {
  Generator gen(2024);
  int compared = 0;
  for (int i = 0; i < 20000; ++i) {
    Bytes code;
    gen.expression(code, 1 + i % 5);
    code.push_back(0x03);
    uint8_t host[korshen::kDecodedSize];
    uint16_t length = 0;
    korshen::BufferSource src(code.data(), code.size());
    const korshen::DecodeStatus s =
        korshen::decode_formula(src, 3, 7, korshen::WorksheetKind::kWk1, host, &length);
    if (s == korshen::DecodeStatus::kOutOfRoom) continue;
    ASSERT_EQ(s, korshen::DecodeStatus::kOk) << i;
    korshen::EncodedFormula back;
    ASSERT_EQ(korshen::encode_formula(host, length, 3, 7, korshen::WorksheetKind::kWk1, &back),
              korshen::EncodeStatus::kOk)
        << sheet::formula_text(host, length);
    const Bytes again(back.code, back.code + back.length);
    ASSERT_EQ(without_parentheses(again), without_parentheses(code))
        << sheet::formula_text(host, length);
    ++compared;
  }
  EXPECT_GT(compared, 15000);
}

}  // namespace
