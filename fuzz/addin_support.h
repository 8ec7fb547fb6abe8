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

// Walks what a load stored, as a save or dump would.
inline size_t touch_cells(const host::Session& s) {
  size_t bytes = 0;
  for (const host::Cell& c : s.cells()) bytes += c.record.size();
  return bytes;
}

}  // namespace fuzz
