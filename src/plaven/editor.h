// PLAVEN, the full-screen editor of the macros in one macro file.
//
// The whole file lives in a `MacroBuffer` of 50000 bytes with a gap at the
// cursor: the part before the cursor at the low end, the part after it at
// the high end. While the file is edited its signature word is replaced by a
// zero word (the start mark), so every record is preceded by a zero word: the
// start mark or the previous record's terminator. The cursor always stands in
// the body of one record, the current macro, whose key, length word and
// descriptor lie before the gap; `current_record` is its key word (before
// the gap) and `current_end` its terminator (after the gap). The current
// record's length word is right at every moment.
//
// The editor draws straight into the BIOS text screen and reads the BIOS
// keyboard (pc/bios.h); the DOS console services are expected to act on the
// same screen (pc::bios::ScreenConsole). Every routine that reads a key
// reports `Flow::kEnded` when the program has ended on the way (through the
// exit prompt, a fatal message, or the end of the keyboard input); callers
// stop at once and pass it on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plaven/screen_texts.h"

namespace plaven {

enum class Flow { kGoOn, kEnded };

inline constexpr size_t kMacroBufferSize = 50000;
inline constexpr size_t kDeleteBufferSlots = 2500;
inline constexpr size_t kDeleteBufferKeep = 2499;
inline constexpr size_t kTempBufferSize = 65536;
inline constexpr size_t kTempBufferLimit = 65535;
inline constexpr size_t kDescriptionInputMax = 22;
// Room for the longest file name the command line can give (the whole
// command tail) with ".MAC" appended.
inline constexpr size_t kFileNameSize = 132;
inline constexpr size_t kFileNameShown = 78;
inline constexpr size_t kMergeNameMax = 76;
inline constexpr size_t kFinalMessageSize = 256;

// Attribute table entries.
inline constexpr int kAttrText = 0;
inline constexpr int kAttrFrame = 1;
inline constexpr int kAttrLabel = 2;
inline constexpr int kAttrHelp = 3;
inline constexpr int kAttrHelpKey = 4;
inline constexpr uint8_t kAttrPlain = 0x07;

// Screen positions, byte offsets into screen memory.
inline constexpr int screen_position(int row, int column) {
  return row * 160 + column * 2;
}
inline constexpr int kTextAreaStart = screen_position(10, 0);
inline constexpr int kTextAreaEnd = screen_position(24, 0);
inline constexpr int kCursorBandStart = screen_position(11, 0);
inline constexpr int kCursorBandEnd = screen_position(22, 0);
inline constexpr int kCursorRecentre = screen_position(16, 40);
inline constexpr int kNowEditingField = screen_position(6, 46);
inline constexpr int kNowEditingCells = 33;
inline constexpr int kPromptRow = 6;
inline constexpr int kPromptColumn = 33;
inline constexpr int kFileNamePosition = screen_position(8, 46);

// The description typed at a prompt: the length byte and the text, padded
// with a blank to an odd length (1 to 23).
struct DescriptionInput {
  uint8_t length = 0;
  uint8_t text[kDescriptionInputMax + 1] = {};
};

// Prints a NUL-terminated text through the DOS character service.
void print_text(const char* text);

class Editor {
 public:
  Editor();

  // --- The program (start, command line, end).
  // The whole run from the program segment prefix: the command line, the
  // display, loading and the command loop. Returns when the program ended.
  void start_editor(const uint8_t* psp);
  // The first part of the start: reads the command tail into `file_name`
  // and the options, detects the display and empties the buffers. Returns
  // false, after printing the message, when no file name was given.
  bool read_command_line(const uint8_t* psp);
  // The rest: loads the file named and runs the command loop.
  void edit_file();
  // The editor's way out after the file was named: the screen is cleared
  // in attribute 07h, the message printed at row 0, column 0.
  Flow end_program(const char* message);
  bool ended() const { return ended_; }
  // The message the program ended with (NUL-terminated; empty when none),
  // for the front end to show again after it gave the terminal back.
  const char* final_message() const { return final_message_; }
  // Whether the program ended because the keyboard input ended.
  bool ended_by_input() const { return ended_by_input_; }
  int return_code() const { return 0; }
  // Whether the program ended as the user asked, the file saved or left
  // unsaved by choice: not refused, not failed, not cut off by the end of
  // the input. The DOS program returns 0 either way; the Linux front end
  // exits with 1 otherwise.
  bool succeeded() const { return ended_ && !ended_by_input_ && final_message_[0] == 0; }

  // --- Screen and keyboard.
  void detect_display();
  void clear_screen();
  int render_text(const uint8_t* text, int position, uint8_t attribute, size_t limit);
  int render_text(const char* text, int position, uint8_t attribute, size_t limit);
  void draw_main_screen();
  void draw_now_editing();
  void clear_now_editing();
  void draw_macro_text();
  void place_cursor();
  // The command loop's key, with the shift rule of the numeric pad; false
  // when the input ended.
  bool read_key(uint16_t* key);
  bool key_waiting();
  void beep();
  void set_cursor(int row, int column);

  // --- The macro buffer.
  uint16_t move_right();
  uint16_t move_left();
  bool at_body_start() const;
  bool at_body_end() const { return gap_end_ == current_end_; }
  bool insert_key(uint16_t key);
  bool remove_key(uint16_t* key);
  void to_record_start();
  Flow enter_macro();
  bool find_macro(uint16_t key) const;
  size_t free_bytes() const { return gap_end_ - gap_start_; }
  // The file as a save writes it (signature first), for tests; returns its
  // size, or 0 when `out` is too small.
  size_t file_image(uint8_t* out, size_t capacity) const;
  // Whether a record follows the current one.
  bool next_record_exists() const;
  bool previous_record_exists() const;

  // --- Files.
  // Writes the buffer back to the file; returns the message to end with
  // (empty on success).
  const char* save_macro_file();
  Flow merge_text_file();

  // --- Commands and the command loop.
  Flow command_loop();
  Flow run_command(uint16_t key);
  Flow cmd_exit();
  Flow cmd_left();
  Flow cmd_right();
  Flow cmd_up();
  Flow cmd_down();
  Flow cmd_next_macro();
  Flow cmd_previous_macro();
  Flow cmd_type_mode();
  Flow cmd_merge();
  Flow cmd_help();
  Flow cmd_rename();
  Flow cmd_split();
  Flow cmd_join();
  Flow cmd_cut();
  Flow cmd_paste_macro();
  Flow cmd_copy();
  Flow cmd_delete();
  Flow cmd_backspace();
  Flow cmd_paste_keys();

  // Prompts in the "Now editing" field; `cancelled` is set on Esc.
  Flow ask_new_key(uint16_t* key, bool* cancelled);
  Flow ask_description(DescriptionInput* input, bool* cancelled);
  // Both, as Rename and Split ask them; Esc at either cancels.
  Flow ask_key_and_description(uint16_t* key, DescriptionInput* input, bool* cancelled);
  void delete_key();
  bool push_temp();

  // --- State, open to the tests.
  uint16_t screen_segment = 0xB800;
  bool mono_colours = false;
  uint8_t attributes[5] = {};
  int cursor_offset = kCursorBandStart;
  bool redraw_pending = false;
  bool type_mode = false;

  char file_name[kFileNameSize] = {};
  size_t file_name_length = 0;

  uint16_t delete_buffer[kDeleteBufferSlots] = {};
  size_t delete_index = 0;
  size_t delete_count = 0;

  size_t temp_used = 0;

  size_t gap_start() const { return gap_start_; }
  size_t gap_end() const { return gap_end_; }
  size_t current_record() const { return current_record_; }
  size_t current_end() const { return current_end_; }
  uint16_t word_at(size_t position) const;
  const uint8_t* buffer() const { return buffer_; }
  const uint8_t* temp_buffer() const { return temp_; }

 private:
  uint8_t* screen();
  void put_word(size_t position, uint16_t word);
  Flow end_by_input();
  // Whether the record whose length word lies at `length_position` is
  // sound: inside the buffer, its terminator where the length says, an odd
  // descriptor that fits, and no zero word before the terminator.
  bool record_sound(size_t length_position) const;
  void set_final_message(const char* text);
  uint16_t current_length() const { return word_at(current_record_ + 2); }
  void set_current_length(uint16_t length) { put_word(current_record_ + 2, length); }
  uint8_t current_description_length() const { return buffer_[current_record_ + 4]; }
  void drop_after_gap(size_t bytes) { gap_end_ += bytes; }

  uint8_t buffer_[kMacroBufferSize] = {};
  size_t gap_start_ = 0;
  size_t gap_end_ = kMacroBufferSize;
  size_t current_record_ = 0;
  size_t current_end_ = 0;

  uint8_t temp_[kTempBufferSize] = {};

  bool ended_ = false;
  bool ended_by_input_ = false;
  char final_message_[kFinalMessageSize] = {};
  char message_[kFinalMessageSize] = {};
};

}  // namespace plaven
