// A session for the add-in fuzz targets: a fresh machine per input with the
// spreadsheet stand-in resident and one add-in installed, so that every
// input runs from the same state and a finding reproduces from its file.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "addin/program.h"
#include "host/session.h"

namespace fuzz {

inline std::unique_ptr<host::Session> start_session(const addin::Program& program,
                                                    const char* command) {
  auto s = std::make_unique<host::Session>(std::vector<const addin::Program*>{&program});
  if (!s->command("TOLVACALC") || !s->command(command)) std::abort();
  s->take_output();
  return s;
}

// The memory control block chain of the session, which a load must leave as
// it found it: a reader that writes past the end of its area in the
// simulated memory (where the sanitizers cannot see) breaks the header of
// the block behind it.
class ChainGuard {
 public:
  explicit ChainGuard(const host::Session& s) : session_(s), before_(s.memory_map()) {
    if (before_.find('?') != std::string::npos) std::abort();
  }
  void check() const {
    if (session_.memory_map() != before_) __builtin_trap();
  }

 private:
  const host::Session& session_;
  std::string before_;
};

// Walks what a load stored, as a save or dump would.
inline size_t touch_cells(const host::Session& s) {
  size_t bytes = 0;
  for (const host::Cell& c : s.cells()) bytes += c.record.size();
  return bytes;
}

}  // namespace fuzz
