// VORNEC launcher: the arguments become the DOS command tail, the program
// runs, its return code becomes the exit status.
#include <cstdint>
#include <cstring>

#include "pc/dos.h"
#include "vornec/driver.h"
#include "vornec/frame.h"

namespace {

const char USAGE[] =
    "Usage: vornec FILE [/H] [/Wnnn] [/N] [/K]\n"
    "Compiles the macro source FILE into FILE.MAC, or, when the extension of\n"
    "FILE begins with MAC, decompiles it into FILE.TXT beside it. An existing\n"
    "output is kept under the extension BAK. With no arguments, or with /H,\n"
    "the help pages are shown.\n"
    "  /Wnnn  wrap decompiled lines at nnn columns (default 70, 0: no wrap)\n"
    "  /N     compile without the preprocessing step (no .TMP file)\n"
    "  /K     keep the expanded .TMP file\n"
    "A path whose directory exists (/tmp/demo/keys.mac, sub/keys.txt) is\n"
    "passed with its \"/\" as \"\\\"; any other \"/\" starts an option, so\n"
    "keys.txt/k is KEYS.TXT with /K. Each part of a name is matched to the\n"
    "existing files without regard to case; new files get lower-case names.\n"
    "Exit status: 0 on success, 1 after any error.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    vornec::print_text(USAGE);
    return 0;
  }
  uint8_t psp[pc::dos::kPspSize] = {};
  pc::dos::set_command_tail_from_linux(psp, argc - 1, argv + 1);
  const int code = vornec::run_vornec(psp);
  pc::dos::finish_console_line();
  return code;
}
