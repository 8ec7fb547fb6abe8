// The operations on the gap buffer from which every command is built. Each
// keeps the buffer's invariants: the cursor in the current macro's body, the
// current record's length word right, every record preceded by a zero word.
#include "plaven/editor.h"
#include "plaven/key_names.h"
#include "vornec/macro_file.h"

namespace plaven {

uint16_t Editor::word_at(size_t position) const {
  // Words beyond the buffer read as zero words: the end of the file.
  if (position + 2 > kMacroBufferSize) return 0;
  return vornec::get_word(buffer_ + position);
}

void Editor::put_word(size_t position, uint16_t word) {
  if (position + 2 > kMacroBufferSize) return;
  vornec::put_word(buffer_ + position, word);
}

uint16_t Editor::move_right() {
  if (gap_end_ + 2 > kMacroBufferSize) return 0;
  uint16_t word = word_at(gap_end_);
  put_word(gap_start_, word);
  gap_start_ += 2;
  gap_end_ += 2;
  cursor_offset += 2 * static_cast<int>(key_width(word));
  return word;
}

uint16_t Editor::move_left() {
  if (gap_start_ < 2) return 0;
  gap_start_ -= 2;
  gap_end_ -= 2;
  uint16_t word = word_at(gap_start_);
  put_word(gap_end_, word);
  cursor_offset -= 2 * static_cast<int>(key_width(word));
  return word;
}

bool Editor::at_body_start() const {
  return gap_start_ == current_record_ + 5 + current_description_length();
}

bool Editor::insert_key(uint16_t key) {
  if (free_bytes() < 2) return false;
  put_word(gap_start_, key);
  gap_start_ += 2;
  cursor_offset += 2 * static_cast<int>(key_width(key));
  set_current_length(static_cast<uint16_t>(current_length() + 2));
  redraw_pending = true;
  return true;
}

bool Editor::remove_key(uint16_t* key) {
  if (at_body_end()) return false;
  *key = word_at(gap_end_);
  drop_after_gap(2);
  set_current_length(static_cast<uint16_t>(current_length() - 2));
  return true;
}

void Editor::to_record_start() {
  while (gap_start_ >= 2 && move_left() != 0) {
  }
}

bool Editor::next_record_exists() const {
  return word_at(current_end_ + 2) != 0;
}

bool Editor::previous_record_exists() const {
  // The start mark lies at 0 and the first record's key at 2.
  return current_record_ > 2;
}

bool Editor::record_sound(size_t p) const {
  // The terminator must lie where the length says. The record must also
  // stay inside the buffer and have a descriptor of odd length that fits
  // in it, and no zero word may stand before its terminator: the buffer's
  // operations find record boundaries by those zero words.
  size_t length = word_at(p);
  uint8_t l = p + 2 < kMacroBufferSize ? buffer_[p + 2] : 0;
  bool sound = p + length + 2 <= kMacroBufferSize && length % 2 == 0 && word_at(p + length) == 0 &&
               vornec::descriptor_ok(l, static_cast<uint16_t>(length)) && length >= 3u + l;
  for (size_t w = p + 2; sound && w < p + length; w += 2) {
    if (word_at(w) == 0) sound = false;
  }
  return sound;
}

Flow Editor::enter_macro() {
  move_right();  // the zero word before the record
  current_record_ = gap_start_;
  move_right();         // the key
  size_t p = gap_end_;  // the length word
  if (!record_sound(p)) return end_program("Macro file corrupt!!\x07");
  size_t length = word_at(p);
  uint8_t l = buffer_[p + 2];
  move_right();  // the length word
  current_end_ = p + length;
  for (size_t i = 0; i < (l + 1u) / 2; ++i) move_right();
  draw_now_editing();
  cursor_offset = kCursorBandStart;
  redraw_pending = true;
  return Flow::kGoOn;
}

bool Editor::find_macro(uint16_t key) const {
  // Walks the records in file order, across the gap.
  size_t size = gap_start_ + (kMacroBufferSize - gap_end_);
  auto logical = [&](size_t offset) -> uint16_t {
    if (offset + 2 > size) return 0;
    return offset < gap_start_ ? word_at(offset) : word_at(offset - gap_start_ + gap_end_);
  };
  size_t offset = 2;
  while (offset + 4 <= size) {
    uint16_t k = logical(offset);
    if (k == 0) return false;
    if (k == key) return true;
    offset += size_t{logical(offset + 2)} + 4;
  }
  return false;
}

size_t Editor::file_image(uint8_t* out, size_t capacity) const {
  size_t high = kMacroBufferSize - gap_end_;
  if (gap_start_ + high > capacity) return 0;
  for (size_t i = 0; i < gap_start_; ++i) out[i] = buffer_[i];
  for (size_t i = 0; i < high; ++i) out[gap_start_ + i] = buffer_[gap_end_ + i];
  if (gap_start_ + high >= 2) vornec::put_word(out, vornec::kMacSignature);
  return gap_start_ + high;
}

}  // namespace plaven
