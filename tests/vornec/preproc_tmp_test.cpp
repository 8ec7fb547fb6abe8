// Source text in, exact .TMP bytes out: the preprocessor's copying states,
// directives, text macro expansion and inclusion. /K keeps the .TMP file.
#include <gtest/gtest.h>

#include "compile_test_support.h"

namespace {

using compile_test::Bytes;
using compile_test::lines;
using Files = std::vector<std::pair<std::string, Bytes>>;

struct TmpCase {
  const char* name;
  Bytes source;
  Bytes tmp;
  Files files = {};
};

std::vector<TmpCase> tmp_cases() {
  return {
      {"PlainTextCopied", "[ASSIGN a] x y\r\n\"s\" ;c\r\n\tz", "[ASSIGN a] x y\r\n\"s\" ;c\r\n\tz"},
      {"StopsAtFirstEndMark",
       "ab\r\ncd\x1A"
       "ef\r\n",
       "ab\r\ncd"},
      {"HomeHome", "#DEFINE HOME <Home>\r\nHOME HOME\r\n", "\r\n<Home> <Home>\r\n"},
      {"ParenthesisMustFollowTheName", "#DEFINE MOVE(N) <Right>N\r\nMOVE(3) MOVE (3)\r\n",
       "\r\n<Right>3 MOVE (3)\r\n"},
      {"ParameterFoundInsideKeyNames", "#DEFINE GO(N) <Down>N\r\nGO(x)\r\n", "\r\n<Dowx>x\r\n"},
      {"ParameterNamesIgnoreCase", "#define GO(n) <Down>n\r\nGO(x)\r\n", "\r\n<Dowx>x\r\n"},
      {"NestedExpansion", lines({"#DEFINE A B", "#DEFINE B <Esc>", "A"}), "\r\n\r\n<Esc>\r\n"},
      {"LowerCaseDirective", "#define A x\r\n#Define B y\r\nA B\r\n", "\r\n\r\nx y\r\n"},
      {"DirectiveWordIsAPrefix", "#DEFINEX A x\r\nA\r\n", "\r\nx\r\n"},
      {"BlanksBeforeAndAfterHash", "  # \tdefine A x\r\nA\r\n", "  \r\nx\r\n"},
      {"OtherDirectiveCopied", "#PRAGMA once\r\n#\r\n", "#PRAGMA once\r\n#\r\n"},
      {"LoneHashDoesNotSwallowTheNextLine", "#\r\n#DEFINE A x\r\nA\r\n", "#\r\n\r\nx\r\n"},
      {"HashAfterTextIsText", "x #DEFINE A y\r\nA\r\n", "x #DEFINE A y\r\nA\r\n"},
      {"Continuation", "#DEFINE X a\\\r\n  b\\\r\nc\r\nX\r\n", "\r\n\r\n\r\na  bc\r\n"},
      {"BareCarriageReturnInContinuation", "#DEFINE X a\\\rb\r\nX\r\n", "\r\r\nab\r\n"},
      {"BackslashOnLastLineStays",
       "#INCLUDE inc.txt\r\nX\r\n",
       "\r\na\\\r\n",
       {{"inc.txt", "#DEFINE X a\\"}}},
      {"ReplacementAsWritten", "#DEFINE A  x ;y  \r\nA\r\n", "\r\nx ;y  \r\n"},
      {"NameAtLineEndIsEmpty", "#DEFINE E\r\n#DEFINE F(A)\r\nx E y F(1)z\r\n",
       "\r\n\r\nx  y z\r\n"},
      {"NameAndBlankIsEmpty", "#DEFINE E \r\nx E y\r\n", "\r\nx  y\r\n"},
      {"NotInsideStringsCommentsWordsOrAfterEscapes",
       "#DEFINE A x\r\n\"A\" ;A\r\nbA A(A) \"s\"\\ A \\ A\r\n",
       "\r\n\"A\" ;A\r\nbA A(A) \"s\"\\ A \\ x\r\n"},
      {"InvocationAfterStringAndTab", "#DEFINE A x\r\n\"s\"\tA\r\n", "\r\n\"s\"\tx\r\n"},
      {"LastWordOfFileWithoutLineEnd", "#DEFINE A x\r\nA", "\r\nx"},
      {"FirstDefinitionWins", lines({"#DEFINE A 1", "#DEFINE A 2", "A"}), "\r\n\r\n1\r\n"},
      {"ArgumentsWithParenthesesAndQuotes", "#DEFINE F(A,B) [A|B]\r\nF((1,2),\"a,b\")\r\n",
       "\r\n[(1,2)|\"a,b\"]\r\n"},
      {"ArgumentsKeepBlanksAndEscapes", "#DEFINE F(A,B) <A><B>\r\nF( x ,\\,y)\r\n",
       "\r\n< x ><\\,y>\r\n"},
      {"ArgumentsOverLines", "#DEFINE F(A) [A]\r\nF(x\r\ny)\r\n", "\r\n[x\r\ny]\r\n"},
      {"InvocationInsideArguments", lines({"#DEFINE F(A) A A", "#DEFINE G x", "F(G)"}),
       "\r\n\r\nx x\r\n"},
      {"InvocationNeedsBlankBefore", lines({"#DEFINE F(A) [ A ]", "#DEFINE G x", "F(G) F(yG)"}),
       "\r\n\r\n[ x ] [ yG ]\r\n"},
      {"Include",
       "a\r\n#INCLUDE inc.txt junk\r\nb\r\n",
       "a\r\nx\r\ny\r\nb\r\n",
       {{"inc.txt", "x\r\ny"}}},
      {"IncludeWithLineEnd",
       "a\r\n#include\tinc.txt\r\nb\r\n",
       "a\r\nx\r\n\r\nb\r\n",
       {{"inc.txt", "x\r\n"}}},
      {"MacrosCrossInclusions",
       "#INCLUDE defs.txt\r\nA\r\n",
       "\r\n\r\nx\r\n",
       {{"defs.txt", "#DEFINE A x\r\n"}}},
      {"IncludedFileEndsAtItsEndMark",
       "#INCLUDE inc.txt\r\nb\r\n",
       "x\r\nb\r\n",
       {{"inc.txt", "x\x1Ay"}}},
  };
}

class PreprocessorTmp : public ::testing::TestWithParam<TmpCase> {};

TEST_P(PreprocessorTmp, ExactBytes) {
  const TmpCase& c = GetParam();
  compile_test::Outcome o = compile_test::compile(c.source, {"/K"}, c.files);
  ASSERT_TRUE(o.tmp_exists) << o.console;
  EXPECT_EQ(o.tmp, c.tmp) << o.console;
}

INSTANTIATE_TEST_SUITE_P(Sources, PreprocessorTmp, ::testing::ValuesIn(tmp_cases()),
                         [](const ::testing::TestParamInfo<TmpCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A large source passes through the 256-byte buffers unchanged.
TEST(PreprocessorTmpLarge, LongSourceCopiedExactly) {
  Bytes source = "[ASSIGN a]\r\n";
  for (int i = 0; i < 3000; ++i) source += "; comment line " + std::to_string(i) + "\r\n\r\n";
  source += "x";
  compile_test::Outcome o = compile_test::compile(source, {"/K"});
  EXPECT_EQ(o.code, 0) << o.console;
  EXPECT_EQ(o.tmp, source);
}

}  // namespace
