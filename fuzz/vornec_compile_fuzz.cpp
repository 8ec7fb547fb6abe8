// VORNEC compiling a macro source: the input is KEYS.TXT (an include file
// INC.TXT with text macros is there too); preprocessor, .TMP file, statement
// compiler and macro file writer run in-process. The first byte's low bit
// adds /N (compile the source as it is, without preprocessing).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "pc/dos.h"
#include "vornec/driver.h"

namespace {
const char kInclude[] =
    "#DEFINE H(Q) Q\r\n#define F(A,B) [IF A THEN B]\r\n[ASSIGN <ALT I> inc]\r\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool skip_preprocess = (data[0] & 1) != 0;
  fuzz::put_file("keys.txt", data + 1, size - 1);
  fuzz::put_file("inc.txt", reinterpret_cast<const uint8_t*>(kInclude), std::strlen(kInclude));
  fuzz::NullConsole console;
  pc::dos::set_console(&console);
  const char* argv[] = {"keys.txt", "/N"};
  uint8_t psp[pc::dos::kPspSize] = {};
  pc::dos::set_command_tail(psp, skip_preprocess ? 2 : 1, argv);
  const int code = vornec::run_vornec(psp);
  pc::dos::set_console(nullptr);
  pc::dos::reset();
  if (code != 0 && code != 1) __builtin_trap();
  // A run never leaves its temporary file behind.
  if (std::filesystem::exists("keys.tmp")) __builtin_trap();
  fuzz::clear_work_dir();
  return 0;
}
