#include "tolva/archive/pool.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "linux_files/write_all.h"

namespace tolva::archive {
namespace {

// One task in flight: its process and the three files it writes to.
struct Running {
  pid_t pid = -1;
  size_t index = 0;
  int out = -1, err = -1, result = -1;
};

std::string read_back(int fd) {
  std::string text;
  if (::lseek(fd, 0, SEEK_SET) != 0) return text;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  return text;
}

void close_all(Running& r) {
  for (int* fd : {&r.out, &r.err, &r.result}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

[[noreturn]] void child(const Running& r, const Task& task, const sigset_t& mask) {
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGHUP, SIG_DFL);
  ::dup2(r.out, 1);
  ::dup2(r.err, 2);
  std::string result;
  const int status = task(r.index, &result);
  std::fflush(stdout);
  std::fflush(stderr);
  linux_files::write_all(r.result, result);
  ::_exit(status);
}

bool start(size_t index, const Task& task, const sigset_t& mask, Running* r, std::string* error) {
  r->index = index;
  r->out = ::memfd_create("tolva-out", MFD_CLOEXEC);
  r->err = ::memfd_create("tolva-err", MFD_CLOEXEC);
  r->result = ::memfd_create("tolva-result", MFD_CLOEXEC);
  if (r->out < 0 || r->err < 0 || r->result < 0) {
    *error = std::string("cannot make a file for a task's output: ") + std::strerror(errno);
    close_all(*r);
    return false;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  r->pid = ::fork();
  if (r->pid < 0) {
    *error = std::string("cannot start a process: ") + std::strerror(errno);
    close_all(*r);
    return false;
  }
  if (r->pid == 0) child(*r, task, mask);
  return true;
}

}  // namespace

unsigned processor_count() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

bool run_tasks(size_t count, unsigned jobs, const Task& task, const TaskDone& done,
               const Tick& tick, volatile sig_atomic_t* stop, std::string* error) {
  if (jobs == 0) jobs = 1;
  // The end of a child is waited for as a signal, blocked here and taken
  // with a timeout, so that the progress is shown while none ends.
  sigset_t child_ended, mask;
  sigemptyset(&child_ended);
  sigaddset(&child_ended, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &child_ended, &mask);
  std::vector<Running> running;
  size_t next = 0;
  bool ok = true;
  bool terminated = false;
  while (true) {
    while (ok && *stop == 0 && next < count && running.size() < jobs) {
      Running r;
      if (!start(next, task, mask, &r, error)) {
        ok = false;
        break;
      }
      running.push_back(r);
      ++next;
    }
    if (running.empty()) break;
    if (*stop >= 2 && !terminated) {
      for (const Running& r : running) ::kill(r.pid, SIGTERM);
      terminated = true;
    }
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid <= 0) {
      if (pid < 0 && errno == ECHILD) break;  // none left: should not happen
      if (tick) tick();
      const timespec tenth = {0, 100000000};
      ::sigtimedwait(&child_ended, nullptr, &tenth);
      continue;
    }
    for (size_t i = 0; i < running.size(); ++i) {
      if (running[i].pid != pid) continue;
      TaskEnd end;
      if (WIFEXITED(status)) {
        end.status = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
        end.status = 128 + end.signal;
      }
      end.out = read_back(running[i].out);
      end.err = read_back(running[i].err);
      end.result = read_back(running[i].result);
      close_all(running[i]);
      const size_t index = running[i].index;
      running.erase(running.begin() + static_cast<long>(i));
      done(index, end);
      break;
    }
  }
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  return ok;
}

}  // namespace tolva::archive
