// hlpbuild: makes a TOLVA.HLP help file from screen texts, compressed with the
// same code tree the lister expands them with.
#include <cstdio>

#include "launcher.h"
#include "linux_files/durable.h"
#include "sorran/help_builder.h"

namespace {

constexpr char kUsage[] =
    "Usage: hlpbuild OUT.HLP SCREEN...\n"
    "Build a Tolvacalc help file from screen files, one screen each, in order.\n"
    "\n"
    "A screen file holds the bytes of one help screen as the lister expands\n"
    "them: text lines ended by carriage returns (no line feeds), attribute\n"
    "escapes \\1 to \\4, \\\\ for a backslash, and the box-drawing characters\n"
    "of code page 437. A screen holds at most 2000 bytes. A screen whose text\n"
    "ends in CR, CR and two more bytes is kept in the file but not listed.\n"
    "Names are taken as DOS names: matched without regard to case; a new help\n"
    "file is made in lower case. An old help file is replaced only once the\n"
    "new one is written whole.\n"
    "\n"
    "  -h, --help show this text\n"
    "  --version  show the version\n"
    "  --         ends the options: a name after it may start with \"-\"\n"
    "\n"
    "Example: hlpbuild /tmp/TOLVA.HLP examples/help/screens/*.scr\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be built, 2 on a usage\n"
    "error.\n";

}  // namespace

int main(int argc, char** argv) {
  linux_files::fail_writes_past_size_limit();
  const launcher::Arguments args = launcher::take_arguments("hlpbuild", argc, argv, kUsage);
  if (!args.run) return args.exit_code;
  if (args.values.size() < 2) {
    std::fputs("hlpbuild: give the help file and at least one screen file (see --help)\n", stderr);
    return 2;
  }
  const char* const* names = args.values.data();
  const int screens = static_cast<int>(args.values.size()) - 1;
  const sorran::BuildResult r = sorran::build_help_file(names[0], names + 1, screens);
  if (r.status == sorran::BuildStatus::kOk) return 0;
  if (r.screen >= 0) {
    std::fprintf(stderr, "hlpbuild: %s: %s", names[1 + r.screen],
                 sorran::build_status_text(r.status));
    if (r.status == sorran::BuildStatus::kNotInTree) {
      std::fprintf(stderr, " (byte %02Xh at offset %u)", r.byte, r.position);
    }
    std::fputs("\n", stderr);
  } else {
    std::fprintf(stderr, "hlpbuild: %s: %s\n", names[0], sorran::build_status_text(r.status));
  }
  return 1;
}
