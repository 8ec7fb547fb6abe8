// Source text in, exact macro file bytes out: the statement compiler, the
// key conversions and the macro image, run through the whole program.
#include <gtest/gtest.h>

#include "compile_test_support.h"

namespace {

using compile_test::Bytes;
using compile_test::compile;
using compile_test::mac;
using compile_test::record;
using vornec_test::words;

constexpr uint16_t kAltA = 0x1E00, kAltR = 0x1300, kAltZ = 0x2C00, kHome = 0x4700;
constexpr uint16_t KEY_a = 0x1E61, KEY_b = 0x3062, KEY_x = 0x2D78, KEY_y = 0x1579;
constexpr uint16_t kSpace = 0x3920;
constexpr uint16_t kIf = 0xD600, kLoop = 0xD700, kEndLoop = 0xD800, kOther = 0xD900;
constexpr uint16_t kFt = 0x1400, kFe = 0x2100, kFend = 0x1C0D;

struct ImageCase {
  const char* name;
  Bytes source;
  Bytes image;
};

// A source of one macro on the key "a" with an empty description and `body`,
// and the image of it.
ImageCase body_case(const char* name, const Bytes& body, const std::vector<uint16_t>& keys) {
  return {name, "[ASSIGN a]" + body, mac({record(KEY_a, "", keys)})};
}

std::vector<ImageCase> image_cases() {
  std::vector<ImageCase> cases = {
      {"Empty", "", words({0x6D6D, 0})},
      {"OnlyBlanksAndComments", " \t\r\n; nothing here\r\n  ;[ASSIGN a]\r\n", words({0x6D6D, 0})},
      {"AltZGoHome", "[ASSIGN <Alt Z> Go]\r\n<Home>\r\n",
       Bytes("\x6D\x6D\x00\x2C\x08\x00\x03\x47\x6F\x20\x00\x47\x00\x00\x00\x00", 16)},
      {"OneSpaceDescription", "[ASSIGN <Alt Z>]", mac({record(kAltZ, " ", {})})},
      {"CommentBetweenKeyAndDescription", "[ASSIGN <Alt Z> ; the key\r\n   Go]",
       mac({record(kAltZ, "Go ", {})})},
      {"PlainKeyAndSpacedDescription", "[ASSIGN x Go to A1]",
       mac({record(KEY_x, "Go to A1 ", {})})},
      {"LettersOfAssignSpreadOut", "[a S s\r\n I g N\tx]", mac({record(KEY_x, " ", {})})},
      {"NoBlankBeforeKey", "[ASSIGNx]", mac({record(KEY_x, " ", {})})},
      {"Description24", "[ASSIGN a 123456789012345678901234]",
       mac({record(KEY_a, "123456789012345678901234 ", {})})},
      {"Description25", "[ASSIGN a 1234567890123456789012345]",
       mac({record(KEY_a, "1234567890123456789012345", {})})},
      {"DescriptionDropsLineCharacters", "[ASSIGN a A\tb\r\nc ;d]",
       mac({record(KEY_a, "Abc ;d", {})})},
      {"DescriptionEscapes", "[ASSIGN a x\\]y\\\\]", mac({record(KEY_a, "x]y\\", {})})},
      {"TwoRecordsSameKey", "[ASSIGN a one]x[ASSIGN a two]y",
       mac({record(KEY_a, "one", {KEY_x}), record(KEY_a, "two", {KEY_y})})},
      {"FourHundredAndNinetyFourBytes", "[ASSIGN a]" + std::string(2041, 'x'),
       mac({record(KEY_a, "", std::vector<uint16_t>(2041, KEY_x))})},
  };
  const std::vector<ImageCase> bodies = {
      body_case("StringKeepsSpaces", "\"a b\"", {KEY_a, kSpace, KEY_b}),
      body_case("OutsideQuotesSpacesVanish", "a b", {KEY_a, KEY_b}),
      body_case("StringOverLines", "\"a\r\n\tb;\"", {KEY_a, KEY_b, 0x273B}),
      body_case("HelloWorld", "Hello World",
                {0x2348, 0x1265, 0x266C, 0x266C, 0x186F, 0x1157, 0x186F, 0x1372, 0x266C, 0x2064}),
      body_case("Escapes", "\\[\\<\\\"\\;\\\\\\]>]\\ \r\n x",
                {0x1A5B, 0x333C, 0x2822, 0x273B, 0x2B5C, 0x1B5D, 0x343E, 0x1B5D, KEY_x}),
      body_case("NextKeyRun", "[IF NextKey(y) THEN Run(<Alt A>)]",
                {kIf, 0xC004, KEY_y, kAltA, kFe}),
      body_case("Formula", "[IF (A1>0) THEN EndMacro ELSE QuitMacros]",
                {kIf, 0xC423, 0x1E41, 0x0231, 0x343E, 0x0B30, kFend, kFt, kFe}),
      body_case("FormulaLosesBlanksAndNests", "[IF ( (a \"b\" ) + 1\\;\\] ) THEN Continue]",
                {kIf, 0xC444, 0x0A28, 0x1E61, 0x2822, 0x3062, 0x2822, 0x0B29, 0x0D2B, 0x0231,
                 0x273B, 0x1B5D, kFend, kFt, kFe}),
      body_case("EmptyFormula", "[IF () THEN Continue]", {kIf, 0xC444, kFend, kFt, kFe}),
      body_case("KeywordsWithoutBlanks", "[IFZEROTHENENDMACRO]", {kIf, 0xC324, kFt, kFe}),
      body_case("KeywordsInLowerCase", "[if zero then endmacro]", {kIf, 0xC324, kFt, kFe}),
      body_case("CursorKeyGoto", "[IF CursorKey(<Home>) THEN Goto(b) ELSE Run(<Alt Z>)]",
                {kIf, 0xC110, kHome, KEY_b, kAltZ}),
      body_case("EveryPlainCondition",
                "[IF Occupied THEN EndMacro][IF Zero THEN QuitMacros][IF Found THEN Continue]"
                "[IF WithNote THEN Run(a)][IF TextEnd THEN Goto(a)][IF ThreeD THEN EndMacro ELSE "
                "EndMacro]",
                {kIf, 0xC224, kFt,   kFe, kIf, 0xC334, kFt,   kFe, kIf, 0xC544, kFt, kFe,
                 kIf, 0xC604, KEY_a, kFe, kIf, 0xC714, KEY_a, kFe, kIf, 0xC822, kFt, kFe}),
      body_case("KeyOperandLessThan", "[IF NextKey(<) THEN Continue]",
                {kIf, 0xC044, 0x333C, kFt, kFe}),
      body_case("KeyOperandEscapedParen", "[IF NextKey(\\)) THEN Continue]",
                {kIf, 0xC044, 0x0B29, kFt, kFe}),
      body_case("KeyOperandCommentInBlock", "[IF NextKey( ; a comment ]\r\n x ) THEN Continue]",
                {kIf, 0xC044, KEY_x, kFt, kFe}),
      body_case("LoopAndLoopExit", "<Loop>x[IF Found THEN LoopExit ELSE LoopExit]<EndLoop>",
                {kLoop, KEY_x, kIf, 0xC555, kFt, kFe, kEndLoop}),
      body_case("NestedLoops", "<Loop><Loop><EndLoop><EndLoop>",
                {kLoop, kLoop, kEndLoop, kEndLoop}),
      body_case("Other", "<Other>", {kOther}),
      body_case("AltCtrlShift",
                "<Alt F><Alt F1><Alt F10><Alt 1><Alt 0><Alt -><Alt =><Ctrl F><Ctl A><Ctrl PrtSc>"
                "<Ctrl ^><Ctrl _><Ctrl [><Ctrl \\\\><Ctrl ]><Ctrl Home><Shift Tab><Shift F10>",
                {0x2100, 0x6800, 0x7100, 0x7800, 0x8100, 0x8200, 0x8300, 0x2106, 0x1E01, 0x7200,
                 0x071E, 0x0C1F, 0x1A1B, 0x2B1C, 0x1B1D, 0x7700, 0x0F00, 0x5D00}),
      body_case("NamesAnyCaseAndSpacing", "<home><HOME><H o m e><alt\r\n  z><Alt ;c\r\n Z>",
                {kHome, kHome, kHome, kAltZ, kAltZ}),
      body_case("FirstNameOfTableWins", "<Loop><F10><F1><End><EndLoop>",
                {kLoop, 0x4400, 0x3B00, 0x4F00, kEndLoop}),
      body_case("InputFastLiteral", "<Input><Fast><Literal><BackTab>",
                {0x2F16, 0x2D18, 0x2B1C, 0x0F00}),
      body_case("GreyPadAndFriends",
                "<Grey+><Gray-><GREY*><Pad5><Pad.><Cr><Enter><Spc><Space><Tab>",
                {0x4E2B, 0x4A2D, 0x372A, 0x4C35, 0x532E, 0x1C0D, 0x1C0D, 0x3920, 0x3920, 0x0F09}),
  };
  cases.insert(cases.end(), bodies.begin(), bodies.end());
  cases.push_back({"RestartIsTheMacrosKey",
                   "[ASSIGN <Alt R>]<Restart>[IF Zero THEN Run(<Restart>)]",
                   mac({record(kAltR, "", {kAltR, kIf, 0xC304, kAltR, kFe})})});
  return cases;
}

class CompileImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(CompileImage, ExactBytes) {
  const ImageCase& c = GetParam();
  compile_test::Outcome o = compile(c.source);
  EXPECT_EQ(o.code, 0) << o.console;
  EXPECT_EQ(o.console, "");
  ASSERT_TRUE(o.mac_exists);
  EXPECT_EQ(o.mac, c.image);
  // Without the preprocessor the same text (no directives in it) compiles alike.
  compile_test::Outcome n = compile(c.source, {"/N"});
  EXPECT_EQ(n.code, 0) << n.console;
  EXPECT_EQ(n.mac, c.image);
  EXPECT_FALSE(n.tmp_exists);
}

INSTANTIATE_TEST_SUITE_P(Sources, CompileImage, ::testing::ValuesIn(image_cases()),
                         [](const ::testing::TestParamInfo<ImageCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(CompileImage, RealBinaryWritesTheSameFile) {
  vornec_test::TempDir dir;
  vornec_test::write_file("keys.txt", "[ASSIGN <Alt Z> Go]\r\n<Home>\r\n");
  vornec_test::RunResult r = vornec_test::run_binary({"keys.txt"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.console, vornec_test::as_stdout(vornec_test::banner()));
  EXPECT_EQ(vornec_test::read_file("keys.mac"),
            Bytes("\x6D\x6D\x00\x2C\x08\x00\x03\x47\x6F\x20\x00\x47\x00\x00\x00\x00", 16));
  EXPECT_FALSE(vornec_test::exists("keys.tmp"));
}

}  // namespace
