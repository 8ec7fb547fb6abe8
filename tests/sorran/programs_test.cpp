// The programs end to end: hlpbuild makes help files from screen files and
// sorran lists them, to a file, the screen or the printer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kBin = SUITE_BIN_DIR;
const std::string kData = std::string(SUITE_SOURCE_DIR) + "/tests/sorran/data";
const std::string kExample = std::string(SUITE_SOURCE_DIR) + "/examples/help";
const char kMenu[] =
    "SORRAN Version 0.10 - list the Tolvacalc help screens\r\n\n"
    "Type\tP\tfor printer\r\n\tS\tfor screen\r\n\tESC\tto exit\r\n\n"
    "To send output to a file, run SORRAN filename\r\n\n";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// As the standard handles show a text: CR LF as LF, and the last line ended.
std::string shown(std::string text) {
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

bool exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

struct Outcome {
  int rc;
  std::string out, err;
};

class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir_template[] = "/tmp/sorranXXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
  }
  void TearDown() override { EXPECT_EQ(std::system(("rm -rf " + dir_).c_str()), 0); }

  // Runs a shell command line in the temporary folder, standard input from
  // `input`, and captures both outputs.
  Outcome run(const std::string& command, const std::string& input = "") {
    { std::ofstream(dir_ + "/.in", std::ios::binary) << input; }
    const std::string line = "cd " + dir_ + " && { " + command + "\n} <.in >.out 2>.err";
    const int status = std::system(line.c_str());
    return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir_ + "/.out"),
                   slurp(dir_ + "/.err")};
  }

  Outcome build_fixture() { return run(kBin + "/hlpbuild TOLVA.HLP " + kData + "/screens/*.scr"); }

  std::string dir_;
};

TEST_F(ProgramsTest, BuildThenListIntoAFile) {
  const Outcome b = build_fixture();
  ASSERT_EQ(b.rc, 0) << b.err;
  EXPECT_EQ(b.err, "");
  const Outcome r = run("mkdir help && mv tolva.hlp help/ && TVHELP=' " + dir_ + "/help' " + kBin +
                        "/sorran out.txt");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(slurp(dir_ + "/out.txt"), slurp(kData + "/expected.txt"));
  // TOLVA names the folder when TVHELP is not set.
  const Outcome t = run("env -u TVHELP TOLVA=" + dir_ + "/help/ " + kBin + "/sorran out2.txt");
  EXPECT_EQ(slurp(dir_ + "/out2.txt"), slurp(kData + "/expected.txt"));
}

TEST_F(ProgramsTest, HelpFileInTheCurrentFolder) {
  ASSERT_EQ(build_fixture().rc, 0);
  const Outcome r = run("env -u TVHELP -u TOLVA TVHELPX=/nowhere " + kBin + "/sorran out.txt");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(slurp(dir_ + "/out.txt"), slurp(kData + "/expected.txt"));
}

TEST_F(ProgramsTest, MissingHelpFile) {
  const Outcome r = run("TVHELP=" + dir_ + "/nowhere " + kBin + "/sorran out.txt");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "\nTOLVA.HLP not found\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(exists(dir_ + "/out.txt"));
}

TEST_F(ProgramsTest, OutputFileCannotBeCreated) {
  ASSERT_EQ(build_fixture().rc, 0);
  const Outcome r = run("TVHELP=" + dir_ + " " + kBin + "/sorran nodir/out.txt");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "\nCannot open output file\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(ProgramsTest, MenuToTheScreen) {
  ASSERT_EQ(build_fixture().rc, 0);
  struct Case {
    const char* keys;
    bool listed;
  } cases[] = {{"s", true},
               {"zS", true},
               {"\x1b"
                "s",
                false},
               {"", false},
               {"q", false}};
  for (const Case& c : cases) {
    const Outcome r = run("TVHELP=" + dir_ + " " + kBin + "/sorran", c.keys);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.err, shown(kMenu));
    EXPECT_EQ(r.out, c.listed ? shown(slurp(kData + "/expected.txt")) : "") << c.keys;
  }
}

TEST_F(ProgramsTest, PrinterIsTheLpSpooler) {
  ASSERT_EQ(build_fixture().rc, 0);
  ASSERT_EQ(
      run("mkdir bin && printf '#!/bin/sh\\ncat > \"$0.job\"\\n' > bin/lp && chmod +x bin/lp").rc,
      0);
  const Outcome r = run("PATH=" + dir_ + "/bin:$PATH TVHELP=" + dir_ + " " + kBin + "/sorran", "p");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.err, shown(kMenu));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(slurp(dir_ + "/bin/lp.job"), slurp(kData + "/expected.txt"));

  // A spooler that fails.
  ASSERT_EQ(run("printf '#!/bin/sh\\ncat >/dev/null; exit 1\\n' > bin/lp").rc, 0);
  const Outcome f = run("PATH=" + dir_ + "/bin:$PATH TVHELP=" + dir_ + " " + kBin + "/sorran", "P");
  EXPECT_EQ(f.err, shown(std::string(kMenu) + "\r\nPrinter failure\r\n"));
}

TEST_F(ProgramsTest, NoSpooler) {
  ASSERT_EQ(build_fixture().rc, 0);
  const Outcome r = run("PATH=/nonexistent TVHELP=" + dir_ + " " + kBin + "/sorran", "P");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, shown(std::string(kMenu) +
                         "\r\nNo printer: the print spooler command lp was not found\r\n"));
  EXPECT_EQ(r.out, "");
}

TEST_F(ProgramsTest, ExampleHelpFileIsReproducedAndListed) {
  const Outcome b = run(kBin + "/hlpbuild EXAMPLE.HLP " + kExample + "/screens/*.scr");
  ASSERT_EQ(b.rc, 0) << b.err;
  EXPECT_EQ(slurp(dir_ + "/example.hlp"), slurp(kExample + "/TOLVA.HLP"));
  const Outcome r = run("TVHELP=" + kExample + " " + kBin + "/sorran out.txt");
  EXPECT_EQ(slurp(dir_ + "/out.txt"), slurp(kExample + "/TOLVA.TXT"));
}

TEST_F(ProgramsTest, HlpbuildFailuresKeepTheOldFile) {
  ASSERT_EQ(build_fixture().rc, 0);
  const std::string old = slurp(dir_ + "/tolva.hlp");
  ASSERT_FALSE(old.empty());
  struct Case {
    std::string args;
    int rc;
    std::string err;
  } cases[] = {
      {"", 2, "hlpbuild: give the help file and at least one screen file (see --help)\n"},
      {"TOLVA.HLP", 2, "hlpbuild: give the help file and at least one screen file (see --help)\n"},
      {"TOLVA.HLP missing.scr", 1,
       "hlpbuild: missing.scr: cannot read the screen file: No such file or directory\n"},
      {"TOLVA.HLP .", 1, "hlpbuild: .: cannot read the screen file: Is a directory\n"},
      {"TOLVA.HLP lf.scr", 1,
       "hlpbuild: lf.scr: the screen holds a byte value the help code has no code for (byte 0Ah "
       "at offset 3)\n"},
      {"TOLVA.HLP big.scr", 1, "hlpbuild: big.scr: the screen holds more than 2000 bytes\n"},
      {"TOLVA.HLP crs.scr", 1,
       "hlpbuild: crs.scr: the screen's plain text would exceed 2000 bytes\n"},
      {"nodir/TOLVA.HLP " + kData + "/screens/1-frame.scr", 1,
       "hlpbuild: nodir/TOLVA.HLP: cannot write the help file: No such file or directory\n"},
      {". " + kData + "/screens/1-frame.scr", 1,
       "hlpbuild: .: cannot write the help file: Is a directory\n"},
  };
  ASSERT_EQ(run("printf 'abc\\ndef' > lf.scr && head -c 2001 /dev/zero | tr '\\0' a > big.scr && "
                "head -c 1001 /dev/zero | tr '\\0' '\\r' > crs.scr")
                .rc,
            0);
  for (const Case& c : cases) {
    const Outcome r = run(kBin + "/hlpbuild " + c.args);
    EXPECT_EQ(r.rc, c.rc) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(slurp(dir_ + "/tolva.hlp"), old) << c.args;
  }
  EXPECT_FALSE(exists(dir_ + "/tolva.hlp.new"));
  const Outcome h = run(kBin + "/hlpbuild --help");
  EXPECT_EQ(h.rc, 0);
  EXPECT_NE(h.out.find("Usage: hlpbuild OUT.HLP SCREEN..."), std::string::npos);
  const Outcome s = run(kBin + "/sorran --help");
  EXPECT_EQ(s.rc, 0);
  EXPECT_NE(s.out.find("Usage: sorran [FILE]"), std::string::npos);
}

}  // namespace
