// PLAVEN in a real terminal: tmux runs it in an 80 x 25 pane on the shipped
// example, keys are sent as a terminal sends them, the pane is read back,
// and the saved file and the terminal's state afterwards are checked.
// Skipped when tmux is not installed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

using namespace plaven_test;

std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

bool have_tmux() {
  return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// `s` quoted for the shell.
std::string sq(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

class Pane {
 public:
  explicit Pane(const std::string& dir) : socket_(dir + "/tmux.sock") {}
  ~Pane() { run(tmux() + " kill-server >/dev/null 2>&1"); }

  std::string tmux() const { return "env -u TMUX tmux -S " + sq(socket_) + " -f /dev/null"; }

  void start(const std::string& dir, const std::string& shell_command, int columns = 80,
             int rows = 25) {
    run(tmux() + " new-session -d -s t -x " + std::to_string(columns) + " -y " +
        std::to_string(rows) + " -c " + sq(dir) + " " + sq(shell_command));
    run(tmux() + " set-option -t t remain-on-exit on");
  }
  std::string capture() const { return run(tmux() + " capture-pane -p -t t"); }
  std::string format(const std::string& f) const {
    std::string s = run(tmux() + " display-message -p -t t " + sq(f));
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void keys(const std::string& names) const { run(tmux() + " send-keys -t t " + names); }
  // Waits until the pane shows `text` (up to a generous limit); returns
  // whether it did.
  bool wait_for_text(const std::string& text) const {
    for (int i = 0; i < 200; ++i) {
      if (capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool wait_for_file(const std::string& path) const {
    for (int i = 0; i < 200; ++i) {
      if (file_exists(path) && !read_file(path).empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string socket_;
};

std::string text_of(const std::string& path) {
  std::vector<uint8_t> b = read_file(path);
  std::string s(b.begin(), b.end());
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

const std::string kPlaven = std::string(SUITE_BIN_DIR) + "/plaven";

TEST(Terminal, BrowseAndSaveInTmux) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Session s;
  std::vector<uint8_t> original = read_file(source_path("tests/plaven/data/keys.mac"));
  write_file(s.path("keys.mac"), original);
  Pane pane(s.dir());
  pane.start(s.dir(), "stty -g > before; printf 'shell text\\n'; " + kPlaven +
                          " keys; echo $? > rc; stty -g > after; sleep 60");
  ASSERT_TRUE(pane.wait_for_text("Now editing: <Alt Z> = Go home")) << pane.capture();
  EXPECT_EQ(pane.format("#{alternate_on}"), "1");
  pane.keys("Right Right Left PgDn Down");
  ASSERT_TRUE(pane.wait_for_text("<Alt A> = Sum a column")) << pane.capture();
  ASSERT_TRUE(pane.wait_for_text("@sum(a1..a9)<CR>")) << pane.capture();
  // The whole screen: frame, field, file name, text, nothing else.
  std::string screen = pane.capture();
  EXPECT_NE(screen.find("╔══════════════════════════╤"), std::string::npos);
  EXPECT_NE(screen.find(
                "║ DEL   │INS,I │Arrows│ F7 │PgUp, PgDn │ F2   │ F3  │ F4 │ F5 │ F6  │ F9 │ F10 ║"),
            std::string::npos);
  EXPECT_NE(screen.find("                                              KEYS.MAC"),
            std::string::npos);
  // Down went to the end of the body: the cursor after "<CR>".
  EXPECT_EQ(pane.format("#{cursor_y},#{cursor_x}"), "11,16");
  pane.keys("PgDn Escape");
  ASSERT_TRUE(pane.wait_for_text("Exit?    Y to save file & exit,")) << pane.capture();
  pane.keys("y");
  ASSERT_TRUE(pane.wait_for_file(s.path("after"))) << pane.capture();
  EXPECT_EQ(text_of(s.path("rc")), "0");
  EXPECT_EQ(text_of(s.path("before")), text_of(s.path("after")));
  EXPECT_EQ(pane.format("#{alternate_on}"), "0");
  EXPECT_TRUE(pane.wait_for_text("shell text")) << pane.capture();
  EXPECT_EQ(read_file(s.path("keys.mac")), original);
  EXPECT_EQ(read_file(s.path("keys.bak")), original);
}

// In a terminal: a missing or refused file ends with the DOS program's
// message and exit status 1; a file left unsaved by choice with 0.
TEST(Terminal, ExitStatusOfTheEndsInTmux) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    const char* file;  // written as keys.mac; nullptr: none
    const char* keys;  // sent once the editor shows its screen, then "n" at the
                       // exit prompt; nullptr: none
    const char* message;
    const char* rc;
  } cases[] = {
      {nullptr, nullptr, "file not found", "1"},
      {"not a macro file", nullptr, "Not a valid macro file.", "1"},
      {"", "Escape", nullptr, "0"},
  };
  for (const auto& c : cases) {
    Session s;
    if (c.file != nullptr) {
      const std::string text = c.file;
      write_file(s.path("keys.mac"), text.empty()
                                         ? read_file(source_path("tests/plaven/data/keys.mac"))
                                         : std::vector<uint8_t>(text.begin(), text.end()));
    }
    Pane pane(s.dir());
    pane.start(s.dir(), kPlaven + " keys; echo $? > rc; sleep 60");
    if (c.keys != nullptr) {
      ASSERT_TRUE(pane.wait_for_text("Now editing:")) << pane.capture();
      pane.keys(c.keys);
      ASSERT_TRUE(pane.wait_for_text("Exit?    Y to save file & exit,")) << pane.capture();
      pane.keys("n");
    }
    ASSERT_TRUE(pane.wait_for_file(s.path("rc"))) << pane.capture();
    EXPECT_EQ(text_of(s.path("rc")), c.rc);
    if (c.message != nullptr) {
      EXPECT_TRUE(pane.wait_for_text(c.message)) << pane.capture();
    }
  }
}

TEST(Terminal, TypeANewMacroInTmux) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Session s;
  std::vector<uint8_t> original = read_file(source_path("tests/plaven/data/keys.mac"));
  write_file(s.path("keys.mac"), original);
  Pane pane(s.dir());
  pane.start(s.dir(), kPlaven + " keys; echo $? > rc; sleep 60");
  ASSERT_TRUE(pane.wait_for_text("Now editing: <Alt Z> = Go home")) << pane.capture();
  // At the end of the first macro, split off an empty macro on Alt N.
  pane.keys("End Right F3");
  ASSERT_TRUE(pane.wait_for_text("Give new macro key:")) << pane.capture();
  pane.keys("M-n");
  ASSERT_TRUE(pane.wait_for_text("Give new description:")) << pane.capture();
  pane.keys("-l 'Hi there'");
  pane.keys("Enter");
  ASSERT_TRUE(pane.wait_for_text("<Alt N> = Hi there")) << pane.capture();
  // Type mode: every key goes in, F1 and the arrows included.
  pane.keys("F7");
  ASSERT_TRUE(pane.wait_for_text("INSERT mode")) << pane.capture();
  pane.keys("-l 'hi'");
  pane.keys("F1 Up Enter KP+");
  ASSERT_TRUE(pane.wait_for_text("hi<F1><↑><CR><Grey+>")) << pane.capture();
  pane.keys("M-F7");
  ASSERT_TRUE(pane.wait_for_text("Affects characters")) << pane.capture();
  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_for_text("Exit?")) << pane.capture();
  pane.keys("Y");
  ASSERT_TRUE(pane.wait_for_file(s.path("rc"))) << pane.capture();
  // The new macro follows the first one: key 3100h, "Hi there" padded to
  // 9 characters, the keys h, i, F1, Up, Enter, grey plus.
  std::vector<uint8_t> record = {0x00, 0x31, 0x18, 0x00, 0x09, 'H',  'i',  ' ',  't',  'h',
                                 'e',  'r',  'e',  ' ',  0x68, 0x23, 0x69, 0x17, 0x00, 0x3B,
                                 0x00, 0x48, 0x0D, 0x1C, 0x2B, 0x4E, 0x00, 0x00};
  std::vector<uint8_t> want(original.begin(), original.begin() + 18);
  want.insert(want.end(), record.begin(), record.end());
  want.insert(want.end(), original.begin() + 18, original.end());
  EXPECT_EQ(read_file(s.path("keys.mac")), want);
  EXPECT_EQ(read_file(s.path("keys.bak")), original);
}

TEST(Terminal, GivenBackOnSigtermAndSighup) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Session s;
    std::vector<uint8_t> original = read_file(source_path("tests/plaven/data/keys.mac"));
    write_file(s.path("keys.mac"), original);
    Pane pane(s.dir());
    pane.start(s.dir(), "stty -g > before; sh -c 'echo $$ > pid; exec " + kPlaven +
                            " keys'; stty -g > after; sleep 60");
    ASSERT_TRUE(pane.wait_for_text("Now editing:")) << pane.capture();
    pid_t pid = std::atoi(text_of(s.path("pid")).c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, sig), 0);
    ASSERT_TRUE(pane.wait_for_file(s.path("after"))) << pane.capture();
    EXPECT_EQ(text_of(s.path("before")), text_of(s.path("after")));
    EXPECT_EQ(pane.format("#{alternate_on}"), "0");
    EXPECT_EQ(read_file(s.path("keys.mac")), original);
  }
}

TEST(Terminal, RefusesWhenNotATerminalOrTooSmall) {
  Session s;
  write_file(s.path("keys.mac"), read_file(source_path("tests/plaven/data/keys.mac")));
  std::string out =
      run("cd " + sq(s.dir()) + " && " + kPlaven + " keys </dev/null 2>&1; echo rc=$?");
  EXPECT_EQ(out, "plaven: standard input and output must be a terminal\nrc=1\n");
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Pane pane(s.dir());
  pane.start(s.dir(), kPlaven + " keys 2> err; echo $? > rc", 70, 20);
  ASSERT_TRUE(pane.wait_for_file(s.path("rc")));
  EXPECT_EQ(text_of(s.path("rc")), "1");
  EXPECT_EQ(text_of(s.path("err")),
            "plaven: the terminal is 70 x 20; the editor needs at least 80 x 25");
  EXPECT_FALSE(file_exists(s.path("keys.bak")));
}

TEST(Terminal, HelpAndMissingName) {
  EXPECT_EQ(run(kPlaven + " --help | head -1"), "Usage: plaven [/B] FILE\n");
  EXPECT_EQ(run(kPlaven + " </dev/null; echo rc=$?"),
            "PLAVEN needs the name of a macro file in the command line\nrc=1\n");
}

// Under a file-size limit below the file's size (ulimit -f 2: 1 KiB in
// dash's blocks of 512 bytes, 2 KiB in bash's), the save fails as a full disk
// does: the message, exit status 1, the old file and no other.
TEST(Terminal, SaveUnderAFileSizeLimitInTmux) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Session s;
  const std::vector<uint8_t> original =
      mac_file({{ALT_A, "Long", keys_of(std::string(3000, 'x'))}});
  write_file(s.path("keys.mac"), original);
  Pane pane(s.dir());
  pane.start(s.dir(), "ulimit -f 2; " + kPlaven + " keys; echo $? > rc; sleep 60");
  ASSERT_TRUE(pane.wait_for_text("Now editing: <Alt A> = Long")) << pane.capture();
  pane.keys("Escape");
  ASSERT_TRUE(pane.wait_for_text("Exit?    Y to save file & exit,")) << pane.capture();
  pane.keys("y");
  ASSERT_TRUE(pane.wait_for_file(s.path("rc"))) << pane.capture();
  EXPECT_EQ(text_of(s.path("rc")), "1");
  EXPECT_TRUE(pane.wait_for_text("Error in writing output file")) << pane.capture();
  EXPECT_EQ(read_file(s.path("keys.mac")), original);
  EXPECT_FALSE(file_exists(s.path("keys.ma$")));
  EXPECT_FALSE(file_exists(s.path("keys.bak")));
}

}  // namespace
