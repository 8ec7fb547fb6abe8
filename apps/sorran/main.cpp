// SORRAN: lists the screens of the spreadsheet's help file TOLVA.HLP, found
// through TVHELP or TOLVA, to a file, the screen or the printer (lp).
#include <unistd.h>

#include <cstdio>

#include "launcher.h"
#include "linux_files/durable.h"
#include "pc/dos.h"
#include "sorran/lister.h"
#include "sorran/lp_printer.h"

namespace {

constexpr char kProgram[] = "sorran";

constexpr char kUsage[] =
    "Usage: sorran [FILE]\n"
    "List every screen of the Tolvacalc help file TOLVA.HLP as plain text.\n"
    "\n"
    "With FILE the listing is written into FILE: whole under a name of its own\n"
    "(FILE.TX$ for FILE.TXT) before it replaces an old FILE, so that a failed\n"
    "listing leaves the old file as it was; a device such as /dev/stdout is\n"
    "written to directly. Without FILE a menu on standard error asks for P\n"
    "(the printer, through the lp spooler), S (the screen) or Esc. The help\n"
    "file is looked for in the directory named by TVHELP, else by TOLVA, else\n"
    "in the current directory.\n"
    "\n"
    "  -h, --help show this text\n"
    "  --version  show the version\n"
    "\n"
    "Example: TVHELP=examples/help sorran /tmp/tolva.txt\n"
    "\n"
    "Exit status: 0 after a whole listing or Esc at the menu, 1 when the help\n"
    "file is missing or damaged, the output cannot be made, or a read, write\n"
    "or print fails, 2 on a usage error.\n";

}  // namespace

int main(int argc, char** argv) {
  linux_files::fail_writes_past_size_limit();
  const launcher::Arguments args = launcher::take_arguments(kProgram, argc, argv, kUsage);
  if (!args.run) return args.exit_code;
  if (args.values.size() > 1) {
    return launcher::usage_error(kProgram, "give at most one output file (sorran --help explains)");
  }
  if (!args.values.empty()) {
    const char* name = args.values[0];
    if (name[0] == '\0' || name[0] == ' ' || name[0] == '\t') {
      return launcher::usage_error(kProgram, name,
                                   "an empty name, or blanks before a name, cannot be passed to "
                                   "SORRAN");
    }
  }
  if (launcher::command_tail_length(args.values) > launcher::kTailRoom) {
    return launcher::usage_error(kProgram,
                                 "the output file's name is longer than the 125 characters a DOS "
                                 "command line holds");
  }
  uint8_t psp[pc::dos::kPspSize] = {};
  pc::dos::set_command_tail(psp, static_cast<int>(args.values.size()), args.values.data());
  const std::vector<uint8_t> environment = pc::dos::environment_block(environ);
  sorran::LpPrinter printer;
  bool failed = false;
  // The DOS program returns 0 in every case; on Linux a failure exits with
  // 1, its message as it is.
  (void)sorran::run_sorran(psp, environment, &printer, &failed);
  printer.detach();
  pc::dos::finish_console_line();
  return failed ? launcher::kExitFailure : launcher::kExitOk;
}
