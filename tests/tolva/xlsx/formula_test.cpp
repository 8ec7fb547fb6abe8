// The spreadsheet's formula code as Excel formula text: the code is made
// from readable text by the formula parser, so each case reads as the
// spreadsheet's formula and the Excel formula it becomes.
#include "tolva/xlsx/formula.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/formula_parse.h"
#include "tolva/xlsx/function_map.h"

namespace {

xlsx::ExcelFormula translate(const std::string& text) {
  std::vector<uint8_t> code;
  std::string error;
  EXPECT_TRUE(sheet::parse_formula(text, &code, &error)) << text << ": " << error;
  code.push_back(0);
  return xlsx::excel_formula(code.data(), code.size());
}

struct Case {
  const char* sheet;
  const char* excel;
};

// Every template of the function map, and the operators.
const Case kCases[] = {
    {"TRUE", "N(TRUE())"},
    {"FALSE+1", "FALSE()+1"},
    {"NA", "NA()"},
    {"ERR", "#VALUE!"},
    {"PI*2", "PI()*2"},
    {"RAND", "RAND()"},
    {"#NOT#(A1)", "N(NOT(A1))"},
    {"EXP(A1)", "EXP(A1)"},
    {"INT(A1)", "TRUNC(A1)"},
    {"LN(A1)", "LN(A1)"},
    {"LOG(A1)", "LOG10(A1)"},
    {"SQRT(A1)", "SQRT(A1)"},
    {"ABS(-A1)", "ABS(-A1)"},
    {"COS(A1)+SIN(A1)+TAN(A1)", "COS(A1)+SIN(A1)+TAN(A1)"},
    {"ATAN(A1)+ASIN(A1)+ACOS(A1)", "ATAN(A1)+ASIN(A1)+ACOS(A1)"},
    {"ISERR(A1)", "N(ISERR(A1))"},
    {"ISNA(A1)", "N(ISNA(A1))"},
    {"MOD(A1,B1)", "A1-B1*TRUNC(A1/B1)"},
    {"MOD(A1+1,2)*3", "((A1+1)-2*TRUNC((A1+1)/2))*3"},
    {"ATAN2(A1,B1)", "ATAN2(A1,B1)"},
    {"ROUND(A1)", "ROUND(A1,0)"},
    {"ROUND(A1,2)", "ROUND(A1,2)"},
    {"IF(A1>0,B1,C1)", "IF(A1>0,B1,C1)"},
    {"IF(A1,B1>0,0)", "N(IF(A1,B1>0,0))"},
    {"FV(A1,B1,C1)", "-FV(B1,C1,A1)"},
    {"PV(A1,B1,C1)*2", "(-PV(B1,C1,A1))*2"},
    {"-PMT(A1,B1,C1)", "-(-PMT(B1,C1,A1))"},
    {"CHOOSE(0,A1,B1)", "CHOOSE(1,A1,B1)"},
    {"CHOOSE(A1,5,6)", "CHOOSE(A1+1,5,6)"},
    {"CHOOSE(A1-1,5,6)", "CHOOSE((A1-1)+1,5,6)"},
    {"COUNT(A1..B2)", "COUNTA(A1:B2)"},
    {"MAX(A1..B2,3)", "MAXA(A1:B2,3)"},
    {"MIN(A1..B2)", "MINA(A1:B2)"},
    {"SUM(A1..A3,5)", "SUM(A1:A3,5)"},
    {"AVG(A1..A3)", "AVERAGEA(A1:A3)"},
    {"STD(A1..A3)", "STDEVPA(A1:A3)"},
    {"VAR(A1..A3)", "VARPA(A1:A3)"},
    {"NPV(0.1,A1..A3)", "NPV(0.1,A1:A3)"},
    {"IRR(0.1,A1..A3)", "IRR(A1:A3,0.1)"},
    {"HLOOKUP(A1,B1..C5)", "HLOOKUP(A1,B1:C5,2)"},
    {"HLOOKUP(A1,B1..C5,2)", "HLOOKUP(A1,B1:C5,3)"},
    {"VLOOKUP(A1,B1..C5)", "VLOOKUP(A1,B1:C5,2)"},
    {"VLOOKUP(A1,B1..C5,D1)", "VLOOKUP(A1,B1:C5,D1+1)"},
    {"DATE(89,1,15)", "DATE(1989,1,15)"},
    {"DATE(A1,1,15)", "DATE(A1+1900,1,15)"},
    {"YEAR(A1)", "YEAR(A1)-1900"},
    {"YEAR(A1)*2", "(YEAR(A1)-1900)*2"},
    {"MONTH(A1)+DAY(A1)", "MONTH(A1)+DAY(A1)"},
    {"TODAY", "TODAY()"},
    {"INDEX(A1..C3,1,2)", "INDEX(A1:C3,3,2)"},
    // References, ranges and numbers.
    {"$A$1+A$2+$B3+IT65535", "$A$1+A$2+$B3+IT65535"},
    {"SUM(ERR..B2)", "SUM(#REF!)"},
    {"1.5E+20+.25", "1.5E+20+0.25"},
    // Precedence and grouping.
    {"A1+B1*C1", "A1+B1*C1"},
    {"(A1+B1)*C1", "(A1+B1)*C1"},
    {"A1-B1-C1", "A1-B1-C1"},
    {"-A1^2", "-A1^2"},
    {"2^-A1", "2^-A1"},
    {"A1*-B1", "A1*-B1"},
    {"A1>0 AND B1>0", "N(AND(A1>0,B1>0))"},
    {"A1 AND B1 AND C1 OR D1", "N(OR(AND(A1,B1,C1),D1))"},
    {"(A1 OR B1)+1", "(OR(A1,B1))+1"},
    {"A1<B1=1", "N(N(A1<B1)=1)"},
    {"A1<>B1", "N(A1<>B1)"},
};

TEST(ExcelFormula, TranslatesEachFunctionAndOperator) {
  for (const Case& c : kCases) {
    const xlsx::ExcelFormula f = translate(c.sheet);
    EXPECT_EQ(f.status, xlsx::FormulaStatus::kOk) << c.sheet;
    EXPECT_EQ(f.text, c.excel) << c.sheet;
  }
}

TEST(ExcelFormula, EveryTemplateOfTheMapIsTranslated) {
  // Each entry of the map comes out of some case above.
  for (const xlsx::FunctionMapping* m = xlsx::mappings_begin(); m != xlsx::mappings_end(); ++m) {
    std::string head(m->excel);
    head = head.substr(0, head.find_first_of("({"));
    bool found = false;
    for (const Case& c : kCases) found |= std::string(c.excel).find(head) != std::string::npos;
    EXPECT_TRUE(found) << m->excel;
  }
}

TEST(ExcelFormula, FunctionWithoutCounterpartIsNamed) {
  const xlsx::ExcelFormula f = translate("A1+FN25(B1,2)");
  EXPECT_EQ(f.status, xlsx::FormulaStatus::kNoCounterpart);
  EXPECT_EQ(f.function, 0x25);
  EXPECT_EQ(f.function_arguments, 2);
  // A function of the sheet called with arguments no template takes.
  EXPECT_EQ(translate("ROUND(A1,2,3)").status, xlsx::FormulaStatus::kNoCounterpart);
}

TEST(ExcelFormula, BeyondExcelsLimitsIsRefused) {
  // MOD repeats its arguments: ten levels are far beyond 8192 characters.
  std::string mod = "A1";
  for (int i = 0; i < 10; ++i) mod = "MOD(" + mod + ",B1)";
  EXPECT_EQ(translate(mod).status, xlsx::FormulaStatus::kTooLong);
  // 65 calls inside each other pass Excel's 64 levels; 64 do not.
  auto nested = [](int depth) {
    std::vector<uint8_t> code;
    for (int i = 0; i < depth; ++i) code.insert(code.end(), {0xA0, 0x0D});  // ABS(
    code.insert(code.end(), {0x80, 0x01, 0x00, 0x01, 0x00});                // A1
    code.insert(code.end(), static_cast<size_t>(depth), 0x29);
    code.push_back(0);
    return xlsx::excel_formula(code.data(), code.size()).status;
  };
  EXPECT_EQ(nested(65), xlsx::FormulaStatus::kTooLong);
  EXPECT_EQ(nested(64), xlsx::FormulaStatus::kOk);
}

TEST(ExcelFormula, DeepTreesAreRefusedWithoutExhaustingTheStack) {
  // A chain of binary operators nests one level an operator: A1+A1+...
  auto chain = [](int operands, uint8_t op) {
    std::vector<uint8_t> code = {0x80, 0x01, 0x00, 0x01, 0x00};
    for (int i = 1; i < operands; ++i) {
      code.insert(code.end(), {static_cast<uint8_t>(0x80 | op), 0x01, 0x00, 0x01, 0x00});
    }
    code.push_back(0);
    return xlsx::excel_formula(code.data(), code.size());
  };
  // What a cell's 512 bytes hold translates.
  const xlsx::ExcelFormula held = chain(100, 0x01);
  ASSERT_EQ(held.status, xlsx::FormulaStatus::kOk);
  EXPECT_EQ(held.text.size(), 100 * 2 + 99u);
  // Far longer code (the fuzzer's 3,183-byte chains and beyond) is refused.
  EXPECT_EQ(chain(xlsx::kMaxFormulaDepth + 1, 0x01).status, xlsx::FormulaStatus::kTooDeep);
  EXPECT_EQ(chain(200000, 0x03).status, xlsx::FormulaStatus::kTooDeep);
  // A chain of AND is one call of many arguments, however long.
  EXPECT_EQ(chain(1000, 0x06).status, xlsx::FormulaStatus::kOk);
  EXPECT_EQ(chain(200000, 0x06).status, xlsx::FormulaStatus::kTooLong);
}

TEST(ExcelFormula, MalformedCodeStaysInsideItsBytes) {
  const std::vector<std::vector<uint8_t>> codes = {
      {},                                 // nothing at all
      {0x80, 0x01, 0x00},                 // a reference cut short
      {0x81, 0x01, 0x00, 0x01, 0x00, 0},  // an operator on the first operand
      {0x80, 0x01, 0x00, 0x01, 0x00, 0x8E, 0x01, 0x00, 0x01, 0x00, 0},  // operator 0x0E
      {0xA0, 0x21, 0x29, 0},               // SUM with an empty argument
      {0xA0, 0x21, 0x90, '1', 0},          // an argument ended by the NUL
      {0x90, 0},                           // a number without digits
      {0x90, '1', 'E', '9', '9', '9', 0},  // a number beyond a double
      {0x90, '1', 0x29, 0},                // ")" ending the formula
  };
  for (const std::vector<uint8_t>& c : codes) {
    EXPECT_EQ(xlsx::excel_formula(c.data(), c.size()).status, xlsx::FormulaStatus::kMalformed);
  }
}

}  // namespace
