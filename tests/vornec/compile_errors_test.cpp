// Source text in, (file, line, message) out: every error of the key
// conversions, the preprocessor and the statement compiler, with the
// position the line map gives, inside included files too. Every error
// returns 1 and writes no macro file.
#include <gtest/gtest.h>

#include "compile_test_support.h"

namespace {

using compile_test::at_line;
using compile_test::Bytes;
using compile_test::compile;
using compile_test::lines;

using Files = std::vector<std::pair<std::string, Bytes>>;

struct ErrorCase {
  std::string name;
  Bytes source;
  std::string console;  // after the banner
  Files files = {};
  std::vector<std::string> options = {};
};

std::string keys(int line, const std::string& message) {
  return at_line("KEYS.TXT", line, message);
}

std::string many(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// Definitions F0, F1, ... one per line.
std::string definitions(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "#DEFINE F" + std::to_string(i) + " x\r\n";
  return s;
}

std::string parameter_list(int n) {
  std::string s = "(";
  for (int i = 0; i < n; ++i) s += (i ? ",P" : "P") + std::to_string(i);
  return s + ")";
}

std::vector<ErrorCase> statement_cases() {
  const std::string A = "[ASSIGN a]";
  return {
      {"KeyBeforeFirstAssign", "x[ASSIGN a]",
       keys(1, "Must not have any keys before first [ASSIGN")},
      {"EscapedBracketFirst", "\\[ASSIGN a]",
       keys(1, "Must not have any keys before first [ASSIGN")},
      {"ConditionalBeforeAssign", "\r\n\r\n[IF Zero THEN EndMacro]",
       keys(3, "Must not have any keys before first [ASSIGN")},
      {"EndAfterBracket", A + "\r\n[", keys(2, "End of file in control structure")},
      {"EmptyControlStructure", A + "[ ; comment\r\n]", keys(2, "Empty control structure")},
      {"UnknownKeyword", A + "[WHILE\r\n x]", keys(2, "Unknown control structure keyword")},
      {"EndInConditional", A + "[IF Zero\r\n", keys(2, "Unexpected end of file")},
      {"EndInSpecialKey", A + "<Home", keys(1, "Unexpected end of file")},
      {"ControlTextOf511", A + "[IF" + std::string(509, 'x') + "]", keys(1, "Text too long")},
      {"ControlTextOf510", A + "[IF" + std::string(508, 'x') + "]",
       keys(1, "Unrecognized IF condition")},
      {"BracketTextOf49", A + "<" + std::string(49, 'x') + ">", keys(1, "Text too long")},
      {"BracketTextOf48", A + "<" + std::string(48, 'x') + ">",
       keys(1, "Special key not recognized")},
      {"EndInWordAssign", "[ASSI", keys(1, "End of file in assignment")},
      {"EndBeforeKey", "[ASSIGN \r\n", keys(2, "End of file in assignment")},
      {"NotAssign", "[ASSIGX a]", keys(1, "Expecting ASSIGN!")},
      {"EndInDescription", "[ASSIGN a Go\r\n", keys(2, "End of file in description")},
      {"Description26", "[ASSIGN a 12345678901234567890123456]", keys(1, "Description too big")},
      {"UnknownCondition", A + "[IF Sunny THEN EndMacro]", keys(1, "Unrecognized IF condition")},
      {"TwoKeysInNextKey", A + "[IF NextKey(xy) THEN EndMacro]",
       keys(1, "No closing parenthesis for conditional")},
      {"NoKeyInNextKey", A + "[IF NextKey(]", keys(1, "No closing parenthesis for conditional")},
      {"UnbalancedFormula", A + "[IF ((A1) THEN EndMacro]",
       keys(1, "Unbalanced parentheses in formula")},
      {"NoThen", A + "[IF Zero ELSE EndMacro]", keys(1, "No THEN found in conditional")},
      {"NoTrueAction", A + "[IF Zero THEN Stop]",
       keys(1, "No (true) action keyword found in conditional")},
      {"SecondThen", A + "[IF Zero THEN Continue THEN Run(x)]",
       keys(1, "Not a valid ELSE construct")},
      {"NoFalseAction", A + "[IF Zero THEN Continue ELSE]",
       keys(1, "No (false) action keyword found in conditional")},
      {"JunkAfterElse", A + "[IF Zero THEN Run(x) ELSE EndMacro junk]",
       keys(1, "Extraneous characters found in conditional")},
      {"TwoKeysInRun", A + "[IF Zero THEN Run(xy)]", keys(1, "No closing parenthesis for action")},
      {"NoKeyInGoto", A + "[IF Zero THEN Goto(]", keys(1, "No closing parenthesis for action")},
      {"LoopExitOutsideLoop", A + "[IF Found THEN LoopExit]",
       keys(1, "Loop Exit must occur inside a loop")},
      {"LoopExitAfterLoopClosed", A + "<Loop><EndLoop>[IF Found THEN Continue ELSE LoopExit]",
       keys(1, "Loop Exit must occur inside a loop")},
      {"EndInString", A + "\"abc\r\n", keys(2, "End of file in string")},
      {"UnclosedLoopAtNextAssign", A + "<Loop>\r\nx\r\n[ASSIGN b]",
       keys(3, "Unclosed loop condition")},
      {"UnclosedLoopAtEnd", A + "<Loop>\r\nx\r\n", keys(3, "Unclosed loop condition")},
      {"NulInBody", A + Bytes("x\0", 2), keys(1, "Null character in source")},
      {"NulInDescription", Bytes("[ASSIGN a x\0]", 13), keys(1, "Null character in source")},
      {"NulInString", A + Bytes("\"\0\"", 3), keys(1, "Null character in source")},
      {"RestartAsAssignKey", "[ASSIGN <Restart>]",
       keys(1, "<Restart> cannot be the key of an [ASSIGN")},
  };
}

std::vector<ErrorCase> key_cases() {
  const std::string A = "[ASSIGN a]\r\n";
  return {
      {"NoSuchName", A + "<Sp>", keys(2, "Special key not recognized")},
      {"PrtScAlone", A + "<PrtSc>", keys(2, "Special key not recognized")},
      {"PageUpIsPageup", A + "<Page Up>", keys(2, "Special key not recognized")},
      {"AltAlone", A + "<Alt>", keys(2, "Illegal Alt combination")},
      {"AltBang", A + "<Alt !>", keys(2, "Illegal Alt combination")},
      {"CtrlAt", A + "<Ctrl @>", keys(2, "Illegal Ctrl combination")},
      {"CtrlDigit", A + "<Ctrl 1>", keys(2, "Illegal Ctrl combination")},
      {"ShiftLetter", A + "<Shift A>", keys(2, "Illegal Shift combination")},
      {"EndLoopFirst", A + "<EndLoop><Loop>", keys(2, "<EndLoop> found without matching <Loop>")},
      {"Homer", A + "<Homer>", keys(2, "Extraneous characters in special key")},
      {"F11", A + "<F11>", keys(2, "Extraneous characters in special key")},
      {"AltF11", A + "<Alt F11>", keys(2, "Extraneous characters in special key")},
      {"KeyOperandWithoutBracket", A + "[IF Zero THEN Run(<Home)]",
       keys(2, "Extraneous characters in special key")},
      {"AssignKeyName", "\r\n[ASSIGN <Sp>]", keys(2, "Special key not recognized")},
  };
}

std::vector<ErrorCase> preprocessor_cases() {
  const std::string long_name(4000, 'N');
  const std::string long_text(4000, 'r');
  Bytes self_include = "#INCLUDE self.txt\r\n";
  Bytes long_include_name = many(".\\", 600) + "inc.txt";
  return {
      {"TooManyDefines", definitions(256), keys(256, "Too many #DEFINEs")},
      {"NoName", "\r\n#DEFINE\r\n", keys(2, "No name given in #DEFINE command")},
      {"OnlyBlanksAfterDefine", "#define  \t \r\n", keys(1, "No name given in #DEFINE command")},
      {"ParameterListUnclosed", "#DEFINE F(A x\r\n",
       keys(1, "End of line in #DEFINE parameter list")},
      {"ExtraAfterParameterList", "#DEFINE F(A)x\r\n",
       keys(1, "Extra characters past #DEFINE parameter list")},
      {"NameSpaceExhausted",
       lines({"#DEFINE A" + long_name + " x", "#DEFINE B" + long_name + " x",
              "#DEFINE C" + long_name + " x"}),
       keys(3, "Text macro name space exhausted")},
      {"ReplacementSpaceExhausted",
       lines({"#DEFINE A " + long_text, "#DEFINE B " + long_text, "#DEFINE C " + long_text,
              "#DEFINE D " + long_text, "#DEFINE E " + long_text}),
       keys(5, "Replacement text space exhausted")},
      {"LineTooLong", "#DEFINE X " + std::string(4092, 'r') + "\r\n", keys(1, "Line was too long")},
      {"ContinuedLineTooLong",
       lines({"#DEFINE X " + std::string(3000, 'r') + "\\", std::string(1100, 's')}),
       keys(2, "Line was too long")},
      {"IncludeOnLastLine",
       "[ASSIGN a]\r\n#INCLUDE inc.txt",
       keys(2, "#INCLUDE directive found on last line of file"),
       {{"inc.txt", "x"}}},
      {"FileNameSpaceExhausted",
       lines({"#INCLUDE " + long_include_name, "#INCLUDE " + long_include_name}),
       keys(2, "#INCLUDE filename space exhausted"),
       {{"inc.txt", "x"}}},
      {"FiftiethInclusion",
       many("#INCLUDE e.txt\r\n", 50),
       keys(50, "#INCLUDE line control space exhausted"),
       {{"e.txt", ""}}},
      {"DeepSelfInclusionRunsOutOfHandles",
       self_include,
       "ERROR: Cannot open source file",
       {{"self.txt", self_include}}},
      {"EndInArgumentList", "#DEFINE F(A) x\r\nF(1\r\n", keys(3, "End of file in argument list")},
      {"ArgumentListTooLong", "#DEFINE F(A) x\r\nF(" + std::string(4100, 'a') + ")",
       keys(2, "Argument list is too long")},
      {"ExpansionSpaceExhausted",
       lines({"#DEFINE A " + std::string(3000, 'r'), "#DEFINE B A A", "B"}),
       keys(3, "Expansion space exhausted")},
      {"TooManyArguments",
       lines({"#DEFINE F" + parameter_list(128) + " x", "F(" + many("a,", 127) + "a)"}),
       keys(2, "Text macro has too many arguments")},
      {"InnerInvocationUnclosed", lines({"#DEFINE F(A) G(A", "#DEFINE G(B) x", "F(1)"}),
       keys(3, "End of line found in argument list")},
      {"ArgumentCountDiffers", lines({"#DEFINE F(A) x", "", "F(1,2)"}),
       keys(3, "Number of parameters different from definition")},
      {"ArgumentCountSpansLines", lines({"#DEFINE F(A) x", "F(1,", "2)"}),
       keys(3, "Number of parameters different from definition")},
      {"EmptyParameterList", "#DEFINE F() x\r\n", keys(1, "Empty parameter name in #DEFINE")},
      {"EmptyParameterName", "#DEFINE F(A,,B) x\r\n", keys(1, "Empty parameter name in #DEFINE")},
      {"TrailingEmptyParameter", "#DEFINE F(A, ) x\r\n",
       keys(1, "Empty parameter name in #DEFINE")},
      {"SelfReproducingMacro", lines({"#DEFINE A A", "", "A"}),
       keys(3, "Text macro expansion does not end")},
      {"MacrosReproducingEachOther", lines({"#DEFINE A B", "#DEFINE B A", "A"}),
       keys(3, "Text macro expansion does not end")},
      {"SelfReproducingWithParameters", lines({"#DEFINE F(X) F(X)", "F(1)"}),
       keys(2, "Text macro expansion does not end")},
      {"NulInDefinition", Bytes("#DEFINE A \0\r\n", 13), keys(1, "Null character in source")},
      {"NulInArguments", Bytes("#DEFINE F(A) x\r\nF(\0)", 20), keys(2, "Null character in source")},
  };
}

// Positions through inclusions and the line map.
std::vector<ErrorCase> position_cases() {
  std::vector<std::string> main_lines(9, "");
  main_lines[0] = "[ASSIGN a]";
  std::vector<std::string> with_include = main_lines;
  with_include.push_back("#INCLUDE inc.txt");  // line 10
  with_include.push_back("x");                 // line 11
  with_include.push_back("<Sp>");              // line 12
  return {
      {"ErrorInIncludedFile",
       lines(with_include),
       at_line("inc.txt", 3, "Special key not recognized"),
       {{"inc.txt", lines({"x", "y", "<Sp>"})}}},
      {"ErrorAfterInclusion",
       lines(with_include),
       keys(12, "Special key not recognized"),
       {{"inc.txt", lines({"x", "y", "z"})}}},
      {"IncludedFileWithoutLastLineEnd",
       lines(with_include),
       keys(12, "Special key not recognized"),
       {{"inc.txt", "x\r\ny"}}},
      {"NameAsWrittenInTheDirective",
       "[ASSIGN a]\r\n#include Inc.Txt\r\n",
       at_line("Inc.Txt", 2, "Special key not recognized"),
       {{"inc.txt", "\r\n<Sp>\r\n"}}},
      {"PreprocessorErrorInIncludedFile",
       lines({"#DEFINE F(A) x", "[ASSIGN a]", "#INCLUDE inc.txt"}),
       at_line("inc.txt", 2, "Number of parameters different from definition"),
       {{"inc.txt", lines({"x", "F(1,2)"})}}},
      {"NestedInclusions",
       lines({"[ASSIGN a]", "#INCLUDE one.txt", "x"}),
       at_line("one.txt", 3, "Special key not recognized"),
       {{"one.txt", lines({"x", "#INCLUDE two.txt", "<Sp>"})}, {"two.txt", lines({"y", "z"})}}},
      {"ErrorInNestedInclusion",
       lines({"[ASSIGN a]", "#INCLUDE one.txt", "x"}),
       at_line("two.txt", 2, "Illegal Alt combination"),
       {{"one.txt", lines({"x", "#INCLUDE two.txt", "<Sp>"})}, {"two.txt", "y\r\n<Alt>\r\n"}}},
      {"DefinitionsKeepLineNumbers",
       lines({"#DEFINE A <Home>", "#DEFINE B(X) X \\", "   X", "[ASSIGN a] A B(1)", "<Sp>"}),
       keys(5, "Special key not recognized")},
      {"ArgumentLineEndsDropped", lines({"#DEFINE F(A) <Home>", "[ASSIGN a] F(", "", "1)", "<Sp>"}),
       keys(5, "Special key not recognized")},
      {"ArgumentLineEndsRepeated", lines({"#DEFINE F(A) A A A", "[ASSIGN a] F(x", "y)", "<Sp>"}),
       keys(4, "Special key not recognized")},
      {"MissingIncludedFile", "#INCLUDE none.txt\r\n", "ERROR: Cannot open source file"},
      {"SkipPreprocessKeepsDirectivesAsText",
       "#DEFINE A x\r\n[ASSIGN a]",
       keys(1, "Must not have any keys before first [ASSIGN"),
       {},
       {"/N"}},
      {"SkipPreprocessPositions",
       "[ASSIGN a]\r\n\r\n<Sp>",
       keys(3, "Special key not recognized"),
       {},
       {"/N"}},
      {"MacroFileTooBig", "[ASSIGN a]" + std::string(2042, 'x'), "ERROR: Macro file is too big"},
      {"NoSourceFile", "", "ERROR: Cannot open source file", {}, {"/K"}},
  };
}

class CompileError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CompileError, ReportsFileLineAndMessage) {
  const ErrorCase& c = GetParam();
  vornec_test::TempDir dir;
  compile_test::Outcome o;
  if (c.name == "NoSourceFile") {
    vornec_test::RunResult r = vornec_test::run_in_process({"missing.txt"});
    o.code = r.code;
    o.console = r.console.substr(vornec_test::banner().size());
  } else {
    o = compile_test::compile_here(c.source, c.options, c.files);
  }
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.console, c.console);
  EXPECT_FALSE(o.mac_exists);
  EXPECT_FALSE(o.tmp_exists);
}

std::string case_name(const ::testing::TestParamInfo<ErrorCase>& param_info) {
  return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Statements, CompileError, ::testing::ValuesIn(statement_cases()),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Keys, CompileError, ::testing::ValuesIn(key_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Preprocessor, CompileError, ::testing::ValuesIn(preprocessor_cases()),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Positions, CompileError, ::testing::ValuesIn(position_cases()), case_name);

// The real binary reports the same, with the standard console's line ends.
TEST(CompileErrorBinary, ErrorInIncludedFile) {
  vornec_test::TempDir dir;
  vornec_test::write_file("keys.txt", "[ASSIGN a]\r\n#INCLUDE inc.txt\r\n");
  vornec_test::write_file("inc.txt", "\r\n\r\n<Alt>\r\n");
  vornec_test::RunResult r = vornec_test::run_binary({"keys.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.console, vornec_test::as_stdout(vornec_test::banner()) +
                           "inc.txt(00003)\nERROR: Illegal Alt combination\n");
}

TEST(CompileErrorBinary, SourceNamedLikeTheTemporaryFileIsLeftAlone) {
  vornec_test::TempDir dir;
  vornec_test::write_file("keys.tmp", "[ASSIGN a]x");
  vornec_test::RunResult r = vornec_test::run_binary({"keys.tmp"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.console, vornec_test::as_stdout(vornec_test::banner()) +
                           "ERROR: Source file must not have the extension TMP\n");
  EXPECT_EQ(vornec_test::read_file("keys.tmp"), "[ASSIGN a]x");
  // With /N there is no temporary file, and the source compiles.
  r = vornec_test::run_binary({"keys.tmp", "/N"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(vornec_test::exists("keys.mac"));
}

}  // namespace
