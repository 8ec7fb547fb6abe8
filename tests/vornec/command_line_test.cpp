// The command line: one table of tails and what they select.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vornec/frame.h"
#include "vornec_test_support.h"

namespace {

using vornec::Mode;

struct LineCase {
  const char* tail;  // the command tail as DOS keeps it, without its CR
  Mode mode;
  const char* source_name;
  const char* backup_name;
  int width;
  bool skip_preprocess;
  bool keep_tmp;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << '"' << c.tail << '"';
}

constexpr Mode H = Mode::kHelp, C = Mode::kCompile, D = Mode::kDecompile;

const LineCase kLines[] = {
    // tail                  mode source        backup        width  /N     /K
    {"", H, "", "", 70, false, false},
    {" keys.mac", D, "KEYS.MAC", "KEYS.BAK", 70, false, false},
    {" keys", C, "KEYS.", "KEYS.BAK", 70, false, false},
    {" keys.txt/k", C, "KEYS.TXT", "KEYS.BAK", 70, false, true},
    {" keys.txt /K /n", C, "KEYS.TXT", "KEYS.BAK", 70, true, true},
    // Help wins wherever it stands; a name before it is not kept apart.
    {" keys.mac /h", H, "KEYS.MAC", "KEYS.BAK", 70, false, false},
    {" /H keys.mac", H, "", "", 70, false, false},
    {" /w10 /h /k", H, "", "", 10, false, false},
    // Widths.
    {" keys.mac /W0", D, "KEYS.MAC", "KEYS.BAK", 0, false, false},
    {" keys.mac /W", D, "KEYS.MAC", "KEYS.BAK", 0, false, false},
    {" keys.mac /W300", D, "KEYS.MAC", "KEYS.BAK", 44, false, false},
    {" keys.mac /W7x0", D, "KEYS.MAC", "KEYS.BAK", 70, false, false},
    {" keys.mac /W256", D, "KEYS.MAC", "KEYS.BAK", 0, false, false},
    {" keys.mac /w12/n", D, "KEYS.MAC", "KEYS.BAK", 12, true, false},
    {" keys.mac/w5", D, "KEYS.MAC", "KEYS.BAK", 5, false, false},
    {" /W30 keys.mac /W40", D, "KEYS.MAC", "KEYS.BAK", 40, false, false},
    // /NK: N is the option, K a file name.
    {" /NK", C, "K.", "K.BAK", 70, true, false},
    // An unknown letter is skipped and the next one read in its place.
    {" a /XK", C, "A.", "A.BAK", 70, false, true},
    {" a /XYZ", C, "A.", "A.BAK", 70, false, false},
    {" a /X", C, "A.", "A.BAK", 70, false, false},
    // A blank or "/" after "/" ends the option; "/" at the end ends the scan.
    {" a / k", C, "K.", "K.BAK", 70, false, false},
    {" a //N", C, "A.", "A.BAK", 70, true, false},
    {" a /", C, "A.", "A.BAK", 70, false, false},
    // Two names: the second is used.
    {" one.txt two.txt", C, "TWO.TXT", "TWO.BAK", 70, false, false},
    {" one.mac two", C, "TWO.", "TWO.BAK", 70, false, false},
    // Tabs separate like blanks.
    {"\tkeys.mac\t/w9", D, "KEYS.MAC", "KEYS.BAK", 9, false, false},
    // Extensions: MAC must follow the first "."; a longer one counts.
    {" keys.macro", D, "KEYS.MACRO", "KEYS.BAK", 70, false, false},
    {" keys.ma", C, "KEYS.MA", "KEYS.BAK", 70, false, false},
    {" a.b.mac", C, "A.B.MAC", "A.BAK", 70, false, false},
    {" mac", C, "MAC.", "MAC.BAK", 70, false, false},
    {" .mac", D, ".MAC", ".BAK", 70, false, false},
    {" ..\\dir\\keys.mac", C, "..\\DIR\\KEYS.MAC", ".BAK", 70, false, false},
    {" c:\\keys.mac", D, "C:\\KEYS.MAC", "C:\\KEYS.BAK", 70, false, false},
    // Options only, or only blanks: compile mode without a name.
    {" /k", C, "", "", 70, false, true},
    {" ", C, "", "", 70, false, false},
};

class CommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, Parses) {
  const LineCase& c = GetParam();
  uint8_t psp[pc::dos::kPspSize] = {};
  const size_t n = std::strlen(c.tail);
  std::memcpy(psp + pc::dos::kPspTail, c.tail, n);
  psp[pc::dos::kPspTail + n] = '\r';
  psp[pc::dos::kPspTailLength] = static_cast<uint8_t>(n);
  vornec::RunContext run;
  Mode mode = Mode::kCompile;
  ASSERT_EQ(vornec::parse_command_line(run, psp, &mode), vornec::Status::kOk);
  EXPECT_EQ(mode, c.mode);
  EXPECT_STREQ(run.options.source_name, c.source_name);
  EXPECT_STREQ(run.options.backup_name, c.backup_name);
  EXPECT_EQ(run.options.wrap_width, c.width);
  EXPECT_EQ(run.options.skip_preprocess, c.skip_preprocess);
  EXPECT_EQ(run.options.keep_tmp, c.keep_tmp);
}

INSTANTIATE_TEST_SUITE_P(Tails, CommandLine, ::testing::ValuesIn(kLines));

// A tail with no carriage return in the prefix's 127 bytes.
TEST(CommandLineErrors, TailWithoutCarriageReturnIsBad) {
  uint8_t psp[pc::dos::kPspSize] = {};
  std::memset(psp + pc::dos::kPspTail, 'a', pc::dos::kPspSize - pc::dos::kPspTail);
  vornec_test::CaptureConsole console;
  pc::dos::set_console(&console);
  vornec::RunContext run;
  Mode mode = Mode::kHelp;
  EXPECT_EQ(vornec::parse_command_line(run, psp, &mode), vornec::Status::kStop);
  pc::dos::set_console(nullptr);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(console.text, "ERROR: Bad command line");
}

// The longest name that fits and the backup name formed from it.
TEST(CommandLineErrors, LongestNameKeepsItsExtension) {
  uint8_t psp[pc::dos::kPspSize] = {};
  const std::string name(125, 'x');  // 126 bytes with the blank, then the CR
  std::memcpy(psp + pc::dos::kPspTail + 1, name.data(), name.size());
  psp[pc::dos::kPspTail] = ' ';
  psp[pc::dos::kPspTail + 126] = '\r';
  vornec::RunContext run;
  Mode mode = Mode::kHelp;
  ASSERT_EQ(vornec::parse_command_line(run, psp, &mode), vornec::Status::kOk);
  EXPECT_EQ(std::string(run.options.source_name), std::string(125, 'X') + ".");
  EXPECT_EQ(std::string(run.options.backup_name), std::string(125, 'X') + ".BAK");
}

// Through the binary: arguments longer than the tail holds, and the help of
// an empty command line.
TEST(CommandLineBinary, TooLongArgumentsAreABadCommandLine) {
  vornec_test::TempDir dir;
  const auto r = vornec_test::run_binary({std::string(130, 'a')});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.console, vornec_test::as_stdout(vornec_test::banner()) + "ERROR: Bad command line\n");
}

TEST(CommandLineBinary, NoNameIsCannotOpenSourceFile) {
  vornec_test::TempDir dir;
  const auto r = vornec_test::run_binary({"/k"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.console,
            vornec_test::as_stdout(vornec_test::banner()) + "ERROR: Cannot open source file\n");
}

}  // namespace
