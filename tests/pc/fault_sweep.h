// The fault sweep the file-writing programs are tested with: a job (one run
// of a program, in process) is run once without faults to learn the files a
// successful run leaves, then again and again with the n-th call of one DOS
// file operation failing (and, separately, the n-th write storing no byte),
// for every operation and every n until the run no longer reaches that
// call. After every run the files of the working directory must be those of
// a successful run, when the job reports success, or else exactly those
// before it: nothing half written, nothing lost, no temporary file left. A
// failed delete may leave the file it was to delete, but changes no other.
// Last, the job runs under file-size limits (ulimit -f) that each output of
// a successful run passes, with SIGXFSZ ignored as the programs ignore it:
// the write that passes the limit stores what fits and the next fails.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "pc/dos.h"

namespace fault_sweep {

// Name and bytes of every file in the current directory.
using Files = std::map<std::string, std::string>;

inline Files files_here() {
  Files files;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

inline void clear_here() {
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    if (e.is_regular_file()) std::filesystem::remove(e.path());
  }
}

inline std::string describe(const Files& files) {
  std::ostringstream s;
  for (const auto& [name, bytes] : files) s << " " << name << "(" << bytes.size() << ")";
  return s.str();
}

// Sets up the files before a run (in the current directory, emptied first).
using Setup = std::function<void()>;
// Runs the job; `arm` arms the fault and must be called once, where the
// sweep's faults should start counting. Returns whether the run succeeded.
using Job = std::function<bool(const std::function<void()>& arm)>;

struct Fault {
  bool short_write = false;
  pc::dos::Op op = pc::dos::Op::kCreate;
  int n = 0;
  long size_limit = -1;  // >= 0: a file-size limit of that many bytes instead
  std::string text() const {
    if (size_limit >= 0) return "file-size limit " + std::to_string(size_limit);
    return (short_write ? std::string("short write")
                        : "op " + std::to_string(static_cast<int>(op))) +
           " #" + std::to_string(n);
  }
};

// A file-size limit for its lifetime, with SIGXFSZ ignored.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(long bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

// Runs the job under one fault; false when the fault was never reached.
inline bool run_one(const Setup& setup, const Job& job, const Files& after, const Fault& fault,
                    const std::set<std::string>& may_be_new, int* runs) {
  clear_here();
  setup();
  const Files before = files_here();
  pc::dos::clear_faults();
  std::unique_ptr<FileSizeLimit> limit;
  const bool ok = job([&fault, &limit] {
    if (fault.size_limit >= 0) {
      limit = std::make_unique<FileSizeLimit>(fault.size_limit);
    } else if (fault.short_write) {
      pc::dos::inject_short_write(0, fault.n);
    } else {
      pc::dos::inject_error(fault.op, pc::dos::kAccessDenied, fault.n);
    }
  });
  limit.reset();
  const bool reached = !pc::dos::faults_pending();
  pc::dos::clear_faults();
  pc::dos::reset();
  if (!reached) return false;
  ++*runs;
  const Files now = files_here();
  const Files& expected = ok ? after : before;
  const bool failed_delete = !fault.short_write && fault.op == pc::dos::Op::kRemove;
  for (const auto& [name, bytes] : now) {
    auto want = expected.find(name);
    auto whole = after.find(name);
    if (!ok && may_be_new.count(name) == 1 && whole != after.end() && whole->second == bytes) {
      continue;  // whole new output, allowed for this file
    }
    if (want != expected.end()) {
      EXPECT_EQ(bytes, want->second) << fault.text() << ": " << name << " changed";
      continue;
    }
    // Only a failed delete may leave a file: one that was there before.
    auto old = before.find(name);
    const bool left_by_delete = failed_delete && (old == before.end() || old->second == bytes);
    EXPECT_TRUE(left_by_delete) << fault.text() << ": " << name << " left behind, "
                                << (ok ? "success" : "failure") << "; files" << describe(now);
  }
  for (const auto& [name, bytes] : expected) {
    if (!ok && may_be_new.count(name) == 1 && after.count(name) == 0) continue;
    EXPECT_TRUE(now.count(name) == 1) << fault.text() << ": " << name << " missing after a "
                                      << (ok ? "success" : "failure") << "; files" << describe(now);
  }
  return true;
}

// The sweep. Returns the number of faulty runs that reached their fault.
// A file named in `may_be_new` may hold the whole output of a successful run
// after a failed one too (an output that was finished before the failure).
inline int sweep(const Setup& setup, const Job& job, const std::set<std::string>& may_be_new = {}) {
  clear_here();
  setup();
  pc::dos::clear_faults();
  const bool ok = job([] {});
  pc::dos::reset();
  EXPECT_TRUE(ok) << "the job fails without a fault";
  const Files after = files_here();
  int runs = 0;
  constexpr int kLimit = 400;  // far more calls than any job makes
  for (int op = 0; op <= static_cast<int>(pc::dos::Op::kReplace); ++op) {
    for (int n = 0; n < kLimit; ++n) {
      if (!run_one(setup, job, after, Fault{false, static_cast<pc::dos::Op>(op), n}, may_be_new,
                   &runs))
        break;
    }
  }
  for (int n = 0; n < kLimit; ++n) {
    if (!run_one(setup, job, after, Fault{true, pc::dos::Op::kWrite, n}, may_be_new, &runs)) break;
  }
  // Limits below the largest file the run writes: none, a byte, the
  // add-ins' and the DOS programs' block sizes, half of it, a byte short.
  const Files before = [&] {
    clear_here();
    setup();
    return files_here();
  }();
  long largest = 0;
  for (const auto& [name, bytes] : after) {
    auto old = before.find(name);
    if (old == before.end() || old->second != bytes) {
      largest = std::max(largest, static_cast<long>(bytes.size()));
    }
  }
  std::set<long> limits;
  for (long l : {0L, 1L, 256L, 512L, largest / 2, largest - 1}) {
    if (l >= 0 && l < largest) limits.insert(l);
  }
  for (long l : limits) {
    Fault f;
    f.size_limit = l;
    run_one(setup, job, after, f, may_be_new, &runs);
  }
  return runs;
}

}  // namespace fault_sweep
