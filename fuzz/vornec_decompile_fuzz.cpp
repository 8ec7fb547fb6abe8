// VORNEC decompiling a macro file: the input is KEYS.MAC; the whole program
// runs in-process (command line, reader, decompiler, text writer, backup).
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "pc/dos.h"
#include "vornec/driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put_file("keys.mac", data, size);
  fuzz::NullConsole console;
  pc::dos::set_console(&console);
  const char* argv[] = {"keys.mac"};
  uint8_t psp[pc::dos::kPspSize] = {};
  pc::dos::set_command_tail(psp, 1, argv);
  const int code = vornec::run_vornec(psp);
  pc::dos::set_console(nullptr);
  pc::dos::reset();
  if (code != 0 && code != 1) __builtin_trap();
  fuzz::clear_work_dir();
  return 0;
}
