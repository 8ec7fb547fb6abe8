// The file steps of a save as the real programs take them: under a
// file-size limit (ulimit -f), with two runs at once, and with a signal
// while a conversion to standard output waits for its reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "addin/support.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

using Files = std::map<std::string, std::string>;

// Every file of `dir` (hidden ones included) with its bytes.
Files files_in(const std::string& dir) {
  Files files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    files[e.path().filename().string()] =
        e.is_regular_file() ? read_file(e.path().string()) : std::string("(folder)");
  }
  return files;
}

struct Outcome {
  int status = -1;     // the exit status, or -1
  int signal = 0;      // the signal that ended it, or 0
  std::string output;  // standard output and standard error
};

std::string program(const char* name) {
  return std::string(SUITE_BIN_DIR) + "/" + name;
}

// Runs the program `argv[0]` in `dir` with the environment `env` added,
// under a file-size limit of `limit` bytes (-1: none), with SIGXFSZ at its
// default action as a shell leaves it.
Outcome run_limited(const std::string& dir, const std::vector<std::string>& argv, long limit,
                    const std::vector<std::string>& env = {}) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::signal(SIGXFSZ, SIG_DFL);
    if (limit >= 0) {
      rlimit l{};
      ::getrlimit(RLIMIT_FSIZE, &l);
      l.rlim_cur = static_cast<rlim_t>(limit);
      ::setrlimit(RLIMIT_FSIZE, &l);
    }
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  Outcome r;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) r.output.append(buffer, size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

// A .CDF of `rows` lines of three fields.
std::string cdf_rows(int rows) {
  std::string text;
  for (int i = 0; i < rows; ++i) {
    text +=
        std::to_string(i) + ",\"label " + std::to_string(i) + "\"," + std::to_string(i) + ".5\r\n";
  }
  return text;
}

// A write past the limit fails: each program reports it as any failed
// write (its own message, exit 1), deletes its temporary file and leaves
// the old files as they were, where SIGXFSZ used to end it without a word.
TEST(FileSizeLimit, EveryProgramFailsTheSaveAndKeepsTheOldFiles) {
  const std::string screens = std::string(SUITE_SOURCE_DIR) + "/tests/sorran/data/screens/";
  const std::string big_comment = ";" + std::string(20000, 'c') + "\r\n";
  const struct {
    const char* what;
    std::vector<std::string> argv;
    Files files;  // before the run, and after it
    long limit;
    std::vector<std::string> env;
    const char* message;
  } cases[] = {
      {"vornec: the .TMP file",
       {program("vornec"), "keys.txt"},
       {{"keys.txt", "[ASSIGN a]x\r\n" + big_comment}, {"keys.mac", "old"}},
       4096,
       {},
       "ERROR: Error in writing text macro file"},
      {"vornec /N: the macro file",
       {program("vornec"), "keys.txt", "/N"},
       {{"keys.txt", "[ASSIGN a]" + std::string(600, 'x') + "\r\n"}, {"keys.mac", "old"}},
       100,
       {},
       "ERROR: Disk full error"},
      {"vornec: the decompiled text",
       {program("vornec"), "keys.mac"},
       {{"keys.mac", std::string("mm\x1e\x61\x06\x00\x01 x\x2d\x00\x00\x00\x00", 14)},
        {"keys.txt", "old"}},
       10,
       {},
       "ERROR: Error in writing text macro file"},
      {"sorran: the listing",
       {program("sorran"), "out.txt"},
       {{"out.txt", "old"}},
       20,
       {"TVHELP=help"},
       "Write failure"},
      {"hlpbuild: the help file",
       {program("hlpbuild"), "out.hlp", screens + "1-frame.scr", screens + "2-escapes.scr",
        screens + "5-last.scr"},
       {{"out.hlp", "old"}},
       30,
       {},
       "hlpbuild: out.hlp: "},
      {"tolva: a .WK1 through the add-in",
       {program("tolva"), "convert", "in.cdf", "out.wk1"},
       {{"in.cdf", cdf_rows(3000)}, {"out.wk1", "old"}},
       50000,
       {},
       "tolva: out.wk1: "},
      {"tolva: a .CSV of its own",
       {program("tolva"), "convert", "in.cdf", "out.csv"},
       {{"in.cdf", cdf_rows(3000)}, {"out.csv", "old"}},
       20000,
       {},
       "tolva: out.csv: cannot write it: File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) write_file(dir.file(name), bytes);
    std::filesystem::create_directory(dir.file("help"));
    const Outcome built =
        run_limited(dir.path(),
                    {program("hlpbuild"), "help/TOLVA.HLP", screens + "1-frame.scr",
                     screens + "2-escapes.scr", screens + "5-last.scr"},
                    -1);
    ASSERT_EQ(built.status, 0) << built.output;
    const Files before = files_in(dir.path());
    const Outcome r = run_limited(dir.path(), c.argv, c.limit, c.env);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(files_in(dir.path()), before);
  }
}

// Two VORNEC runs on one source at once, round after round: afterwards the
// macro file is the whole output of one of them, the backup a whole earlier
// version, and a run that failed says so. Their temporary files are their
// own, and the old macro file keeps its name while the new one takes it.
TEST(TwoRunsAtOnce, VornecNeverLosesTheMacroFile) {
  TempDir dir;
  write_file(dir.file("a.txt"),
             "[ASSIGN <Alt A> Sum]@sum(a1..a9)<CR>\r\n;" + std::string(20000, 'c') + "\r\n");
  ASSERT_EQ(run_limited(dir.path(), {program("vornec"), "a.txt"}, -1).status, 0);
  const std::string output = read_file(dir.file("a.mac"));
  const std::string vornec = program("vornec");
  for (int round = 0; round < 200; ++round) {
    write_file(dir.file("a.mac"), "old");
    std::filesystem::remove(dir.file("a.bak"));
    int pipes[2][2];
    pid_t pids[2];
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(::pipe(pipes[k]), 0);
      pids[k] = ::fork();
      if (pids[k] == 0) {
        ::dup2(pipes[k][1], 1);
        ::close(pipes[k][0]);
        ::close(pipes[k][1]);
        if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
        ::execl(vornec.c_str(), vornec.c_str(), "a.txt", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      ::close(pipes[k][1]);
    }
    for (int k = 0; k < 2; ++k) {
      std::string said;
      char buffer[512];
      ssize_t n;
      while ((n = ::read(pipes[k][0], buffer, sizeof buffer)) > 0) said.append(buffer, size_t(n));
      ::close(pipes[k][0]);
      int status = 0;
      ::waitpid(pids[k], &status, 0);
      ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
      if (WEXITSTATUS(status) != 0) {
        EXPECT_NE(said.find("ERROR: "), std::string::npos) << "round " << round << ": " << said;
      }
    }
    ASSERT_EQ(read_file(dir.file("a.mac")), output) << "round " << round;
    const std::string backup = read_file(dir.file("a.bak"));
    ASSERT_TRUE(backup == "old" || backup == output) << "round " << round << ": " << backup;
    ASSERT_EQ(files_in(dir.path()).size(), 3u) << "round " << round;
  }
}

// SIGINT, SIGTERM or SIGHUP while `tolva convert ... -` writes its result
// to a reader that does not read: the scratch folder it saved into goes,
// with the file in it, and the signal ends the process.
TEST(Signals, StandardOutputScratchFolderGoes) {
  TempDir dir;
  const std::string tmp = dir.file("tmp");
  std::filesystem::create_directory(tmp);
  write_file(dir.file("in.cdf"), cdf_rows(20000));
  const std::string tolva = program("tolva");
  const std::string tmpdir = "TMPDIR=" + tmp;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      ::putenv(const_cast<char*>(tmpdir.c_str()));
      ::signal(signal_number, SIG_DFL);
      ::execl(tolva.c_str(), tolva.c_str(), "convert", "in.cdf", "--to", "wk1", "-",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // The pipe fills and the copy to it waits: the folder and the file in
    // it exist by then.
    char byte;
    ASSERT_EQ(::read(out[0], &byte, 1), 1);
    for (int i = 0; i < 500 && files_in(tmp).empty(); ++i) ::usleep(10000);
    ASSERT_EQ(files_in(tmp).size(), 1u);
    ::usleep(100000);
    ::kill(pid, signal_number);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number);
    EXPECT_TRUE(files_in(tmp).empty());
  }
}

// Whether strace can trace a program here (it is installed, and tracing is
// allowed).
bool have_strace() {
  return std::system("strace -o /dev/null true >/dev/null 2>&1") == 0;
}

struct Traced {
  std::vector<std::string> synced;                           // in order
  std::vector<std::pair<std::string, std::string>> renamed;  // from, to
  std::vector<int> order;                                    // 0: a sync, 1: a rename, as they came
};

// The syncs and renames of `argv` run in `dir`, paths made absolute.
Traced trace_saves(const std::string& dir, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env = {}) {
  const std::string log = dir + "/../strace.log";
  std::vector<std::string> traced = {"/usr/bin/env"};
  for (const std::string& e : env) traced.push_back(e);
  for (const char* a : {"strace", "-f", "-y", "-qq", "-e",
                        "trace=fsync,fdatasync,rename,renameat,renameat2", "-o"}) {
    traced.push_back(a);
  }
  traced.push_back(log);
  traced.insert(traced.end(), argv.begin(), argv.end());
  run_limited(dir, traced, -1);
  const std::string canonical = std::filesystem::canonical(dir).string();
  const auto absolute = [&](const std::string& p) {
    return p.empty() || p[0] == '/' ? p : canonical + "/" + p;
  };
  Traced t;
  const std::string text = read_file(log);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.find(" = 0") == std::string::npos) continue;
    const size_t sync = line.find("sync(");
    if (sync != std::string::npos) {
      const size_t open = line.find('<', sync);
      const size_t close = line.find('>', open);
      if (open == std::string::npos || close == std::string::npos) continue;
      t.synced.push_back(line.substr(open + 1, close - open - 1));
      t.order.push_back(0);
      continue;
    }
    if (line.find("rename") == std::string::npos) continue;
    std::vector<std::string> quoted;
    for (size_t q = line.find('"'); q != std::string::npos; q = line.find('"', q + 1)) {
      const size_t r = line.find('"', q + 1);
      if (r == std::string::npos) break;
      quoted.push_back(line.substr(q + 1, r - q - 1));
      q = r;
    }
    if (quoted.size() != 2) continue;
    t.renamed.emplace_back(absolute(quoted[0]), absolute(quoted[1]));
    t.order.push_back(1);
  }
  return t;
}

// Each save of each program: the new file synced before the rename that
// gives it the output's name, and the folder synced after the last rename
// of the save.
TEST(Durability, EverySaveIsSyncedBeforeItsRenameAndItsFolderAfter) {
  if (!have_strace()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  const std::string screens = std::string(SUITE_SOURCE_DIR) + "/tests/sorran/data/screens/";
  const struct {
    const char* what;
    std::vector<std::string> argv;
    const char* output;
    std::vector<std::string> env;
  } cases[] = {
      {"tolva, through an add-in",
       {program("tolva"), "convert", "in.cdf", "out.wk1"},
       "out.wk1",
       {}},
      {"tolva, its own CSV", {program("tolva"), "convert", "in.cdf", "out.csv"}, "out.csv", {}},
      {"tolva, .xlsx", {program("tolva"), "convert", "in.cdf", "out.xlsx"}, "out.xlsx", {}},
      {"tolva, a batch", {program("tolva"), "convert", "in.cdf", "--to", "wks"}, "in.wks", {}},
      {"vornec, with a backup", {program("vornec"), "keys.txt"}, "keys.mac", {}},
      {"vornec, decompiling", {program("vornec"), "old.mac"}, "old.txt", {}},
      {"sorran", {program("sorran"), "list.txt"}, "list.txt", {"TVHELP=help"}},
      {"hlpbuild",
       {program("hlpbuild"), "new.hlp", screens + "1-frame.scr", screens + "5-last.scr"},
       "new.hlp",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A build without libxlsxwriter writes no .xlsx: that case is left out.
    if (!SUITE_XLSX_WRITER && std::string(c.output).ends_with(".xlsx")) continue;
    TempDir top;
    const std::string dir = top.file("work");
    std::filesystem::create_directories(dir + "/help");
    write_file(dir + "/in.cdf", cdf_rows(50));
    write_file(dir + "/keys.txt", "[ASSIGN a]x\r\n");
    write_file(dir + "/keys.mac", "old");
    write_file(dir + "/old.mac", std::string("mm\x1e\x61\x06\x00\x01 x\x2d\x00\x00\x00\x00", 14));
    ASSERT_EQ(run_limited(dir,
                          {program("hlpbuild"), "help/TOLVA.HLP", screens + "1-frame.scr",
                           screens + "2-escapes.scr"},
                          -1)
                  .status,
              0);
    const Traced t = trace_saves(dir, c.argv, c.env);
    const std::string folder = std::filesystem::canonical(dir).string();
    const std::string output = folder + "/" + c.output;
    // The rename into the output's name, and what came before and after.
    size_t sync_index = 0;
    size_t rename_index = 0;
    bool seen = false;
    bool synced_before = false;
    bool folder_after = false;
    for (int kind : t.order) {
      if (kind == 0) {
        const std::string& path = t.synced[sync_index++];
        if (seen && path == folder) folder_after = true;
        continue;
      }
      const auto& [from, to] = t.renamed[rename_index++];
      if (to == output) {
        seen = true;
        synced_before = std::find(t.synced.begin(), t.synced.begin() + sync_index, from) !=
                        t.synced.begin() + sync_index;
      }
      folder_after = false;  // the folder is synced after the last rename
    }
    EXPECT_TRUE(seen) << "no rename into " << output;
    EXPECT_TRUE(synced_before) << "the new file is not synced before its rename";
    EXPECT_TRUE(folder_after) << "the folder is not synced after the last rename";
  }
}

}  // namespace
