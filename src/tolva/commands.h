// tolva's own session commands, above the stand-in's protocol: a table of
// command words and their handlers. A line whose word is not in the table
// goes to the stand-in's session (add-ins, TOLVACALC, load, save, new, mem,
// chain, limit, quit), so a session line is parsed in one place.
//
//   host::Session s(programs, false);
//   tolva::Interpreter commands(s);
//   commands.command("import BUDGET.JSONL");
//   commands.command("save BUDGET.xlsx");
#pragma once

#include <string_view>

#include "host/session.h"

namespace tolva {

// The list of session commands that "help" prints.
extern const char kSessionHelp[];

class Interpreter {
 public:
  explicit Interpreter(host::Session& session) : session_(session) {}

  // Runs one session line; false for an unknown or malformed command and
  // for one that failed (a message is printed in each case).
  bool command(std::string_view line);
  // Whether "report on" is in force (a save reports what it lost).
  bool reports_saves() const { return report_saves_; }
  host::Session& session() { return session_; }
  void set_reports_saves(bool on) { report_saves_ = on; }

 private:
  host::Session& session_;
  bool report_saves_ = false;
};

}  // namespace tolva
