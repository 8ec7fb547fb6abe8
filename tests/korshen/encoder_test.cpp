// The formula encoder: host formula code to worksheet postfix code.
#include "korshen/encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sheet/formula_parse.h"
#include "sheet/formula_samples.h"

namespace korshen {
namespace {

using Bytes = std::vector<uint8_t>;

// --- Host code builders.
Bytes cell(uint8_t type, uint16_t row, uint8_t column, uint8_t flags = 0) {
  return {type, static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), column, flags};
}
Bytes corners(uint16_t r1, uint8_t c1, uint8_t f1, uint16_t r2, uint8_t c2, uint8_t f2) {
  return {static_cast<uint8_t>(r1), static_cast<uint8_t>(r1 >> 8), c1, f1,
          static_cast<uint8_t>(r2), static_cast<uint8_t>(r2 >> 8), c2, f2};
}
Bytes range(uint8_t type, uint16_t r1, uint8_t c1, uint16_t r2, uint8_t c2, uint8_t f1 = 0,
            uint8_t f2 = 0) {
  Bytes b{type};
  Bytes c = corners(r1, c1, f1, r2, c2, f2);
  b.insert(b.end(), c.begin(), c.end());
  return b;
}
Bytes number(uint8_t type, const std::string& text) {
  Bytes b(text.size() + 1);
  b[0] = type;
  std::memcpy(b.data() + 1, text.data(), text.size());
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
const Bytes kComma{','};
const Bytes kClose{')'};
const Bytes kEnd{0};
Bytes fn(uint8_t type, uint8_t code) {
  return {type, code};
}

// --- Worksheet code builders.
Bytes w(uint16_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}
Bytes wcell(uint16_t cw, uint16_t rw) {
  return cat({{0x01}, w(cw), w(rw)});
}
Bytes wrange(uint16_t c1, uint16_t r1, uint16_t c2, uint16_t r2) {
  return cat({{0x02}, w(c1), w(r1), w(c2), w(r2)});
}
Bytes wreal(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  Bytes b{0x00};
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return b;
}
Bytes wint(uint16_t v) {
  return cat({{0x05}, w(v)});
}

// Absolute references: A1 is row 1 column 1 in the host, 0/0 in the file.
constexpr uint8_t kAbs = 0x03;
Bytes A1(uint8_t t) {
  return cell(t, 1, 1, kAbs);
}
Bytes B1(uint8_t t) {
  return cell(t, 1, 2, kAbs);
}
Bytes C1(uint8_t t) {
  return cell(t, 1, 3, kAbs);
}
const Bytes wA1 = wcell(0, 0);
const Bytes wB1 = wcell(1, 0);
const Bytes wC1 = wcell(2, 0);

struct Case {
  const char* name;
  Bytes host;
  WorksheetKind kind;
  uint16_t column, row;  // the formula cell, from 0
  bool convertible;
  Bytes sheet;  // without the return code
};

std::string hex(const uint8_t* b, size_t n) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x ", b[i]);
    s += buf;
  }
  return s;
}

void check(const Case& c) {
  EncodedFormula out;
  EncodeStatus st = encode_formula(c.host.data(), c.host.size(), c.column, c.row, c.kind, &out);
  if (!c.convertible) {
    EXPECT_EQ(st, EncodeStatus::kNotConvertible) << c.name << ": " << hex(out.code, out.length);
    return;
  }
  ASSERT_EQ(st, EncodeStatus::kOk) << c.name;
  Bytes want = c.sheet;
  want.push_back(0x03);
  EXPECT_EQ(hex(out.code, out.length), hex(want.data(), want.size())) << c.name;
}

TEST(FormulaEncoder, PrecedenceAndGrouping) {
  const Case cases[] = {
      {"A1+B1*C1", cat({A1(0x80), B1(0x81), C1(0x83), kEnd}), WorksheetKind::kWk1, 5, 5, true,
       cat({wA1, wB1, wC1, {0x0B, 0x09}})},
      {"A1-B1-C1 groups from the left", cat({A1(0x80), B1(0x82), C1(0x82), kEnd}),
       WorksheetKind::kWk1, 5, 5, true, cat({wA1, wB1, {0x0A}, wC1, {0x0A}})},
      {"A1*B1+C1", cat({A1(0x80), B1(0x83), C1(0x81), kEnd}), WorksheetKind::kWk1, 5, 5, true,
       cat({wA1, wB1, {0x0B}, wC1, {0x09}})},
      {"-A1", cat({A1(0xC0), kEnd}), WorksheetKind::kWk1, 5, 5, true, cat({wA1, {0x08}})},
      {"A1^B1 negated right operand", cat({A1(0x80), B1(0xC5), kEnd}), WorksheetKind::kWk1, 5, 5,
       true, cat({wA1, wB1, {0x08, 0x0D}})},
      {"A1<B1 AND B1>=C1: comparisons bind tighter than AND",
       cat({A1(0x80), B1(0x88), B1(0x86), C1(0x8D), kEnd}), WorksheetKind::kWk1, 5, 5, true,
       cat({wA1, wB1, {0x12}, wB1, wC1, {0x11, 0x14}})},
      {"every operator's code",
       cat({A1(0x80), B1(0x89), B1(0x8A), B1(0x8B), B1(0x8C), B1(0x8D), kEnd}), WorksheetKind::kWk1,
       5, 5, true, cat({wA1, wB1, {0x0E}, wB1, {0x10}, wB1, {0x13}, wB1, {0x0F}, wB1, {0x11}})},
      {"A1 OR B1+C1/A1", cat({A1(0x80), B1(0x87), C1(0x81), A1(0x84), kEnd}), WorksheetKind::kWk1,
       5, 5, true, cat({wA1, wB1, wC1, wA1, {0x0C, 0x09, 0x15}})},
  };
  for (const Case& c : cases) check(c);
}

TEST(FormulaEncoder, ReferencesBothKinds) {
  const Case cases[] = {
      {"relative cell just above (Wk1)", cat({cell(0x80, 5, 3), kEnd}), WorksheetKind::kWk1, 2, 5,
       true, wcell(0x8000, 0xBFFF)},
      {"relative cell two columns left: the offset's low 8 bits", cat({cell(0x80, 6, 1), kEnd}),
       WorksheetKind::kWk1, 2, 5, true, wcell(0x80FE, 0x8000)},
      {"relative cell far left and above", cat({cell(0x80, 1, 1), kEnd}), WorksheetKind::kWks, 200,
       100, true, wcell(0x8038, 0xBF9C)},
      {"relative cell to the right and below", cat({cell(0x80, 10, 5), kEnd}), WorksheetKind::kWk1,
       2, 5, true, wcell(0x8002, 0x8004)},
      {"absolute row only", cat({cell(0x80, 10, 5, 0x01), kEnd}), WorksheetKind::kWk1, 2, 5, true,
       wcell(0x8002, 9)},
      {"absolute column only", cat({cell(0x80, 10, 5, 0x02), kEnd}), WorksheetKind::kWk1, 2, 5,
       true, wcell(4, 0x8004)},
      {"row 9000 in Wk1", cat({cell(0x80, 9000, 1, kAbs), kEnd}), WorksheetKind::kWk1, 0, 0, true,
       wcell(0xFFFF, 0xFFFF)},
      {"row 8192 fits Wk1", cat({cell(0x80, 8192, 1, kAbs), kEnd}), WorksheetKind::kWk1, 0, 0, true,
       wcell(0, 8191)},
      {"row 2049 is past Wks", cat({cell(0x80, 2049, 1, kAbs), kEnd}), WorksheetKind::kWks, 0, 0,
       true, wcell(0xFFFF, 0xFFFF)},
      {"row 2048 fits Wks", cat({cell(0x80, 2048, 1, kAbs), kEnd}), WorksheetKind::kWks, 0, 0, true,
       wcell(0, 2047)},
      {"invalid reference", cat({cell(0x80, 0, 0, 0), kEnd}), WorksheetKind::kWk1, 3, 3, true,
       wcell(0xFFFF, 0xFFFF)},
      {"host column 255 and row 65535 name the formula's own cell",
       cat({cell(0x80, 65535, 255, 0), kEnd}), WorksheetKind::kWk1, 7, 9, true, wcell(7, 9)},
      {"range, flags per corner", cat({range(0xB0, 2, 1, 4, 3, 0x01, 0x02), kEnd}),
       WorksheetKind::kWk1, 1, 1, true, wrange(0x80FF, 1, 2, 0x8002)},
  };
  for (const Case& c : cases) check(c);
}

TEST(FormulaEncoder, Numbers) {
  const Case cases[] = {
      {"integer text", cat({number(0x90, "5"), kEnd}), WorksheetKind::kWk1, 0, 0, true, wreal(5)},
      {"negated number", cat({number(0xD0, "7"), kEnd}), WorksheetKind::kWk1, 0, 0, true,
       cat({wreal(7), {0x08}})},
      {"exponent form", cat({number(0x90, "1.25E-13"), kEnd}), WorksheetKind::kWk1, 0, 0, true,
       wreal(1.25e-13)},
      {"number then operator", cat({number(0x90, "0.5"), number(0x93, "12.5E+2"), kEnd}),
       WorksheetKind::kWk1, 0, 0, true, cat({wreal(0.5), wreal(1250), {0x0B}})},
      {"number closing an argument", cat({fn(0xA0, 0x06), number(0x90, "2"), kClose, kEnd}),
       WorksheetKind::kWk1, 0, 0, true, cat({wreal(2), {0x04}})},
  };
  for (const Case& c : cases) check(c);
}

TEST(FormulaEncoder, Functions) {
  const Bytes rng = corners(1, 2, kAbs, 5, 3, kAbs);  // B1..C5
  const Bytes wrng = wrange(1, 0, 2, 4);
  const Case cases[] = {
      {"PI", cat({fn(0xA0, 0x04), kEnd}), WorksheetKind::kWk1, 0, 0, true, {0x26}},
      {"TRUE+FALSE",
       cat({fn(0xA0, 0x00), fn(0xA1, 0x01), kEnd}),
       WorksheetKind::kWk1,
       0,
       0,
       true,
       {0x34, 0x33, 0x09}},
      {"(A1+B1)*C1", cat({fn(0xA0, 0x06), A1(0x80), B1(0x81), kClose, C1(0x83), kEnd}),
       WorksheetKind::kWk1, 0, 0, true, cat({wA1, wB1, {0x09, 0x04}, wC1, {0x0B}})},
      {"-(A1)", cat({fn(0xE0, 0x06), A1(0x80), kClose, kEnd}), WorksheetKind::kWk1, 0, 0, true,
       cat({wA1, {0x04, 0x08}})},
      {"ROUND with one argument", cat({fn(0xA0, 0x18), A1(0x80), kClose, kEnd}),
       WorksheetKind::kWk1, 0, 0, true, cat({wA1, wint(0), {0x3F}})},
      {"ROUND with two", cat({fn(0xA0, 0x18), A1(0x80), kComma, number(0x90, "2"), kClose, kEnd}),
       WorksheetKind::kWk1, 0, 0, true, cat({wA1, wreal(2), {0x3F}})},
      {"VLOOKUP with two arguments", cat({fn(0xA0, 0x2B), A1(0x80), kComma, rng, kClose, kEnd}),
       WorksheetKind::kWk1, 0, 0, true, cat({wA1, wrng, wint(1), {0x55}})},
      {"HLOOKUP with three",
       cat({fn(0xA0, 0x2A), A1(0x80), kComma, rng, kComma, number(0x90, "3"), kClose, kEnd}),
       WorksheetKind::kWk1, 0, 0, true, cat({wA1, wrng, wreal(3), {0x5A}})},
      {"NPV with its bare range", cat({fn(0xA0, 0x26), A1(0x80), kComma, rng, kClose, kEnd}),
       WorksheetKind::kWk1, 0, 0, true, cat({wA1, wrng, {0x56}})},
      {"SUM of three",
       cat({fn(0xA0, 0x21), range(0xB0, 1, 2, 5, 3, kAbs, kAbs), kComma, number(0x90, "5"), kComma,
            A1(0x80), kClose, kEnd}),
       WorksheetKind::kWk1, 0, 0, true, cat({wrng, wreal(5), wA1, {0x50, 3}})},
      {"INDEX in Wk1", cat({fn(0xA0, 0x33), rng, kComma, A1(0x80), kComma, B1(0x80), kClose, kEnd}),
       WorksheetKind::kWk1, 0, 0, true, cat({wrng, wA1, wB1, {0x62}})},
      {"INDEX in Wks",
       cat({fn(0xA0, 0x33), rng, kComma, A1(0x80), kComma, B1(0x80), kClose, kEnd}),
       WorksheetKind::kWks,
       0,
       0,
       false,
       {}},
      {"nested IF(A1>0,SUM(B1..C5),-1)",
       cat({fn(0xA0, 0x19), A1(0x80), number(0x9B, "0"), kComma, fn(0xA0, 0x21),
            range(0xB0, 1, 2, 5, 3, kAbs, kAbs), kClose, kComma, number(0xD0, "1"), kClose, kEnd}),
       WorksheetKind::kWk1, 0, 0, true,
       cat({wA1, wreal(0), {0x13}, wrng, {0x50, 1}, wreal(1), {0x08, 0x3B}})},
      {"function in an operand chain", cat({A1(0x80), fn(0xA3, 0x0D), B1(0x80), kClose, kEnd}),
       WorksheetKind::kWk1, 0, 0, true, cat({wA1, wB1, {0x21, 0x0B}})},
  };
  for (const Case& c : cases) check(c);
}

TEST(FormulaEncoder, NotConvertible) {
  const Case cases[] = {
      {"host function 0x25",
       cat({fn(0xA0, 0x25), A1(0x80), kClose, kEnd}),
       WorksheetKind::kWk1,
       0,
       0,
       false,
       {}},
      {"host function 0x34", cat({fn(0xA0, 0x34), kEnd}), WorksheetKind::kWk1, 0, 0, false, {}},
      {"first operand carries an operator",
       cat({A1(0x81), kEnd}),
       WorksheetKind::kWk1,
       0,
       0,
       false,
       {}},
      {"argument's first operand carries an operator",
       cat({fn(0xA0, 0x0D), A1(0x83), kClose, kEnd}),
       WorksheetKind::kWk1,
       0,
       0,
       false,
       {}},
      {"operator bits 0x0E", cat({A1(0x80), B1(0x8E), kEnd}), WorksheetKind::kWk1, 0, 0, false, {}},
      {"operator bits 0x0F", cat({A1(0x80), B1(0x8F), kEnd}), WorksheetKind::kWk1, 0, 0, false, {}},
      {"empty argument", cat({fn(0xA0, 0x21), kClose, kEnd}), WorksheetKind::kWk1, 0, 0, false, {}},
      {"empty middle argument",
       cat({fn(0xA0, 0x21), A1(0x80), kComma, kComma, B1(0x80), kClose, kEnd}),
       WorksheetKind::kWk1,
       0,
       0,
       false,
       {}},
      {"argument ended by NUL",
       cat({fn(0xA0, 0x0D), A1(0x80), kEnd}),
       WorksheetKind::kWk1,
       0,
       0,
       false,
       {}},
      {"top level ended by ')'",
       cat({A1(0x80), kClose, kEnd}),
       WorksheetKind::kWk1,
       0,
       0,
       false,
       {}},
      {"top level ended by ','",
       cat({A1(0x80), kComma, kEnd}),
       WorksheetKind::kWk1,
       0,
       0,
       false,
       {}},
      {"empty formula", kEnd, WorksheetKind::kWk1, 0, 0, false, {}},
      {"second operand without operator",
       cat({A1(0x80), B1(0x80), kEnd}),
       WorksheetKind::kWk1,
       0,
       0,
       false,
       {}},
      {"a byte that is no type byte",
       cat({A1(0x80), {0x41}, kEnd}),
       WorksheetKind::kWk1,
       0,
       0,
       false,
       {}},
      {"code without its NUL", cat({A1(0x80), B1(0x81)}), WorksheetKind::kWk1, 0, 0, true,
       cat({wA1, wB1, {0x09}})},
      {"function cut off", cat({fn(0xA0, 0x21), A1(0x80)}), WorksheetKind::kWk1, 0, 0, false, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(FormulaEncoder, CountAndCapacityLimits) {
  // SUM of 255 arguments converts with the count byte 255; 256 do not.
  for (int n : {255, 256}) {
    Bytes host = fn(0xA0, 0x21);
    for (int i = 0; i < n; ++i) {
      if (i) host.push_back(',');
      host.push_back(0xA0);
      host.push_back(0x04);  // PI: one byte of worksheet code each
    }
    host.push_back(')');
    host.push_back(0);
    EncodedFormula out;
    EncodeStatus st = encode_formula(host.data(), host.size(), 0, 0, WorksheetKind::kWk1, &out);
    if (n == 255) {
      ASSERT_EQ(st, EncodeStatus::kOk);
      EXPECT_EQ(out.length, 255 + 3);
      EXPECT_EQ(out.code[out.length - 2], 255);
    } else {
      EXPECT_EQ(st, EncodeStatus::kNotConvertible);
    }
  }
  // Numbers grow from two bytes to nine: 50 of them fit the 512-byte output,
  // 60 do not, and nothing is written past it.
  for (int n : {50, 60}) {
    Bytes host;
    for (int i = 0; i < n; ++i) {
      host.push_back(i == 0 ? 0x90 : 0x91);
      host.push_back('1');
    }
    host.push_back(0);
    EncodedFormula out;
    EncodeStatus st = encode_formula(host.data(), host.size(), 0, 0, WorksheetKind::kWk1, &out);
    // n numbers and n - 1 operators and the return code.
    const size_t need = static_cast<size_t>(n) * 9 + (n - 1) + 1;
    if (need <= kEncodedSize) {
      ASSERT_EQ(st, EncodeStatus::kOk) << n;
      EXPECT_EQ(out.length, need);
    } else {
      EXPECT_EQ(st, EncodeStatus::kNotConvertible) << n;
    }
  }
  // Parentheses nested deeper than the operator stack.
  Bytes deep;
  for (int i = 0; i < 300; ++i) {
    deep.push_back(0xA0);
    deep.push_back(0x06);
  }
  deep.push_back(0x90);
  deep.push_back('1');
  for (int i = 0; i < 300; ++i) deep.push_back(')');
  deep.push_back(0);
  EncodedFormula out;
  EXPECT_EQ(encode_formula(deep.data(), deep.size(), 0, 0, WorksheetKind::kWk1, &out),
            EncodeStatus::kNotConvertible);
}

// The encoder takes every readable formula the parser reads.
TEST(FormulaEncoder, TakesEveryParsedFormula) {
  for (const char* t : sheet::kFormulaSamples) {
    std::vector<uint8_t> code;
    std::string error;
    ASSERT_TRUE(sheet::parse_formula(t, &code, &error)) << t << ": " << error;
    code.push_back(0);
    EncodedFormula out;
    EXPECT_EQ(encode_formula(code.data(), code.size(), 0, 0, WorksheetKind::kWk1, &out),
              std::string(t) == "FN25(A1)" ? EncodeStatus::kNotConvertible : EncodeStatus::kOk)
        << t;
  }
}

}  // namespace
}  // namespace korshen
