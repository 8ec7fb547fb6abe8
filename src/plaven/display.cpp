// The editor's screen: the attribute table, the one text renderer with its
// attribute escapes, the main screen with its frames and "Now editing"
// field, the macro text laid out around the cursor, reading keys and the
// beep.
#include <cstring>

#include "pc/bios.h"
#include "plaven/editor.h"
#include "plaven/key_names.h"

namespace plaven {
namespace {

// The attribute table: the monochrome set and the colour set.
constexpr uint8_t kMonoAttributes[5] = {0x07, 0x70, 0x07, 0x70, 0x07};
constexpr uint8_t kColourAttributes[5] = {0x1F, 0x70, 0x30, 0x30, 0x1F};

// The beep: channel 2 of the timer as a square wave of about 89.6 Hz.
constexpr uint8_t kTimerSquareWave = 0xB6;
constexpr uint16_t kBeepDivisor = 0x33FE;
constexpr unsigned kBeepTurns = 65536;

}  // namespace

uint8_t* Editor::screen() {
  return pc::bios::screen_memory(screen_segment);
}

void Editor::set_cursor(int row, int column) {
  pc::bios::set_cursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}

void Editor::detect_display() {
  if (pc::bios::video_mode() == pc::bios::kModeMonoText) {
    screen_segment = pc::bios::kMonoSegment;
    mono_colours = true;
  } else {
    screen_segment = pc::bios::kColourSegment;
  }
  std::memcpy(attributes, mono_colours ? kMonoAttributes : kColourAttributes, sizeof attributes);
}

void Editor::clear_screen() {
  uint8_t* s = screen();
  for (int i = 0; i < pc::bios::kScreenBytes; i += 2) {
    s[i] = ' ';
    s[i + 1] = attributes[kAttrText];
  }
}

int Editor::render_text(const uint8_t* text, int position, uint8_t attribute, size_t limit) {
  uint8_t* s = screen();
  int pos = position;
  uint8_t attr = attribute;
  size_t i = 0;
  while (i < limit && text[i] != 0 && pos < pc::bios::kScreenBytes) {
    uint8_t b = text[i];
    if (b == '\r') {
      // The rest of the row in blanks; nothing at column 0.
      while ((pos / 2) % 80 != 0 && pos < pc::bios::kScreenBytes) {
        s[pos] = ' ';
        s[pos + 1] = attr;
        pos += 2;
      }
      ++i;
      continue;
    }
    if (b == '\\' && i + 1 < limit && text[i + 1] >= '0' && text[i + 1] <= '4') {
      attr = attributes[text[i + 1] - '0'];
      i += 2;
      continue;
    }
    s[pos] = b;
    s[pos + 1] = attr;
    pos += 2;
    ++i;
  }
  return pos;
}

int Editor::render_text(const char* text, int position, uint8_t attribute, size_t limit) {
  return render_text(reinterpret_cast<const uint8_t*>(text), position, attribute, limit);
}

void Editor::clear_now_editing() {
  uint8_t* s = screen();
  for (int i = 0; i < kNowEditingCells; ++i) {
    s[kNowEditingField + i * 2] = ' ';
    s[kNowEditingField + i * 2 + 1] = kAttrPlain;
  }
}

void Editor::draw_now_editing() {
  clear_now_editing();
  char key_text[kKeyTextLimit];
  size_t width = key_display_text(word_at(current_record_), kKeyTextLimit, key_text);
  int pos = render_text(key_text, kNowEditingField, kAttrPlain, width);
  pos = render_text(" = ", pos, kAttrPlain, 3);
  size_t used = width + 3;
  size_t room = used < kNowEditingCells ? kNowEditingCells - used : 0;
  size_t length = current_description_length();
  render_text(buffer_ + current_record_ + 5, pos, kAttrPlain, length < room ? length : room);
}

void Editor::draw_main_screen() {
  const ScreenText& frame = type_mode ? TYPE_FRAME : COMMAND_FRAME;
  render_text(frame.bytes, 0, kAttrPlain, frame.size);
  draw_now_editing();
  render_text(file_name, kFileNamePosition, kAttrPlain, kFileNameShown);
}

void Editor::place_cursor() {
  if (cursor_offset < kCursorBandStart || cursor_offset >= kCursorBandEnd) {
    cursor_offset = kCursorRecentre;
    redraw_pending = true;
  }
  set_cursor(cursor_offset / 160, (cursor_offset / 2) % 80);
}

void Editor::draw_macro_text() {
  redraw_pending = false;
  uint8_t* s = screen();
  for (int pos = kTextAreaStart; pos < kTextAreaEnd; pos += 2) {
    s[pos] = ' ';
    s[pos + 1] = attributes[kAttrText];
  }
  place_cursor();
  char text[kKeyTextLimit];
  // Keys before the cursor, nearest first, each ending where the next
  // begins.
  size_t body = current_record_ + 5 + current_description_length();
  int pos = cursor_offset;
  for (size_t w = gap_start_; w >= body + 2; w -= 2) {
    uint16_t key = word_at(w - 2);
    size_t width = key_display_text(key, kKeyTextLimit, text);
    int start = pos - static_cast<int>(width) * 2;
    if (start < kTextAreaStart) break;
    render_text(text, start, attributes[kAttrText], width);
    pos = start;
  }
  // Keys from the cursor on, one after another.
  pos = cursor_offset;
  for (size_t w = gap_end_; w < current_end_; w += 2) {
    if (pos >= kTextAreaEnd) break;
    size_t width = key_display_text(word_at(w), kKeyTextLimit, text);
    pos = render_text(text, pos, attributes[kAttrText], width);
  }
}

bool Editor::read_key(uint16_t* key) {
  uint16_t k = 0;
  if (!pc::bios::read_key(&k)) return false;
  uint8_t scan = static_cast<uint8_t>(k >> 8);
  uint8_t ch = static_cast<uint8_t>(k & 0xFF);
  if (scan >= 0x47 && ch != 0 &&
      (pc::bios::shift_state() & (pc::bios::kShiftLeft | pc::bios::kShiftRight)) != 0) {
    // Shift with a key of the numeric pad that delivered a digit or sign.
    k = static_cast<uint16_t>(((scan + 0x3E) & 0xFF) << 8);
  }
  *key = k;
  return true;
}

bool Editor::key_waiting() {
  return pc::bios::key_available();
}

void Editor::beep() {
  pc::bios::out_port(pc::bios::kPortTimerControl, kTimerSquareWave);
  pc::bios::out_port(pc::bios::kPortTimerChannel2, kBeepDivisor & 0xFF);
  pc::bios::out_port(pc::bios::kPortTimerChannel2, kBeepDivisor >> 8);
  uint8_t gate = pc::bios::in_port(pc::bios::kPortSpeaker);
  pc::bios::out_port(pc::bios::kPortSpeaker, gate | 0x03);
  // The busy wait: empty turns the compiler may not drop.
  volatile unsigned turn = 0;
  while (turn < kBeepTurns) turn = turn + 1u;
  pc::bios::out_port(pc::bios::kPortSpeaker, gate);
}

}  // namespace plaven
