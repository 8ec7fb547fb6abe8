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

// A help page: 25 rows of 80 cells. Row 0 is the top of the box with its
// title, rows 1 to 23 a text between the box's sides padded with blanks to
// 78 cells, row 24 the bottom. "\\4" shows key names in entry 4 of the
// attribute table, "\\3" the rest in entry 3.
constexpr int kHelpRows = 23;
constexpr size_t kHelpInside = 78;
constexpr size_t kHelpCapacity = 25 * 80 + kHelpRows * 40;

struct HelpPage {
  uint8_t bytes[kHelpCapacity] = {};
  size_t size = 0;
};

// Reached only when a help row is wider than the box, which stops the
// compilation.
void help_row_too_wide() {}

constexpr size_t length_of(const char8_t* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

constexpr void append(HelpPage* page, const char8_t* text) {
  size_t end = length_of(text);
  size_t i = 0;
  while (i < end) page->bytes[page->size++] = pc::bios::cp437_next(text, &i, end);
}

consteval HelpPage build_help_page(const char8_t* const (&rows)[kHelpRows]) {
  HelpPage page;
  append(&page,
         u8"\\3╔══════════ F1 Help ═══════ The Macro Editor ══════════════════════════════════╗");
  for (const char8_t* row : rows) {
    append(&page, u8"║");
    size_t start = page.size;
    append(&page, row);
    size_t cells = 0;
    for (size_t k = start; k < page.size; ++k) {
      if (page.bytes[k] == '\\' && k + 1 < page.size && page.bytes[k + 1] >= '0' &&
          page.bytes[k + 1] <= '4') {
        ++k;
      } else {
        ++cells;
      }
    }
    if (cells > kHelpInside) help_row_too_wide();
    while (cells++ < kHelpInside) page.bytes[page.size++] = ' ';
    append(&page, u8"║");
  }
  append(&page,
         u8"╚══════════════════════════════════════════════════════════════════════════════╝");
  return page;
}

constexpr const char8_t* kHelpRows1[kHelpRows] = {
    u8"",
    u8" Edits any macros in a macro file.  Macros are in order like pages in a book.",
    u8"",
    u8"                These commands affect entire macros:",
    u8" \\4PgUp/PgDn\\3: View all macros. Show name/description & keystrokes \"Now Editing\".",
    u8" \\4F2-Rename\\3: Gives a macro a new name or description. Pressing Enter at prompt",
    u8"             keeps original. * at start of description hides macro in Tolva.",
    u8" \\4F3-Split\\3:  Divides Macro at the cursor into two macros. You name the second.",
    u8" \\4F4-Join\\3:   Combines the Macro Now Editing with the one immediately following.",
    u8" \\4F5-Cut\\3:    Removes the macro Now Editing from the stack of macros.",
    u8" \\4F6-Paste\\3:  Inserts a cut or copied macro in front of the one Now Editing.",
    u8" \\4F9-Copy\\3:   Makes a copy of the macro Now Editing for pasting (F6) later.",
    u8"",
    u8"                These commands affect characters:",
    u8" \\4DEL\\3:      Deletes character under cursor. Stores all for pasting with INS.",
    u8" \\4INS\\3 or \\4I\\3: Pastes those deleted. Keep pasting to insert all deleted. I=repeat.",
    u8" \\4F7-Type\\3:  Allows any keystroke to be inserted in macro. Even arrow keys etc.",
    u8" \\4Alt F7\\3:   Takes you from \"Type\" back to \"Command\". Arrow keys work again!",
    u8"",
    u8" \\4F8-Merge\\3:  Merges in a text file at the cursor, into the macro Now Editing.",
    u8"",
    u8" \\4F10-Exit\\3 or \\4Esc\\3: Lets you save changes or exit without saving.",
    u8"                                                   Press any key for more...",
};

constexpr const char8_t* kHelpRows2[kHelpRows] = {
    u8"",
    u8" Editing macros",
    u8"   Move the cursor through a macro with the arrow keys.  You can only edit",
    u8"   one macro at a time, but can page through macros with \\4PgDn\\3 and \\4PgUp\\3.",
    u8"   To add keys to a macro, type \\4F7\\3.  EVERY key that you type will then go",
    u8"   into the macro at the cursor. To stop insertion, type \\4Alt F7\\3.",
    u8"   Delete keys from a macro with \\4DEL\\3.  All deleted keys are saved in a buffer.",
    u8"   The \\4INS\\3 or \\4I\\3 keys will recall them and paste into the same or other macro.",
    u8"",
    u8" Manipulating whole macros",
    u8"   Whole macros can themselves can be placed in a temporary buffer:",
    u8"      \\4F5\\3 deletes a macro and places it in the temporary buffer.",
    u8"      \\4F9\\3 copies a macro into the temporary buffer.",
    u8"      \\4F6\\3 moves the macro from temporary buffer to in front of current macro.",
    u8"      If a macro with that name already exists, you are asked for a new name.",
    u8"   \\4F3\\3 splits a macro at the cursor into two macros and asks for a second name.",
    u8"   \\4F4\\3 joins the macro being edited with the one immediately following.",
    u8"",
    u8" Other functions",
    u8"   \\4F2\\3 changes a macro name or description; press Enter at prompt to keep",
    u8"        original.  Start description with * to hide on Tolva menus.",
    u8"   \\4F8\\3 merges a text file into the macro at the cursor.",
    u8"   \\4F10\\3 or \\4Esc\\3 lets you exit with or without saving changes.",
};

constexpr HelpPage kHelpPage1 = build_help_page(kHelpRows1);
constexpr HelpPage kHelpPage2 = build_help_page(kHelpRows2);

}  // namespace

const ScreenText HELP_PAGE_1{kHelpPage1.bytes, kHelpPage1.size};
const ScreenText HELP_PAGE_2{kHelpPage2.bytes, kHelpPage2.size};

const ScreenText COMMAND_FRAME{kCommandFrame.bytes, kCommandFrame.size};
const ScreenText TYPE_FRAME{kTypeFrame.bytes, kTypeFrame.size};

const char kExitPrompt[] =
    "\\0Exit?    Y to save file & exit,\r"
    "         N to exit without saving,\r"
    "         press any other key to continue.\r";

}  // namespace plaven
