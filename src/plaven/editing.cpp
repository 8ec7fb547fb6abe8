// The editing commands: deleting and pasting keys, the key and description
// prompts, renaming, splitting, joining, cutting, copying and pasting whole
// macros, and the help pages.
#include <cstring>

#include "pc/bios.h"
#include "pc/dos.h"
#include "plaven/editor.h"
#include "vornec/macro_file.h"

namespace plaven {
namespace {

constexpr uint16_t kKeyEsc = 0x011B;
constexpr uint16_t kKeyEnter = 0x1C0D;
constexpr uint8_t kCharEsc = 0x1B;
constexpr uint8_t kCharEnter = 0x0D;
constexpr uint8_t kCharBackspace = 0x08;
constexpr uint8_t kCharEndOfInput = 0x1A;

constexpr char kGiveKey[] = "Give new macro key: ";
constexpr char kAlreadyExists[] = "Macro already exists\x07";
constexpr char kGiveDescription[] = "Give new description: ";

// The bytes a record's descriptor takes: the length byte and the text.
size_t descriptor_bytes(uint8_t length) {
  return size_t{length} + 1;
}

}  // namespace

// --- Deleting and pasting keys.

void Editor::delete_key() {
  uint16_t key = 0;
  if (!remove_key(&key)) return;
  delete_buffer[delete_index] = key;
  delete_index = (delete_index + 1) % kDeleteBufferSlots;
  if (delete_count < kDeleteBufferKeep) ++delete_count;
  redraw_pending = true;
}

Flow Editor::cmd_delete() {
  delete_key();
  return Flow::kGoOn;
}

Flow Editor::cmd_backspace() {
  if (at_body_start()) return Flow::kGoOn;
  move_left();
  delete_key();
  redraw_pending = true;
  return Flow::kGoOn;
}

Flow Editor::cmd_paste_keys() {
  if (delete_count == 0) return Flow::kGoOn;
  --delete_count;
  delete_index = (delete_index + kDeleteBufferSlots - 1) % kDeleteBufferSlots;
  insert_key(delete_buffer[delete_index]);
  return cmd_left();
}

// --- Prompts.

Flow Editor::ask_new_key(uint16_t* key, bool* cancelled) {
  *cancelled = false;
  for (;;) {
    clear_now_editing();
    set_cursor(kPromptRow, kPromptColumn);
    print_text(kGiveKey);
    uint16_t k = 0;
    if (!pc::bios::read_key(&k)) return end_by_input();
    if (k == kKeyEsc) {
      *cancelled = true;
      return Flow::kGoOn;
    }
    // 0000h (Ctrl Break) cannot be a macro's key: it is the file's end
    // word. The prompt waits for another key.
    if (k == 0) continue;
    if (!find_macro(k)) {
      *key = k;
      return Flow::kGoOn;
    }
    set_cursor(kPromptRow, kPromptColumn);
    print_text(kAlreadyExists);
    if (!pc::bios::read_key(&k)) return end_by_input();
  }
}

Flow Editor::ask_description(DescriptionInput* input, bool* cancelled) {
  *cancelled = false;
  clear_now_editing();
  set_cursor(kPromptRow, kPromptColumn);
  print_text(kGiveDescription);
  size_t count = 0;
  for (;;) {
    uint8_t c = pc::dos::read_char();
    if (c == kCharEndOfInput && pc::bios::input_ended()) return end_by_input();
    if (c == kCharEsc) {
      *cancelled = true;
      return Flow::kGoOn;
    }
    if (c == kCharEnter) break;
    if (c == kCharBackspace) {
      if (count > 0) {
        --count;
        print_text("\b \b");
      }
      continue;
    }
    if (c == 0) {
      // An extended key: its second byte is read and ignored.
      pc::dos::read_char();
      if (pc::bios::input_ended()) return end_by_input();
      continue;
    }
    if (count < kDescriptionInputMax) {
      input->text[count++] = c;
      pc::dos::write_char(c);
    }
  }
  if (count % 2 == 0) input->text[count++] = ' ';
  input->length = static_cast<uint8_t>(count);
  return Flow::kGoOn;
}

// --- Rename, split, join.

Flow Editor::ask_key_and_description(uint16_t* key, DescriptionInput* input, bool* cancelled) {
  if (ask_new_key(key, cancelled) == Flow::kEnded) return Flow::kEnded;
  if (*cancelled) return Flow::kGoOn;
  return ask_description(input, cancelled);
}

Flow Editor::cmd_rename() {
  uint16_t key = 0;
  bool cancelled = false;
  DescriptionInput input;
  if (ask_key_and_description(&key, &input, &cancelled) == Flow::kEnded) return Flow::kEnded;
  if (!cancelled) {
    bool new_description = input.length > 1;
    uint8_t old_length = current_description_length();
    size_t old_bytes = descriptor_bytes(old_length);
    size_t new_bytes = descriptor_bytes(input.length);
    if (new_description && new_bytes > old_bytes && free_bytes() < new_bytes - old_bytes) {
      // No room for the longer descriptor: nothing changes.
      beep();
    } else {
      if (key != kKeyEnter) put_word(current_record_, key);
      if (new_description) {
        to_record_start();
        move_right();  // the zero word
        move_right();  // the key
        move_right();  // the length word
        for (size_t i = 0; i < old_bytes / 2; ++i) delete_key();
        uint8_t bytes[kDescriptionInputMax + 2] = {input.length};
        std::memcpy(bytes + 1, input.text, input.length);
        for (size_t i = 0; i < new_bytes; i += 2) {
          insert_key(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
        }
        to_record_start();
        if (enter_macro() == Flow::kEnded) return Flow::kEnded;
      }
    }
  }
  draw_main_screen();
  redraw_pending = true;
  return Flow::kGoOn;
}

Flow Editor::cmd_split() {
  uint16_t key = 0;
  bool cancelled = false;
  DescriptionInput input;
  if (ask_key_and_description(&key, &input, &cancelled) == Flow::kEnded) return Flow::kEnded;
  if (!cancelled) {
    // The new record's head: a terminator for the first macro, the key, the
    // length word and the descriptor.
    size_t head = 2 + 2 + 2 + descriptor_bytes(input.length);
    if (free_bytes() < head) {
      beep();
    } else {
      size_t after = current_end_ - gap_end_;
      set_current_length(static_cast<uint16_t>(current_length() - after));
      put_word(gap_start_, 0);
      put_word(gap_start_ + 2, key);
      put_word(gap_start_ + 4, static_cast<uint16_t>(2 + descriptor_bytes(input.length) + after));
      buffer_[gap_start_ + 6] = input.length;
      std::memcpy(buffer_ + gap_start_ + 7, input.text, input.length);
      gap_start_ += head;
      to_record_start();
      if (enter_macro() == Flow::kEnded) return Flow::kEnded;
    }
  }
  draw_main_screen();
  redraw_pending = true;
  return Flow::kGoOn;
}

Flow Editor::cmd_join() {
  if (!next_record_exists()) return Flow::kGoOn;
  // The next record must be sound before it is taken in, as when entered.
  size_t next = current_end_ + 2;
  if (!record_sound(next + 2)) return end_program("Macro file corrupt!!\x07");
  while (!at_body_end()) move_right();
  uint16_t next_length = word_at(next + 2);
  uint8_t next_description = buffer_[next + 4];
  size_t dropped = 2 + 2 + 2 + descriptor_bytes(next_description);
  size_t next_body = next_length - 3u - next_description;
  drop_after_gap(dropped);
  current_end_ = next + 2 + next_length;
  set_current_length(static_cast<uint16_t>(current_length() + next_body));
  redraw_pending = true;
  return Flow::kGoOn;
}

// --- Whole macros through the temporary buffer.

bool Editor::push_temp() {
  to_record_start();
  move_right();  // the zero word: the record now lies after the gap
  size_t size = size_t{word_at(gap_end_ + 2)} + 4;
  bool stored = temp_used + size <= kTempBufferLimit;
  if (stored) {
    std::memmove(temp_ + size, temp_, temp_used);
    std::memcpy(temp_, buffer_ + gap_end_, size);
    temp_used += size;
  } else {
    beep();
  }
  move_left();
  return stored;
}

Flow Editor::cmd_copy() {
  push_temp();
  return enter_macro();
}

Flow Editor::cmd_cut() {
  if (!previous_record_exists() && !next_record_exists()) {
    beep();
    return Flow::kGoOn;
  }
  if (!push_temp()) return enter_macro();
  // The zero word before the record and the record up to its terminator;
  // its terminator now ends the record before it.
  size_t size = size_t{word_at(gap_end_ + 4)} + 4;
  drop_after_gap(size);
  if (word_at(gap_end_ + 2) != 0) {
    if (enter_macro() == Flow::kEnded) return Flow::kEnded;
  } else {
    to_record_start();
    if (enter_macro() == Flow::kEnded) return Flow::kEnded;
  }
  draw_main_screen();
  return Flow::kGoOn;
}

Flow Editor::cmd_paste_macro() {
  to_record_start();
  move_right();  // the gap just before the current macro's key
  if (temp_used == 0) {
    beep();
  } else {
    bool cancelled = false;
    uint16_t key = vornec::get_word(temp_);
    if (find_macro(key)) {
      if (ask_new_key(&key, &cancelled) == Flow::kEnded) return Flow::kEnded;
      if (!cancelled) vornec::put_word(temp_, key);
    }
    size_t size = size_t{vornec::get_word(temp_ + 2)} + 4;
    if (!cancelled && free_bytes() > size) {
      gap_end_ -= size;
      std::memcpy(buffer_ + gap_end_, temp_, size);
      std::memmove(temp_, temp_ + size, temp_used - size);
      temp_used -= size;
    }
  }
  move_left();
  if (enter_macro() == Flow::kEnded) return Flow::kEnded;
  draw_main_screen();
  return Flow::kGoOn;
}

// --- Help.

Flow Editor::cmd_help() {
  clear_screen();
  render_text(HELP_PAGE_1.bytes, 0, attributes[kAttrHelp], HELP_PAGE_1.size);
  uint16_t key = 0;
  if (!pc::bios::read_key(&key)) return end_by_input();
  if (key != kKeyEsc) {
    clear_screen();
    render_text(HELP_PAGE_2.bytes, 0, attributes[kAttrHelp], HELP_PAGE_2.size);
    if (!pc::bios::read_key(&key)) return end_by_input();
  }
  clear_screen();
  draw_main_screen();
  draw_macro_text();
  return Flow::kGoOn;
}

}  // namespace plaven
