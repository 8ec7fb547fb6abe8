// tolva: a session of the simulated PC, with the spreadsheet stand-in and
// the file add-ins, from the command line.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "addins.h"
#include "host/session.h"
#include "pc/dos.h"

namespace {

const char kHelp[] =
    "Usage: tolva                     read session commands from standard input\n"
    "       tolva FILE                run the session commands in FILE\n"
    "       tolva -c CMD [-c CMD ...] run the commands given\n"
    "       tolva convert IN OUT      load IN and save it as OUT\n"
    "       tolva dump FILE           load FILE and print its cells as JSON Lines\n"
    "       tolva --help              show this text\n"
    "\n"
    "A session is a simulated PC with DOS memory, the Tolvacalc spreadsheet\n"
    "stand-in and the file add-ins, started from its prompt. Commands, one a\n"
    "line, command words in any case, \"#\" starts a comment:\n"
    "  KORCELT [tail]   run an add-in from the prompt with that command tail\n"
    "                   (none: install, \"?\": status, \"/U\": unload); also\n"
    "                   KORSHEN, KORDAVE (\"/2\", \"/3\"), KORBALT where built\n"
    "  TOLVACALC        start the spreadsheet stand-in (it attaches the\n"
    "                   add-ins already resident)\n"
    "  load NAME        the spreadsheet asks its add-ins to load NAME (exactly\n"
    "                   as written); prints ok or failed, and after a failed\n"
    "                   load the file name as the request left it\n"
    "  save NAME        the same for a save; the old file is replaced only\n"
    "                   when the save succeeds\n"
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
    "\n"
    "convert and dump start the spreadsheet and every add-in and pass the file\n"
    "names upper-cased, as the spreadsheet's file prompt does. convert prints\n"
    "the number of cells loaded and saved. Exit status: 0 success, 1 a load or\n"
    "save failed or a session command was not understood, 2 wrong usage.\n";

std::string upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// A session with the spreadsheet and every add-in resident.
void start_all(host::Session& s) {
  s.start_host();
  for (const addin::Program* p : all_addins()) s.run(*p, "");
  s.take_output();
}

// Why a request for `name` failed.
std::string reason(const host::Session& s, const std::string& name, size_t requests_before,
                   const char* verb) {
  if (s.host_requests().size() > requests_before) {
    return "no add-in takes the file name " + name;
  }
  if (std::string(verb) == "load" && !pc::dos::get_attributes(name.c_str()).ok()) {
    return "cannot open " + name;
  }
  return std::string("the add-in could not ") + verb + " " + name;
}

int convert(const std::string& in, const std::string& out) {
  host::Session s(all_addins());
  start_all(s);
  std::string in_name = upper(in), out_name = upper(out);
  size_t before = s.host_requests().size();
  if (!s.load(in_name)) {
    std::fprintf(stderr, "tolva: %s\n", reason(s, in_name, before, "load").c_str());
    return 1;
  }
  size_t loaded = s.cell_count();
  before = s.host_requests().size();
  if (!s.save(out_name)) {
    std::fprintf(stderr, "tolva: %s\n", reason(s, out_name, before, "save").c_str());
    return 1;
  }
  std::printf("%zu cells loaded from %s, %u cells saved to %s\n", loaded, in_name.c_str(),
              s.cells_walked(), out_name.c_str());
  return 0;
}

int dump(const std::string& file) {
  host::Session s(all_addins());
  start_all(s);
  std::string name = upper(file);
  size_t before = s.host_requests().size();
  if (!s.load(name)) {
    std::fprintf(stderr, "tolva: %s\n", reason(s, name, before, "load").c_str());
    return 1;
  }
  std::string text = s.dump();
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fputs("tolva: cannot write to standard output\n", stderr);
    return 1;
  }
  return 0;
}

int run_lines(std::istream& in, bool prompt) {
  host::Session s(all_addins(), false);
  bool ok = true;
  std::string line;
  for (;;) {
    if (prompt) {
      pc::dos::finish_console_line();
      std::fputs("tolva> ", stdout);
      std::fflush(stdout);
    }
    if (!std::getline(in, line)) break;
    std::fflush(stdout);
    if (!s.command(line)) ok = false;
    std::fflush(stdout);
  }
  if (prompt) std::fputs("\n", stdout);
  return ok ? 0 : 1;
}

int run_commands(const std::vector<std::string>& commands) {
  host::Session s(all_addins(), false);
  bool ok = true;
  for (const std::string& c : commands) {
    if (!s.command(c)) ok = false;
  }
  std::fflush(stdout);
  return ok ? 0 : 1;
}

int usage() {
  std::fputs("tolva: wrong usage (tolva --help explains)\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return run_lines(std::cin, isatty(0) != 0);
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (args[0] == "convert") return args.size() == 3 ? convert(args[1], args[2]) : usage();
  if (args[0] == "dump") return args.size() == 2 ? dump(args[1]) : usage();
  if (args[0] == "-c") {
    std::vector<std::string> commands;
    for (size_t i = 0; i < args.size(); i += 2) {
      if (args[i] != "-c" || i + 1 >= args.size()) return usage();
      commands.push_back(args[i + 1]);
    }
    return run_commands(commands);
  }
  if (args.size() != 1 || (!args[0].empty() && args[0][0] == '-')) return usage();
  std::ifstream file(args[0]);
  if (!file) {
    std::fprintf(stderr, "tolva: cannot open %s\n", args[0].c_str());
    return 2;
  }
  return run_lines(file, false);
}
