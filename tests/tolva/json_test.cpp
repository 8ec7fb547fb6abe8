// The JSON writer and reader under the sheet's JSON Lines: the forms each
// writes, and what the reader takes and refuses.
#include "tolva/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using tolva::json::Value;

TEST(Json, WritesStringsNumbersFieldsAndHex) {
  std::string out;
  tolva::json::put_string(out, "a\"b\\c\x01\x7F\xC3\xA9");
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\u0001\\u007f\xC3\xA9\"");
  const struct {
    double v;
    const char* text;
  } numbers[] = {{1, "1.0"}, {-2.5, "-2.5"}, {1e300, "1e+300"}, {0.1, "0.1"}, {INFINITY, "null"}};
  for (const auto& n : numbers) {
    out.clear();
    tolva::json::put_number(out, n.v);
    EXPECT_EQ(out, n.text) << n.v;
  }
  out.clear();
  tolva::json::put_field(out, "row", -7);
  EXPECT_EQ(out, ",\"row\":-7");
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
  EXPECT_EQ(tolva::json::hex(bytes, sizeof bytes), "00ab7f");
}

TEST(Json, ReadsValues) {
  Value v;
  ASSERT_TRUE(tolva::json::parse(
      " {\"a\":[1,-2.5e1,true,false,null],\"s\":\"x\\u00e9\\ud83d\\ude00\\n\",\"o\":{}} ", &v));
  ASSERT_EQ(v.kind, Value::kObject);
  const Value* a = v.get("a");
  ASSERT_TRUE(a && a->kind == Value::kArray && a->items.size() == 5);
  EXPECT_EQ(a->items[1]->number, -25);
  EXPECT_EQ(a->items[2]->kind, Value::kBool);
  EXPECT_EQ(a->items[2]->number, 1);
  EXPECT_EQ(a->items[3]->number, 0);
  EXPECT_EQ(a->items[4]->kind, Value::kNull);
  EXPECT_EQ(v.get("s")->text, "x\xC3\xA9\xF0\x9F\x98\x80\n");
  EXPECT_EQ(v.get("o")->kind, Value::kObject);
  EXPECT_EQ(v.get("missing"), nullptr);
}

TEST(Json, RefusesWhatIsNotOneValue) {
  const char* const bad[] = {
      "",
      "{",
      "{\"a\":}",
      "[1,]",
      "{\"a\":1} x",
      "\"open",
      "\"\\q\"",
      "\"\\u12\"",
      "tru",
      "1.5.2",
      "{a:1}",
      "\"\\ud83d\\u0041\"",
      "[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]",  // deeper than 16
  };
  for (const char* text : bad) {
    Value v;
    EXPECT_FALSE(tolva::json::parse(text, &v)) << text;
  }
}

TEST(Json, WholeNumbersAndHex) {
  Value n;
  ASSERT_TRUE(tolva::json::parse("254", &n));
  long out = 0;
  EXPECT_TRUE(tolva::json::whole_number(&n, 1, 254, &out));
  EXPECT_EQ(out, 254);
  EXPECT_FALSE(tolva::json::whole_number(&n, 1, 253, &out));
  ASSERT_TRUE(tolva::json::parse("2.5", &n));
  EXPECT_FALSE(tolva::json::whole_number(&n, 0, 9, &out));
  EXPECT_FALSE(tolva::json::whole_number(nullptr, 0, 9, &out));
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(tolva::json::unhex("00aBfF", &bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0xAB, 0xFF}));
  EXPECT_FALSE(tolva::json::unhex("abc", &bytes));
  EXPECT_FALSE(tolva::json::unhex("zz", &bytes));
}

}  // namespace
