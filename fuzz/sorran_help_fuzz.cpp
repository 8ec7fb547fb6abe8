// SORRAN listing a help file: the input is TOLVA.HLP in the current
// directory (no TVHELP or TOLVA in the environment); every screen is
// expanded, cleaned and listed into OUT.TXT.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "pc/dos.h"
#include "sorran/lister.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put_file("tolva.hlp", data, size);
  fuzz::NullConsole console;
  fuzz::NullDevice out;
  pc::dos::set_console(&console);
  pc::dos::set_device(pc::dos::kStdOut, &out);
  pc::dos::set_device(pc::dos::kStdErr, &out);
  const char* argv[] = {"out.txt"};
  uint8_t psp[pc::dos::kPspSize] = {};
  pc::dos::set_command_tail(psp, 1, argv);
  const char* envp[] = {"PATH=/bin", nullptr};
  if (sorran::run_sorran(psp, pc::dos::environment_block(envp), nullptr) != 0) __builtin_trap();
  pc::dos::set_console(nullptr);
  pc::dos::reset();
  fuzz::clear_work_dir();
  return 0;
}
