// plaven: the full-screen macro editor in a terminal.
//
//   plaven [/B] FILE
//
// Opens FILE (".MAC" appended when the name holds no ".") and edits its
// macros on an 80 x 25 screen drawn in the terminal. /B selects the
// monochrome colours; a terminal without colour (NO_COLOR set, or a
// monochrome terminal type) is shown as a monochrome display.
#include <cstdio>
#include <vector>

#include "launcher.h"
#include "linux_files/durable.h"
#include "pc/bios.h"
#include "pc/bios_terminal.h"
#include "pc/dos.h"
#include "plaven/editor.h"

namespace {

constexpr char kProgram[] = "plaven";

constexpr char kUsage[] =
    "Usage: plaven [/B] FILE\n"
    "Edits the macros of the macro file FILE (\".MAC\" is added when the name\n"
    "has no \".\") full-screen in the terminal, which must be at least 80 x 25.\n"
    "\n"
    "  /B         use the monochrome colours\n"
    "  -h, --help show this text\n"
    "  --version  show the version\n"
    "\n"
    "In the editor F1 shows the commands; Esc or F10 asks whether to save.\n"
    "The edited file is written whole under a name of its own (FILE.MA$)\n"
    "before it takes the old one's place; the previous version is kept with\n"
    "the extension BAK, and a failed save leaves every file as it was.\n"
    "\n"
    "Example: plaven keys    (edits keys.mac)\n"
    "\n"
    "Exit status: 0 when the editor ended as asked (saved, or not saved by\n"
    "choice), 1 when the file was missing or refused, the save failed or the\n"
    "input ended, 2 on a usage error.\n";

plaven::Editor g_editor;

}  // namespace

int main(int argc, char** argv, char** envp) {
  linux_files::fail_writes_past_size_limit();
  const launcher::Arguments args = launcher::take_arguments(kProgram, argc, argv, kUsage);
  if (!args.run) return args.exit_code;
  int names = 0;
  for (const char* a : args.values) {
    if (launcher::has_outer_blank(a)) {
      return launcher::usage_error(kProgram, a,
                                   "blanks before or after a name cannot be passed to PLAVEN");
    }
    const bool option = a[0] == '/' && a[1] != 0 && a[2] == 0;
    if (!option) ++names;
  }
  if (names > 1) {
    return launcher::usage_error(kProgram, "give one macro file (plaven --help explains)");
  }
  if (launcher::command_tail_length(args.values) > launcher::kTailRoom) {
    return launcher::usage_error(kProgram,
                                 "the arguments are longer than the 126 characters of a DOS "
                                 "command line");
  }
  uint8_t psp[pc::dos::kPspSize] = {};
  pc::dos::set_command_tail(psp, static_cast<int>(args.values.size()), args.values.data());
  std::vector<uint8_t> environment = pc::dos::environment_block(envp);
  pc::bios::set_video_mode(
      pc::bios::terminal_video_mode(pc::dos::find_environment(environment, "NO_COLOR"),
                                    pc::dos::find_environment(environment, "TERM")));

  // The DOS program returns 0 in every case; on Linux a refusal or a
  // failure exits with 1, its message as it is.
  if (!g_editor.read_command_line(psp)) {
    pc::dos::finish_console_line();
    return launcher::kExitFailure;
  }

  pc::bios::Terminal terminal;
  int columns = 0;
  int rows = 0;
  switch (terminal.open(&columns, &rows)) {
    case pc::bios::Terminal::OpenStatus::kOk:
      break;
    case pc::bios::Terminal::OpenStatus::kNotATerminal:
      std::fputs("plaven: standard input and output must be a terminal\n", stderr);
      return 1;
    case pc::bios::Terminal::OpenStatus::kTooSmall:
      std::fprintf(stderr, "plaven: the terminal is %d x %d; the editor needs at least 80 x 25\n",
                   columns, rows);
      return 1;
    case pc::bios::Terminal::OpenStatus::kFailed:
      std::fputs("plaven: cannot set up the terminal\n", stderr);
      return 1;
  }

  pc::bios::ScreenConsole console;
  pc::dos::set_console(&console);
  g_editor.edit_file();
  pc::dos::set_console(nullptr);
  terminal.close();

  // The last message was shown on the editor's screen; show it again where
  // it stays readable.
  for (const char* p = g_editor.final_message(); *p != 0; ++p) {
    pc::dos::write_char(static_cast<uint8_t>(*p));
  }
  pc::dos::finish_console_line();
  return g_editor.succeeded() ? launcher::kExitOk : launcher::kExitFailure;
}
