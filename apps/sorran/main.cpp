// SORRAN: lists the screens of the spreadsheet's help file TOLVA.HLP, found
// through TVHELP or TOLVA, to a file, the screen or the printer (lp).
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "pc/dos.h"
#include "sorran/lister.h"
#include "sorran/lp_printer.h"

namespace {

constexpr char kUsage[] =
    "Usage: sorran [FILE]\n"
    "List every screen of the Tolvacalc help file TOLVA.HLP as plain text.\n"
    "\n"
    "With FILE the listing is written into FILE; without it a menu on standard\n"
    "error asks for P (the printer, through the lp spooler), S (the screen) or\n"
    "Esc. The help file is looked for in the directory named by TVHELP, else\n"
    "by TOLVA, else in the current directory. The return code is always 0.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  uint8_t psp[pc::dos::kPspSize] = {};
  pc::dos::set_command_tail(psp, argc - 1, argv + 1);
  const std::vector<uint8_t> environment = pc::dos::environment_block(environ);
  sorran::LpPrinter printer;
  const int rc = sorran::run_sorran(psp, environment, &printer);
  printer.detach();
  pc::dos::finish_console_line();
  return rc;
}
