// Work spread over processes: each task runs in a child process of its own,
// forked from a parent that holds no simulated PC, so that every task starts
// from the same state whatever ran before it; at most `jobs` at once. What a
// task prints on standard output and standard error is kept apart and given
// to the parent when it ends, with the result text it set and its exit
// status, so that the parent can show the tasks' output in their own order.
#pragma once

#include <signal.h>

#include <cstddef>
#include <functional>
#include <string>

namespace tolva::archive {

struct TaskEnd {
  int status = 0;      // the task's exit status; 128 + N when signal N ended it
  int signal = 0;      // the signal that ended it, or 0
  std::string out;     // what it printed on standard output
  std::string err;     // ... and on standard error
  std::string result;  // the text the task set
};

// Runs in the child: the exit status, with `result` set.
using Task = std::function<int(size_t index, std::string* result)>;
// Runs in the parent as each task ends (in the order they end).
using TaskDone = std::function<void(size_t index, const TaskEnd& end)>;
// Runs in the parent while it waits, at least 10 times a second: the progress.
using Tick = std::function<void()>;

// Runs tasks 0 to count-1 in order of their index. When `*stop` becomes
// nonzero no more are started, and the tasks running are waited for (a
// second signal, `*stop` 2 or more, ends them with SIGTERM). False with the
// reason when a child process could not be made.
bool run_tasks(size_t count, unsigned jobs, const Task& task, const TaskDone& done,
               const Tick& tick, volatile sig_atomic_t* stop, std::string* error);

// The number of processors this process may run on.
unsigned processor_count();

}  // namespace tolva::archive
