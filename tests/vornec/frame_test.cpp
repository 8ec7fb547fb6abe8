// The frame: error reports with a source position, the temporary file's
// clean-up, console text and the help pages.
#include "vornec/frame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vornec_test_support.h"

namespace {

using vornec::RunContext;
using vornec::Status;

class FixedLine : public vornec::LineLocator {
 public:
  FixedLine(const char* name, uint16_t line) : name_(name), line_(line) {}
  bool current_position(vornec::SourcePosition* p) const override {
    p->file_name = name_;
    p->line = line_;
    return true;
  }

 private:
  const char* name_;
  uint16_t line_;
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::dos::set_console(&console_); }
  void TearDown() override {
    pc::dos::set_console(nullptr);
    pc::dos::reset();
  }
  vornec_test::CaptureConsole console_;
  vornec_test::TempDir dir_;
};

TEST_F(FrameTest, ErrorAtLineNamesFileAndFiveDigits) {
  struct {
    const char* name;
    uint16_t line;
    const char* expected;
  } cases[] = {
      {"inc.txt", 12, "inc.txt(00012)\r\nERROR: Description too big"},
      {"KEYS.TXT", 65535, "KEYS.TXT(65535)\r\nERROR: Description too big"},
      {"KEYS.TXT", 0, "KEYS.TXT(00000)\r\nERROR: Description too big"},
      {"A$B.TXT", 7, "A$B.TXT(00007)\r\nERROR: Description too big"},
  };
  for (const auto& c : cases) {
    console_.text.clear();
    RunContext run;
    FixedLine where(c.name, c.line);
    run.line_locator = &where;
    EXPECT_EQ(vornec::error_exit_at_line(run, "Description too big"), Status::kStop);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(console_.text, c.expected);
  }
}

TEST_F(FrameTest, ErrorAtLineWithoutLocatorNamesTheSource) {
  RunContext run;
  std::strcpy(run.options.source_name, "KEYS.TXT");
  EXPECT_EQ(vornec::error_exit_at_line(run, "Text too long"), Status::kStop);
  EXPECT_EQ(console_.text, "KEYS.TXT(00000)\r\nERROR: Text too long");
}

// cleanup_tmp deletes the temporary file only when this run created it,
// /N is not set, and with /K only while it was not yet put in place as the
// .TMP file; it runs once.
TEST_F(FrameTest, CleanupTmp) {
  struct {
    bool created, placed, skip, keep, deleted;
  } cases[] = {
      {true, false, false, false, true},   {true, true, false, true, false},
      {true, false, false, true, true},    {true, false, true, false, false},
      {false, false, false, false, false},
  };
  for (const auto& c : cases) {
    vornec_test::write_file("keys.tmp", "expanded");
    RunContext run;
    run.options.skip_preprocess = c.skip;
    run.options.keep_tmp = c.keep;
    std::strcpy(run.tmp.name, "keys.tmp");
    if (c.created) {
      const auto opened = pc::dos::open("KEYS.TMP", pc::dos::kOpenReadWrite);
      ASSERT_TRUE(opened.ok());
      run.tmp.created = true;
      run.tmp.placed = c.placed;
      run.tmp.handle = static_cast<uint16_t>(opened.value);
    }
    EXPECT_EQ(vornec::error_exit(run, "Line was too long"), Status::kStop);
    EXPECT_EQ(vornec_test::exists("keys.tmp"), !c.deleted);
    // A second clean-up does not touch a file made since.
    vornec_test::write_file("keys.tmp", "again");
    vornec::cleanup_tmp(run);
    EXPECT_TRUE(vornec_test::exists("keys.tmp"));
    pc::dos::reset();
  }
}

// The close and the delete of the clean-up fail (no such handle, no such
// folder): the error exit is as ever.
TEST_F(FrameTest, CleanupTmpIgnoresFailures) {
  RunContext run;
  std::strcpy(run.tmp.name, "gone/keys.tmp");
  run.tmp.created = true;
  run.tmp.handle = 9;  // not open
  EXPECT_EQ(vornec::error_exit(run, "Disk full error"), Status::kStop);
  EXPECT_EQ(console_.text, "ERROR: Disk full error");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_FALSE(run.tmp.created);
}

TEST_F(FrameTest, PrintTextPrintsDollarSigns) {
  vornec::print_text("a$b$$");
  vornec::print_text(std::string(300, 'x').c_str());
  EXPECT_EQ(console_.text, "a$b$$" + std::string(300, 'x'));
}

TEST_F(FrameTest, OutputNames) {
  struct {
    const char* name;
    const char* ext;
    const char* out;
  } cases[] = {
      {"KEYS.TXT", "MAC", "KEYS.MAC"}, {"KEYS.", "MAC", "KEYS.MAC"}, {"A.B.C", "TMP", "A.TMP"},
      {"KEYS.MAC", "TXT", "KEYS.TXT"}, {".MAC", "TXT", ".TXT"},      {"NODOT", "BAK", "NODOT.BAK"},
  };
  for (const auto& c : cases) {
    char out[vornec::kNameCapacity];
    vornec::name_with_extension(c.name, c.ext, out);
    EXPECT_STREQ(out, c.out);
  }
}

const char* const HEADINGS[] = {
    "     - ASSIGNING A MACRO KEY -\r\n\r\n",
    "     - CONDITIONALS -\r\n\r\n",
    "     - SPECIAL KEYS -\r\n\r\n",
    "     - TEXT -\r\n\r\n",
    "     - COMMENTS -\r\n\r\n",
    "     - MISCELLANEOUS -\r\n\r\n",
    "     - PREPROCESSOR -\r\n\r\n",
    "     - COMMAND LINE -\r\n\r\n",
    "     - DECOMPILING -\r\n\r\n",
};
const char kPrompt[] = "     ( Press any key to continue )\r\n";
const char kPage4[] =
    "     - COMMAND LINE -\r\n"
    "\r\n"
    "Vornec is invoked by:\r\n"
    "\r\n"
    "   VORNEC filename\r\n"
    "\r\n"
    "Optional command line switches:\r\n"
    "   /H = help\r\n"
    "   /Wnnn = width control for decompilation (70 columns is default)\r\n"
    "      If the value zero is given, then width control is turned off.\r\n"
    "   /N = Skip the preprocessing step (saves time by not generating a .TMP file)\r\n"
    "   /K = Keep the .TMP file -- this how the file looks when the text macros\r\n"
    "      are completely expanded.\r\n"
    "\r\n"
    "     - DECOMPILING -\r\n"
    "\r\n"
    "All .MAC files are automatically decompiled to .TXT files.\r\n"
    "\r\n\r\n\r\n\r\n\r\n\r\n"
    "     ( Press any key to continue )\r\n";

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Four pages, each ended by the prompt and one key; an extended key (0 and
// its scan code) counts as one.
TEST(Help, FourPagesAndFourKeys) {
  const std::vector<std::vector<std::string>> lines = {{}, {"/h"}, {"keys.txt", "/H", "/Q"}};
  for (const auto& args : lines) {
    vornec_test::CaptureConsole console;
    console.keys = std::string("\0;", 2) + "abc";
    const auto r = vornec_test::run_in_process(args, &console);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(console.reads, 5);
    const std::string& t = r.console;
    ASSERT_EQ(t.substr(0, vornec_test::banner().size()), vornec_test::banner());
    EXPECT_EQ(count(t, kPrompt), 4u);
    size_t at = 0;
    for (const char* h : HEADINGS) {
      const size_t p = t.find(h, at);
      EXPECT_NE(p, std::string::npos) << h;
      at = p;
    }
    // The page order: each prompt comes after the last heading of its page.
    EXPECT_LT(t.find(kPrompt), t.find("     - SPECIAL KEYS -"));
    EXPECT_LT(t.find(kPrompt, t.find("     - MISCELLANEOUS -")), t.find("     - PREPROCESSOR -"));
    EXPECT_EQ(t.substr(t.size() - std::strlen(kPage4)), kPage4);
    EXPECT_NE(t.find("[ASSIGN Key description]"), std::string::npos);
    EXPECT_NE(t.find("25 characters"), std::string::npos);
    EXPECT_NE(t.find("[IF Condition THEN True Action ELSE False Action]"), std::string::npos);
    EXPECT_NE(t.find("Note: supply a key inside (), such as Run(<Alt Z>)."), std::string::npos);
  }
}

TEST(Help, BinaryAtEndOfInputShowsAllPages) {
  vornec_test::TempDir dir;
  const auto r = vornec_test::run_binary({});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(count(r.console, "     ( Press any key to continue )\n"), 4u);
  EXPECT_EQ(r.console.find("Vornec v1.00 -- Tolvacalc Macro Compiler\n"), 0u);
  EXPECT_EQ(r.console.find('\r'), std::string::npos);
}

TEST(Launcher, LinuxHelp) {
  const auto r = vornec_test::run_binary({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.console.find("Usage: vornec FILE"), 0u);
}

}  // namespace
