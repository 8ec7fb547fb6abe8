// plaven: the full-screen macro editor in a terminal.
//
//   plaven [/B] FILE
//
// Opens FILE (".MAC" appended when the name holds no ".") and edits its
// macros on an 80 x 25 screen drawn in the terminal. /B selects the
// monochrome colours; a terminal without colour (NO_COLOR set, or a
// monochrome terminal type) is shown as a monochrome display.
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/bios.h"
#include "pc/bios_terminal.h"
#include "pc/dos.h"
#include "plaven/editor.h"

namespace {

constexpr char kUsage[] =
    "Usage: plaven [/B] FILE\n"
    "Edits the macros of the macro file FILE (\".MAC\" is added when the name\n"
    "has no \".\") full-screen in the terminal, which must be at least 80 x 25.\n"
    "\n"
    "  /B      use the monochrome colours\n"
    "  --help  show this text\n"
    "\n"
    "In the editor F1 shows the commands; Esc or F10 asks whether to save.\n"
    "The previous version of a saved file is kept with the extension BAK.\n";

plaven::Editor g_editor;

}  // namespace

int main(int argc, char** argv, char** envp) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  uint8_t psp[pc::dos::kPspSize] = {};
  pc::dos::set_command_tail(psp, argc - 1, argv + 1);
  std::vector<uint8_t> environment = pc::dos::environment_block(envp);
  pc::bios::set_video_mode(
      pc::bios::terminal_video_mode(pc::dos::find_environment(environment, "NO_COLOR"),
                                    pc::dos::find_environment(environment, "TERM")));

  if (!g_editor.read_command_line(psp)) {
    pc::dos::finish_console_line();
    return g_editor.return_code();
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
  return g_editor.return_code();
}
