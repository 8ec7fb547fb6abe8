// VORNEC launcher: the arguments become the DOS command tail, the program
// runs, its return code becomes the exit status.
#include <cstdint>

#include "launcher.h"
#include "linux_files/durable.h"
#include "pc/dos.h"
#include "vornec/driver.h"
#include "vornec/frame.h"

namespace {

constexpr char kProgram[] = "vornec";

const char kUsage[] =
    "Usage: vornec FILE [/H] [/Wnnn] [/N] [/K]\n"
    "Compiles the macro source FILE into FILE.MAC, or, when the extension of\n"
    "FILE begins with MAC, decompiles it into FILE.TXT beside it. The new file\n"
    "is written whole to a hidden temporary file of its own and synced before\n"
    "it takes the old one's place; the old one is kept under the extension BAK.\n"
    "A failed run leaves every file as it was. With no arguments, or with /H,\n"
    "the help pages are shown.\n"
    "  /Wnnn      wrap decompiled lines at nnn columns (default 70, 0: no wrap)\n"
    "  /N         compile without the preprocessing step (no .TMP file)\n"
    "  /K         keep the expanded .TMP file\n"
    "  -h, --help show this text;  --version  show the version\n"
    "A path whose directory exists (/tmp/demo/keys.mac, sub/keys.txt) is\n"
    "passed with its \"/\" as \"\\\"; any other \"/\" starts an option, so\n"
    "keys.txt/k is KEYS.TXT with /K. Each part of a name is matched to the\n"
    "existing files without regard to case; new files get lower-case names.\n"
    "A name with a blank in it cannot be passed (the DOS command line splits\n"
    "it); a command line of more than 126 characters is a bad command line.\n"
    "\n"
    "Example: vornec keys.txt    (writes keys.mac; an old one becomes keys.bak)\n"
    "\n"
    "Exit status: 0 on success, 1 after any error, 2 on a usage error.\n";

}  // namespace

int main(int argc, char** argv) {
  linux_files::fail_writes_past_size_limit();
  const launcher::Arguments args = launcher::take_arguments(kProgram, argc, argv, kUsage);
  if (!args.run) return args.exit_code;
  for (const char* a : args.values) {
    if (launcher::has_blank(a)) {
      return launcher::usage_error(kProgram, a,
                                   "a name with a blank in it cannot be passed to VORNEC, whose "
                                   "command line splits it there");
    }
  }
  // A command line too long for the DOS tail is VORNEC's own "Bad command
  // line".
  uint8_t psp[pc::dos::kPspSize] = {};
  pc::dos::set_command_tail_from_linux(psp, static_cast<int>(args.values.size()),
                                       args.values.data());
  const int code = vornec::run_vornec(psp);
  pc::dos::finish_console_line();
  return code;
}
