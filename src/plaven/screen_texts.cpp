#include "plaven/screen_texts.h"

#include "pc/bios_cp437.h"

namespace plaven {
namespace {

using pc::bios::Cp437Text;

// The main screen's frame in command mode: what the keys do, the help and
// merge keys, and the "Now editing" field (columns 46 to 78 of row 6).
constexpr Cp437Text kCommandFrame{
    u8"\\1╔══════════════════════════╤═══════════════════════════════════════════════════╗"
    u8"║    Affects characters    │              Affects entire macro                 ║"
    u8"╟───────┬──────┬──────┬────┼───────────┬──────┬─────┬────┬────┬─────┬────┬─────╢"
    u8"║\\2Delete │Paste │Cursor│Type\\1│ \\2 View     │Rename│Split│Join│Cut │Paste│Copy│Exit\\1 ║"
    u8"║ DEL   │INS,I │Arrows│ F7 │PgUp, PgDn │ F2   │ F3  │ F4 │ F5 │ F6  │ F9 │ F10 ║"
    u8"╟───────┴──┬───┴──────┴────┴────┬──────┴──────┴─────┴────┴────┴─────┴────┴─────╢"
    u8"║ \\2Help:\\1 F1 │\\2Merge text file:\\1 F8 │\\2Now editing: \\1-Alt M- = access macro "
    u8"editor    ║"
    u8"╚══════════╧════════════════════╧══════════════════════════════════════════════╝"};

// The frame in type mode, where every key goes into the macro.
constexpr Cp437Text kTypeFrame{
    u8"\\1╔══════════════════════════════════════════════════════════════════════════════╗"
    u8"║                                                                              ║"
    u8"║                                                                              ║"
    u8"║         INSERT mode: Here, all keystrokes are inserted into the macro.       ║"
    u8"║                                                                              ║"
    u8"╟───────────────────────────────┬──────────────────────────────────────────────╢"
    u8"║\\2Return to command mode:\\1 Alt F7 │\\2Now editing:\\1 [key & description go here]      ║"
    u8"╚═══════════════════════════════╧══════════════════════════════════════════════╝"};

}  // namespace

const ScreenText COMMAND_FRAME{kCommandFrame.bytes, kCommandFrame.size};
const ScreenText TYPE_FRAME{kTypeFrame.bytes, kTypeFrame.size};

const char EXIT_PROMPT[] =
    "\\0Exit?    Y to save file & exit,\r"
    "         N to exit without saving,\r"
    "         press any other key to continue.\r";

}  // namespace plaven
