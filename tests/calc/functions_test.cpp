// Every operator and every function of the sheet, each with ordinary, edge
// and error arguments, computed over one small sheet whose values are known
// by hand.
#include <gtest/gtest.h>

#include <numbers>
#include <set>

#include "calc/engine.h"
#include "sheet/function_table.h"
#include "test_sheet.h"

namespace {

using calc::Value;
using calc_test::put;
using calc_test::same;

// The sheet the cases read:
//   A1..A5  10, 20, 'text, (blank), 30
//   B1..B4  =1/0 (ERR), =NA, 'x, =A1*2
//   D1..F4  a lookup table: keys 1 2 3 5; 100 200 300 500; 'a 7 (blank) 9
//   D10..F11  keys 1 2 4 across; 10 20 40
//   G1..G4  cash flows -1000 300 400 500
void fixture(calc::Engine& e) {
  put(e, "A1", "10");
  put(e, "A2", "20");
  put(e, "A3", "'text");
  put(e, "A5", "30");
  put(e, "B1", "=1/0");
  put(e, "B2", "=NA");
  put(e, "B3", "'x");
  put(e, "B4", "=A1*2");
  const char* table[4][3] = {
      {"1", "100", "'a"}, {"2", "200", "7"}, {"3", "300", ""}, {"5", "500", "9"}};
  const char* columns[3] = {"D", "E", "F"};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      if (table[r][c][0] != '\0') put(e, columns[c] + std::to_string(r + 1), table[r][c]);
  put(e, "D10", "1");
  put(e, "E10", "2");
  put(e, "F10", "4");
  put(e, "D11", "10");
  put(e, "E11", "20");
  put(e, "F11", "40");
  put(e, "G1", "-1000");
  put(e, "G2", "300");
  put(e, "G3", "400");
  put(e, "G4", "500");
}

Value computed(const std::string& formula, calc::Options options = {}) {
  calc::Engine e;
  fixture(e);
  put(e, "J1", "=" + formula);
  e.run(calc::Settings{}, options);
  return e.value_at(1, 10);
}

constexpr Value E = Value::err();
constexpr Value N = Value::na();
constexpr Value V(double n) {
  return Value::of(n);
}
constexpr double kPi = std::numbers::pi;

struct Case {
  const char* formula;
  Value want;
};

// Checks every case.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_TRUE(same(computed(c.formula), c.want)) << c.formula;
}

TEST(Operators, ArithmeticComparisonAndLogic) {
  check({
      {"1+2*3", V(7)},   {"(1+2)*3", V(9)}, {"7-2-1", V(4)},  {"8/2/2", V(2)},
      {"2^3^2", V(64)},  // equal precedence from the left
      {"-2^2", V(4)},    // the sign belongs to its operand
      {"-(2^2)", V(-4)}, {"(-2)^3", V(-8)}, {"0^0", V(1)},    {"4^0.5", V(2)},
      {"1/0", E},        {"0/0", E},        {"0^-1", E},      {"(-8)^(1/3)", E},
      {"10^400", E},     {"3>2", V(1)},     {"3<2", V(0)},    {"2=2", V(1)},
      {"2<>2", V(0)},    {"2<=2", V(1)},    {"2>=3", V(0)},   {"1+1=2", V(1)},
      {"1 AND 0", V(0)}, {"2 OR 0", V(1)},  {"0 OR 0", V(0)}, {"1=1 AND 2<3", V(1)},
      {"-A1", V(-10)},
  });
}

TEST(Operators, LabelsAndBlanksAreZeroAndErrorsPropagate) {
  check({
      {"A3+1", V(1)},
      {"A4+1", V(1)},
      {"A3*5", V(0)},
      {"B3=0", V(1)},
      {"B1+1", E},
      {"B2+1", N},
      {"B1+B2", E},
      {"B2+B1", E},
      {"B2*0", N},
      {"-B2", N},
      {"B1>1", E},
      {"B2 AND 0", N},
      {"A1..A2+1", E},  // a range where a number is read
      {"B4", V(20)},
      {"A4", V(0)},
      {"ERR..A2", E},
  });
}

TEST(Functions, ConstantsAndTests) {
  check({
      {"TRUE", V(1)},
      {"FALSE", V(0)},
      {"NA", N},
      {"ERR", E},
      {"PI", V(kPi)},
      {"#NOT#(0)", V(1)},
      {"#NOT#(5)", V(0)},
      {"#NOT#(B1)", E},
      {"ISERR(B1)", V(1)},
      {"ISERR(B2)", V(0)},
      {"ISNA(B2)", V(1)},
      {"ISNA(B1)", V(0)},
      {"ISERR(5)", V(0)},
      {"ISNA(1/0)", V(0)},
      {"ISERR(A3)", V(0)},
      {"ISERR(ERR)", V(1)},
      {"ISNA(NA+1)", V(1)},
  });
}

TEST(Functions, OfOneNumber) {
  check({
      {"EXP(1)", V(std::numbers::e)},
      {"EXP(1000)", E},
      {"EXP(-1000)", V(0)},
      {"LN(1)", V(0)},
      {"LN(0)", E},
      {"LN(-1)", E},
      {"LOG(1000)", V(3)},
      {"LOG(0)", E},
      {"SQRT(16)", V(4)},
      {"SQRT(-1)", E},
      {"SQRT(0)", V(0)},
      {"ABS(-3)", V(3)},
      {"ABS(B2)", N},
      {"SIN(0)", V(0)},
      {"COS(0)", V(1)},
      {"TAN(0)", V(0)},
      {"SIN(PI/2)", V(1)},
      {"ATAN(1)", V(kPi / 4)},
      {"ASIN(1)", V(kPi / 2)},
      {"ASIN(2)", E},
      {"ACOS(1)", V(0)},
      {"ACOS(-1.5)", E},
      {"ACOS(-1)", V(kPi)},
      {"INT(2.7)", V(2)},
      {"INT(-2.7)", V(-2)},
      {"INT(B2)", N},
      {"INT(A3)", V(0)},
  });
}

TEST(Functions, OfTwoNumbers) {
  check({
      {"MOD(7,3)", V(1)},          {"MOD(-7,3)", V(-1)},
      {"MOD(7,-3)", V(1)},         {"MOD(5,0)", E},
      {"MOD(5.5,2)", V(1.5)},      {"MOD(B1,2)", E},
      {"ATAN2(1,1)", V(kPi / 4)},  {"ATAN2(-1,0)", V(kPi)},
      {"ATAN2(0,1)", V(kPi / 2)},  {"ATAN2(0,0)", E},
      {"ROUND(2.5,0)", V(3)},      {"ROUND(-2.5,0)", V(-3)},
      {"ROUND(1.005,2)", V(1.01)}, {"ROUND(0.125,2)", V(0.13)},
      {"ROUND(2.345,1)", V(2.3)},  {"ROUND(1234.5678,-2)", V(1200)},
      {"ROUND(49,-2)", V(0)},      {"ROUND(50,-2)", V(100)},
      {"ROUND(1,16)", E},          {"ROUND(1,-16)", E},
      {"ROUND(3.7)", V(4)},        {"ROUND(2.5,0.9)", V(3)},
      {"ROUND(B2,1)", N},          {"ROUND(1E300,2)", V(1e300)},
  });
}

TEST(Functions, ChoosingAndConditions) {
  check({
      {"IF(1,2,3)", V(2)},
      {"IF(0,2,3)", V(3)},
      {"IF(B1,2,3)", E},
      {"IF(B2,2,3)", N},
      {"IF(1,5,B1)", V(5)},
      {"IF(A3,1,2)", V(2)},
      {"IF(0.1,1,2)", V(1)},
      {"CHOOSE(0,5,6,7)", V(5)},
      {"CHOOSE(2,5,6,7)", V(7)},
      {"CHOOSE(3,5,6,7)", E},
      {"CHOOSE(-1,5,6)", E},
      {"CHOOSE(1.9,5,6,7)", V(6)},
      {"CHOOSE(0,5,B1)", V(5)},
      {"CHOOSE(1,5,B1)", E},
      {"CHOOSE(B2,1,2)", N},
  });
}

TEST(Functions, Financial) {
  check({
      {"FV(100,0.1,2)", V(210)},
      {"FV(100,0,5)", V(500)},
      {"PV(100,0.1,2)", V(173.55371900826444)},
      {"PV(100,0,2)", V(200)},
      {"PV(100,-1,2)", E},
      {"PMT(1000,0.1,2)", V(576.1904761904763)},
      {"PMT(1000,0,4)", V(250)},
      {"PMT(1000,0,0)", E},
      {"PMT(B2,0.1,2)", N},
      {"NPV(0.1,G2..G4)", V(978.9631855747557)},
      {"NPV(0,A1..A5)", V(60)},  // the label a period of 0, the blank none
      {"NPV(-1,G2..G4)", E},
      {"NPV(0.1,B1..B2)", E},
      {"IRR(0.1,G1..G4)", V(0.08896339469335)},
      {"IRR(-0.05,G1..G4)", V(0.08896339469335)},
      {"IRR(0.1,A1..A2)", E},  // no rate makes it 0: Newton's steps find none
      {"IRR(0.1,B1..B2)", E},
      {"IRR(B2,G1..G4)", N},
  });
}

TEST(Functions, OverRanges) {
  check({
      {"COUNT(A1..A5)", V(4)},  // the label counted, the blank not
      {"SUM(A1..A5)", V(60)},    {"AVG(A1..A5)", V(15)},
      {"MIN(A1..A5)", V(0)},  // the label is 0
      {"MAX(A1..A5)", V(30)},    {"SUM(A1..A5,B4,5)", V(85)},
      {"SUM(A1..A5,B1)", E},     {"SUM(A1..A5,B2)", N},
      {"SUM(B1..B2)", E},        {"MAX(B2..B3)", N},
      {"COUNT(A1..B5)", V(8)},  // cells holding ERR and NA are counted
      {"COUNT(A4)", V(1)},      // a cell given alone counts as a value, blank or not
      {"COUNT(A4..A4)", V(0)},   {"SUM(D1..E4)", V(1111)},
      {"AVG(A4..A4)", E},        {"MAX(A4..A4)", V(0)},
      {"MIN(-3,A1..A2)", V(-3)}, {"STD(1,2,3,4)", V(1.118033988749895)},
      {"VAR(1,2,3,4)", V(1.25)}, {"VAR(A1..A5)", V(125)},
      {"VAR(5)", V(0)},          {"STD(A4..A4)", E},
      {"STD(B2,1)", N},          {"SUM(G1..G4)", V(200)},
  });
}

TEST(Functions, Lookups) {
  check({
      {"VLOOKUP(2,D1..F4,1)", V(200)},   {"VLOOKUP(4,D1..F4,1)", V(300)},
      {"VLOOKUP(9,D1..F4,1)", V(500)},   {"VLOOKUP(0.5,D1..F4,1)", E},
      {"VLOOKUP(2,D1..F4,0)", V(2)},     {"VLOOKUP(2,D1..F4,2)", V(7)},
      {"VLOOKUP(3,D1..F4,2)", V(0)},     {"VLOOKUP(1,D1..F4,2)", V(0)},
      {"VLOOKUP(2,D1..F4,3)", E},        {"VLOOKUP(2,D1..F4,-1)", E},
      {"VLOOKUP(B1,D1..F4,1)", E},       {"VLOOKUP(2,D1..F4)", V(200)},
      {"VLOOKUP(2,D1..F4,1.7)", V(200)}, {"HLOOKUP(3,D10..F11,1)", V(20)},
      {"HLOOKUP(4,D10..F11,1)", V(40)},  {"HLOOKUP(0,D10..F11,1)", E},
      {"HLOOKUP(1,D10..F11,2)", E},      {"HLOOKUP(1,D10..F11,0)", V(1)},
      {"INDEX(D1..F4,1,2)", V(300)},     {"INDEX(D1..F4,0,0)", V(1)},
      {"INDEX(D1..F4,2,3)", V(9)},       {"INDEX(D1..F4,2,0)", V(0)},
      {"INDEX(D1..F4,3,0)", E},          {"INDEX(D1..F4,0,4)", E},
      {"INDEX(D1..F4,-1,0)", E},         {"INDEX(D1..F4,B2,0)", N},
  });
}

TEST(Functions, Dates) {
  check({
      {"DATE(0,1,1)", V(1)},       {"DATE(0,2,28)", V(59)},
      {"DATE(0,2,29)", V(60)},     {"DATE(0,3,1)", V(61)},
      {"DATE(5,1,15)", V(1842)},   {"DATE(89,3,15)", V(32582)},
      {"DATE(100,1,1)", V(36526)}, {"DATE(199,12,31)", V(73050)},
      {"DATE(1,2,29)", E},         {"DATE(100,2,29)", V(36585)},
      {"DATE(200,2,29)", E},       {"DATE(0,13,1)", E},
      {"DATE(0,1,0)", E},          {"DATE(-1,1,1)", E},
      {"DATE(0,4,31)", E},         {"DATE(5.9,1.5,15.2)", V(1842)},
      {"DATE(B2,1,1)", N},         {"YEAR(60)", V(0)},
      {"MONTH(60)", V(2)},         {"DAY(60)", V(29)},
      {"DAY(61)", V(1)},           {"MONTH(61)", V(3)},
      {"YEAR(36526)", V(100)},     {"YEAR(73050)", V(199)},
      {"DAY(73050)", V(31)},       {"YEAR(0)", E},
      {"YEAR(73051)", E},          {"DAY(1842.9)", V(15)},
      {"MONTH(32582)", V(3)},
  });
}

TEST(Functions, TodayAndRandFromTheOptions) {
  calc::Options o;
  o.today = 40000;
  EXPECT_TRUE(same(computed("TODAY", o), V(40000)));
  EXPECT_TRUE(same(computed("TODAY+1", o), V(40001)));
  o.seed = 7;
  const Value r1 = computed("RAND", o), r2 = computed("RAND", o);
  EXPECT_TRUE(same(r1, r2));
  EXPECT_GE(r1.number, 0.0);
  EXPECT_LT(r1.number, 1.0);
  o.seed = 8;
  EXPECT_NE(computed("RAND", o).number, r1.number);
}

// Every function of the table takes a case above: none is left to ERR by
// being forgotten. A call of each with proper arguments gives a number.
TEST(Functions, EveryFunctionOfTheTableIsComputed) {
  std::set<uint8_t> seen;
  for (const sheet::Function& f : sheet::kFunctions) {
    std::string call = f.code == 0x06 ? "(1)" : f.name;
    if (f.arity != sheet::Arity::kNone) {
      switch (f.code) {
        case 0x06:
          break;
        case 0x26:
        case 0x27:
          call += "(0.1,G1..G4)";
          break;
        case 0x2A:
          call += "(1,D10..F11,1)";
          break;
        case 0x2B:
        case 0x33:
          call += "(D1..F4,1,1)";
          if (f.code == 0x2B) call = "VLOOKUP(1,D1..F4,1)";
          break;
        case 0x2E:
          call += "(1,1,1)";
          break;
        case 0x2F:
        case 0x30:
        case 0x31:
          call += "(60)";
          break;
        default:
          call += "(";
          for (int i = 0; i < (f.arity == sheet::Arity::kCounted ? 2 : f.arguments); ++i)
            call += i == 0 ? "0.5" : ",1";
          call += ")";
      }
    }
    calc::Engine e;
    fixture(e);
    put(e, "J1", "=" + call);
    const calc::Summary s = e.run(calc::Settings{}, calc::Options{});
    const Value v = e.value_at(1, 10);
    const bool is_error_function = f.code == 0x02 || f.code == 0x03;
    EXPECT_EQ(v.is_error(), is_error_function) << call << " gives " << calc_test::shown(v);
    EXPECT_EQ(s.unknown + s.arguments + s.malformed, 0u) << call;
    seen.insert(f.code);
  }
  EXPECT_EQ(seen.size(), sizeof sheet::kFunctions / sizeof sheet::kFunctions[0]);
}

}  // namespace
