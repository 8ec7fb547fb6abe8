#include "tolva/commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "tolva/file_probe.h"
#include "tolva/interchange.h"
#include "tolva/recalc.h"
#include "tolva/refusals.h"
#include "tolva/session_io.h"
#include "tolva/writers.h"

namespace tolva {
namespace {

using Handler = bool (*)(Interpreter&, const host::CommandLine&);

// One entry a command word (upper case, as the line is parsed).
struct CommandEntry {
  const char* name;
  Handler run;
};

// After the protocol's "failed": the reason, as tolva convert gives it, on
// standard error.
void say_why(const std::string& name, const std::string& why) {
  std::fflush(stdout);
  std::fprintf(stderr, "tolva: %s: %s\n", name.c_str(), why.c_str());
  std::fflush(stderr);
}

bool resident(Interpreter& in) {
  if (in.session().host_resident()) return true;
  in.session().print("Tolvacalc is not resident.\n");
  return false;
}

bool run_dump(Interpreter& in, const host::CommandLine&) {
  if (!resident(in)) return false;
  in.session().print(dump(in.session()));
  return true;
}

// The file as DOS reads it, a line at a time (the message printed when it
// cannot be opened, read or taken).
bool run_import(Interpreter& in, const host::CommandLine& c) {
  if (!resident(in)) return false;
  const std::string name(c.rest);
  pc::dos::Result f = pc::dos::open(name.c_str(), pc::dos::kOpenRead);
  if (!f.ok()) {
    in.session().print("import: cannot open " + name + "\n");
    const std::string why = unreadable_reason(pc::dos::host_path(name.c_str(), false));
    if (!why.empty()) say_why(name, why);
    return false;
  }
  const uint16_t handle = static_cast<uint16_t>(f.value);
  bool unreadable = false;
  std::string error;
  std::vector<uint32_t> valueless;
  const bool imported = import_from(
      in.session(),
      [handle, &unreadable](char* buffer, size_t size) -> long {
        // DOS reads at most 64 KB less a byte at a time.
        const pc::dos::Result r =
            pc::dos::read(handle, buffer, static_cast<uint16_t>(std::min<size_t>(size, 0xFFF0)));
        if (!r.ok()) unreadable = true;
        return r.ok() ? static_cast<long>(r.value) : -1;
      },
      &error, &valueless);
  pc::dos::close(handle);
  if (unreadable) {
    in.session().print("import: cannot read " + name + "\n");
    return false;
  }
  if (!imported) {
    in.session().print("import: " + error + "\n");
    return false;
  }
  // The formulas given without a value are computed, as the sheet would.
  if (!valueless.empty()) {
    RecalcRequest request;
    request.scope = RecalcScope::kUncarried;
    request.uncarried = &valueless;
    request.options.today = system_today();
    RecalcOutcome outcome;
    recalculate(in.session(), request, &outcome);
    in.session().print("import: " + std::to_string(outcome.replaced) +
                       (outcome.replaced == 1 ? " formula value" : " formula values") +
                       " computed (given without a value)\n");
  }
  return true;
}

bool run_report(Interpreter& in, const host::CommandLine& c) {
  std::string mode(c.rest);
  for (char& ch : mode) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (mode != "ON" && mode != "OFF") {
    in.session().print("report: on or off is needed\n");
    return false;
  }
  in.set_reports_saves(mode == "ON");
  return true;
}

// "save NAME.xlsx" goes to tolva's own writer (a writer that takes
// session saves, writers.h); with "report on" every save is
// loaded back and its losses follow "ok" as warnings; otherwise the
// stand-in's save.
bool run_save(Interpreter& in, const host::CommandLine& c) {
  const std::string name(c.rest);
  const Writer& writer = writer_for(name);
  if (writer.session_saves) return session_save(in.session(), writer, name, in.reports_saves());
  if (name.empty() || !in.session().host_resident()) return in.session().execute(c);
  const size_t before = in.session().host_requests().size();
  if (!in.reports_saves()) {
    if (in.session().execute(c)) return true;
    say_why(name, save_failure(in.session(), name, before));
    return false;
  }
  std::string after;
  std::vector<std::string> losses;
  if (!save_reporting(in.session(), name, &after, &losses)) {
    in.session().print("failed\n");
    say_why(name, save_failure(in.session(), name, before));
    return false;
  }
  in.session().print("ok\n");
  for (const std::string& l : losses) in.session().print("warning: " + name + ": " + l + "\n");
  return true;
}

// "load NAME": the stand-in's load, and after its "failed" the reason.
// After "ok", what tolva convert keeps beside the sheet is kept (a
// worksheet's own formats, a table's memo texts), with a warning line for
// a memo file missing or damaged.
bool run_load(Interpreter& in, const host::CommandLine& c) {
  const std::string name(c.rest);
  if (name.empty() || !in.session().host_resident()) return in.session().execute(c);
  const size_t before = in.session().host_requests().size();
  if (in.session().execute(c)) {
    std::vector<std::string> warnings;
    keep_beside_loaded(in.session(), pc::dos::host_path(name.c_str(), false), &warnings);
    for (const std::string& w : warnings) in.session().print("warning: " + name + ": " + w + "\n");
    return true;
  }
  say_why(name, load_failure(in.session(), name, before));
  return false;
}

bool run_help(Interpreter& in, const host::CommandLine&) {
  in.session().print(kSessionHelp);
  return true;
}

constexpr CommandEntry kCommands[] = {
    {"DUMP", run_dump}, {"IMPORT", run_import}, {"REPORT", run_report},
    {"LOAD", run_load}, {"SAVE", run_save},     {"HELP", run_help},
};

}  // namespace

const char kSessionHelp[] =
    "Commands, one a line, command words in any case, \"#\" starts a comment:\n"
    "  TOLVACALC        start the spreadsheet stand-in (it attaches the\n"
    "                   add-ins already resident)\n"
    "  KORCELT [tail]   run an add-in from the prompt with that command tail\n"
    "                   (none: install, \"?\": status, \"/U\": unload); also\n"
    "                   KORSHEN, KORDAVE (\"/2\", \"/3\"), KORBALT where built\n"
    "  load NAME        the spreadsheet asks its add-ins to load the file NAME\n"
    "                   (the request carries it upper-cased, as the\n"
    "                   spreadsheet's file prompt did); prints ok or failed,\n"
    "                   and after a failed load the name as the request left it\n"
    "  save NAME        the same for a save, creating NAME as written; the old\n"
    "                   file is replaced only when the save succeeds\n"
    "  dump             print the sheet as JSON Lines: one object a cell, in\n"
    "                   row then column order, then one settings object; a\n"
    "                   formula cell has its code in hex (\"code\") and as\n"
    "                   readable text (\"formula\": \"SUM(A1..A3)*$B$1\")\n"
    "  import FILE      put the cells and settings of such a file in the sheet;\n"
    "                   a formula cell takes \"code\" or, where it has none,\n"
    "                   \"formula\" (when both are given, \"code\" wins)\n"
    "  new              empty the sheet\n"
    "  limit N          the sheet refuses cells beyond N\n"
    "  mem              the DOS memory-control-block chain\n"
    "  chain            the spreadsheet's request chain, head first\n"
    "  report on|off    after each save, a warning for each kind of loss (the\n"
    "                   saved file is loaded back and compared with the sheet)\n"
    "  help             this list\n"
    "  quit, exit       end the session\n";

bool Interpreter::command(std::string_view line) {
  const host::CommandLine c = host::parse_command(line);
  for (const CommandEntry& e : kCommands) {
    if (c.word == e.name) return e.run(*this, c);
  }
  return session_.execute(c);
}

}  // namespace tolva
