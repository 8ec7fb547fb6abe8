// Saves through the real tolva binary: runs saving into one directory at
// once each leave one whole sheet, exit 0 and leave no temporary file; a run
// ended by a signal in the middle of its save leaves the old file and no
// temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "addin/support.h"

namespace {

using testing_support::dir_entries;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kTolva = std::string(SUITE_BIN_DIR) + "/tolva";
constexpr int kInputs = 8;
constexpr int kRounds = 6;

// Starts `tolva convert in out` in `dir` (with --strict when `strict`), its
// output discarded.
pid_t start_convert(const std::string& dir, const std::string& in, const std::string& out,
                    bool strict = false) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  int null = ::open("/dev/null", O_WRONLY);
  if (null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(99);
  ::dup2(null, 1);
  ::dup2(null, 2);
  if (strict) {
    ::execl(kTolva.c_str(), kTolva.c_str(), "convert", "--strict", in.c_str(), out.c_str(),
            static_cast<char*>(nullptr));
  }
  ::execl(kTolva.c_str(), kTolva.c_str(), "convert", in.c_str(), out.c_str(),
          static_cast<char*>(nullptr));
  ::_exit(98);
}

int exit_status(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Input `n`: a sheet of its own, long enough to take many writes.
std::string input(int n) {
  std::string text;
  for (int row = 0; row < 400; ++row) {
    text += "in" + std::to_string(n) + ",row " + std::to_string(row) + "," +
            std::to_string(n * 1000 + row) + "\r\n";
  }
  return text;
}

TEST(ConcurrentSaves, EachTargetHoldsOneWholeSheet) {
  TempDir dir;
  const std::string out = dir.file("out");
  ASSERT_EQ(::mkdir(out.c_str(), 0777), 0);
  std::set<std::string> expected;
  for (int n = 0; n < kInputs; ++n) {
    const std::string name = "in" + std::to_string(n) + ".cdf";
    write_file(dir.file(name), input(n));
    ASSERT_EQ(exit_status(start_convert(dir.path(), name, "exp" + std::to_string(n) + ".cdf")), 0);
    expected.insert(read_file(dir.file("exp" + std::to_string(n) + ".cdf")));
  }
  ASSERT_EQ(expected.size(), static_cast<size_t>(kInputs));
  std::set<std::string> targets = {"same.cdf"};
  for (int n = 0; n < kInputs; ++n) targets.insert("own" + std::to_string(n) + ".cdf");

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // Every input into the one target, and each into a target of its own
    // as well, all at once. The runs into the one target are strict: each
    // reads back what it wrote itself, never another run's file put in
    // place meanwhile, and finds nothing lost.
    std::vector<pid_t> runs;
    for (int n = 0; n < kInputs; ++n) {
      const std::string in = "../in" + std::to_string(n) + ".cdf";
      runs.push_back(start_convert(out, in, "same.cdf", true));
      runs.push_back(start_convert(out, in, "own" + std::to_string(n) + ".cdf"));
    }
    for (pid_t pid : runs) EXPECT_EQ(exit_status(pid), 0);
    EXPECT_EQ(dir_entries(out), targets);
    EXPECT_EQ(expected.count(read_file(out + "/same.cdf")), 1u);
    for (int n = 0; n < kInputs; ++n) {
      EXPECT_EQ(read_file(out + "/own" + std::to_string(n) + ".cdf"),
                read_file(dir.file("exp" + std::to_string(n) + ".cdf")));
    }
  }
}

TEST(SignalledSave, LeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  std::string big;
  for (int row = 0; row < 30000; ++row) {
    big +=
        "item " + std::to_string(row) + "," + std::to_string(row * 3) + ",a longer text cell\r\n";
  }
  write_file(dir.file("big.cdf"), big);
  const std::string old_bytes = "the old file";
  const std::set<std::string> files = {"big.cdf", "out.cdf"};
  // The run is stopped as soon as its temporary file appears; a run that
  // got through its save before that is tried again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    SCOPED_TRACE(attempt);
    write_file(dir.file("out.cdf"), old_bytes);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    const pid_t pid = start_convert(dir.path(), "big.cdf", "out.cdf");
    alignas(inotify_event) char events[4096];
    ASSERT_GT(::read(watch, events, sizeof events), 0);
    ::kill(pid, SIGSTOP);
    ::close(watch);
    int state = 0;
    ASSERT_EQ(::waitpid(pid, &state, WUNTRACED), pid);
    if (!WIFSTOPPED(state)) {
      // Done before the stop reached it.
      ASSERT_TRUE(WIFEXITED(state));
      EXPECT_EQ(WEXITSTATUS(state), 0);
      EXPECT_EQ(dir_entries(dir.path()), files);
      continue;
    }
    if (dir_entries(dir.path()).size() == files.size() + 1) {
      ASSERT_EQ(::kill(pid, SIGTERM), 0);
      ASSERT_EQ(::kill(pid, SIGCONT), 0);
      ASSERT_EQ(::waitpid(pid, &state, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(state));
      EXPECT_EQ(WTERMSIG(state), SIGTERM);
      EXPECT_EQ(dir_entries(dir.path()), files);
      EXPECT_EQ(read_file(dir.file("out.cdf")), old_bytes);
      return;
    }
    ::kill(pid, SIGCONT);
    EXPECT_EQ(exit_status(pid), 0);
    EXPECT_EQ(dir_entries(dir.path()), files);
  }
  GTEST_SKIP() << "every run finished its save before it could be stopped";
}

}  // namespace
