// The command loop, the command table and the commands of the editor.
#include "pc/bios.h"
#include "plaven/editor.h"
#include "plaven/key_names.h"

namespace plaven {
namespace {

constexpr uint16_t kKeyEsc = 0x011B;
constexpr uint16_t kKeyAltF7 = 0x6E00;
constexpr int kExitPromptPosition = screen_position(3, 0);
constexpr size_t kExitPromptLimit = 0xFFFF;
constexpr size_t kRowCells = 80;

struct Command {
  uint16_t key;
  Flow (Editor::*run)();
};

// Sorted by key code: the search stops at the first entry whose code is not
// below the key.
constexpr Command kCommands[] = {
    {0x011B, &Editor::cmd_exit},            // Esc
    {0x0E08, &Editor::cmd_backspace},       // Backspace
    {0x1749, &Editor::cmd_paste_keys},      // I
    {0x1769, &Editor::cmd_paste_keys},      // i
    {0x3B00, &Editor::cmd_help},            // F1
    {0x3C00, &Editor::cmd_rename},          // F2
    {0x3D00, &Editor::cmd_split},           // F3
    {0x3E00, &Editor::cmd_join},            // F4
    {0x3F00, &Editor::cmd_cut},             // F5
    {0x4000, &Editor::cmd_paste_macro},     // F6
    {0x4100, &Editor::cmd_type_mode},       // F7
    {0x4200, &Editor::cmd_merge},           // F8
    {0x4300, &Editor::cmd_copy},            // F9
    {0x4400, &Editor::cmd_exit},            // F10
    {0x4800, &Editor::cmd_up},              // Up
    {0x4900, &Editor::cmd_previous_macro},  // PgUp
    {0x4A2D, &Editor::cmd_previous_macro},  // grey minus
    {0x4B00, &Editor::cmd_left},            // Left
    {0x4D00, &Editor::cmd_right},           // Right
    {0x4E2B, &Editor::cmd_next_macro},      // grey plus
    {0x5000, &Editor::cmd_down},            // Down
    {0x5100, &Editor::cmd_next_macro},      // PgDn
    {0x5200, &Editor::cmd_paste_keys},      // Ins
    {0x5300, &Editor::cmd_delete},          // Del
    {0x6E00, &Editor::cmd_type_mode},       // Alt F7
    {0x7600, &Editor::cmd_next_macro},      // Ctrl PgDn
    {0x8400, &Editor::cmd_previous_macro},  // Ctrl PgUp
};

}  // namespace

Flow Editor::command_loop() {
  for (;;) {
    if (redraw_pending && !key_waiting()) draw_macro_text();
    uint16_t key = 0;
    if (!read_key(&key)) return end_by_input();
    if (type_mode) {
      if (key == kKeyAltF7) {
        type_mode = false;
        draw_main_screen();
      } else if (key != 0) {
        // 0000h (Ctrl Break) would end the record in the file.
        insert_key(key);
      }
      continue;
    }
    if (run_command(key) == Flow::kEnded) return Flow::kEnded;
  }
}

Flow Editor::run_command(uint16_t key) {
  for (const Command& c : kCommands) {
    if (c.key < key) continue;
    if (c.key == key) return (this->*c.run)();
    break;
  }
  return Flow::kGoOn;
}

Flow Editor::cmd_exit() {
  clear_screen();
  render_text(kExitPrompt, kExitPromptPosition, attributes[kAttrText], kExitPromptLimit);
  uint16_t key = 0;
  if (!pc::bios::read_key(&key)) return end_by_input();
  uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
  if (ch == 'Y') return end_program(save_macro_file());
  if (ch == 'N') return end_program("");
  draw_main_screen();
  draw_macro_text();
  return Flow::kGoOn;
}

Flow Editor::cmd_left() {
  if (!at_body_start()) move_left();
  place_cursor();
  return Flow::kGoOn;
}

Flow Editor::cmd_right() {
  if (!at_body_end()) move_right();
  place_cursor();
  return Flow::kGoOn;
}

Flow Editor::cmd_up() {
  size_t passed = 0;
  while (passed < kRowCells && !at_body_start()) passed += key_width(move_left());
  place_cursor();
  return Flow::kGoOn;
}

Flow Editor::cmd_down() {
  size_t passed = 0;
  while (passed < kRowCells && !at_body_end()) passed += key_width(move_right());
  place_cursor();
  return Flow::kGoOn;
}

Flow Editor::cmd_next_macro() {
  // Past the terminator and back: the cursor at the end of the body.
  while (gap_end() != current_end() + 2 && gap_end() < kMacroBufferSize) move_right();
  move_left();
  if (next_record_exists() && enter_macro() == Flow::kEnded) return Flow::kEnded;
  place_cursor();
  return Flow::kGoOn;
}

Flow Editor::cmd_previous_macro() {
  to_record_start();
  if (previous_record_exists()) to_record_start();
  if (enter_macro() == Flow::kEnded) return Flow::kEnded;
  place_cursor();
  return Flow::kGoOn;
}

Flow Editor::cmd_type_mode() {
  type_mode = true;
  draw_main_screen();
  return Flow::kGoOn;
}

Flow Editor::cmd_merge() {
  return merge_text_file();
}

}  // namespace plaven
