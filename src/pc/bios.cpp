#include "pc/bios.h"

#include <cstring>

namespace pc::bios {
namespace {

struct KeyEntry {
  uint16_t key;
  uint8_t shift;
};

struct State {
  uint8_t colour_memory[kScreenBytes];
  uint8_t mono_memory[kScreenBytes];
  uint8_t mode = kModeColourText;
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;

  KeyEntry keys[kKeyBufferSize];
  int key_head = 0;  // next to read
  int key_count = 0;
  bool ended = false;
  uint8_t shift = 0;

  uint8_t speaker = 0;
  uint16_t divisor = 0;
  bool divisor_high_next = false;
  unsigned bells = 0;

  Host* host = nullptr;
};

State g_state;

void blank(uint8_t* memory) {
  for (int i = 0; i < kScreenBytes; i += 2) {
    memory[i] = ' ';
    memory[i + 1] = 0x07;
  }
}

// Scrolls the visible screen up by one row, the new row blank in the
// attribute of the last row's first cell, as teletype output does.
void scroll_up(uint8_t* memory) {
  std::memmove(memory, memory + kColumns * 2, (kRows - 1) * kColumns * 2);
  uint8_t attribute = memory[(kRows - 1) * kColumns * 2 + 1];
  for (int c = 0; c < kColumns; ++c) {
    memory[((kRows - 1) * kColumns + c) * 2] = ' ';
    memory[((kRows - 1) * kColumns + c) * 2 + 1] = attribute;
  }
}

bool fill_keys(bool wait) {
  State& s = g_state;
  if (s.key_count > 0) return true;
  if (s.ended || s.host == nullptr) return false;
  if (wait) {
    while (s.key_count == 0 && !s.ended) s.host->wait_for_keys();
  } else {
    s.host->poll_keys();
  }
  return s.key_count > 0;
}

}  // namespace

void set_host(Host* host) {
  g_state.host = host;
}

void set_video_mode(uint8_t mode) {
  g_state.mode = mode;
}
uint8_t video_mode() {
  return g_state.mode;
}

uint8_t* screen_memory(uint16_t segment) {
  if (segment == kColourSegment) return g_state.colour_memory;
  if (segment == kMonoSegment) return g_state.mono_memory;
  return nullptr;
}

uint16_t visible_segment() {
  return g_state.mode == kModeMonoText ? kMonoSegment : kColourSegment;
}

const uint8_t* visible_screen() {
  return screen_memory(visible_segment());
}

void set_cursor(uint8_t row, uint8_t column) {
  g_state.cursor_row = row < kRows ? row : kRows - 1;
  g_state.cursor_column = column < kColumns ? column : kColumns - 1;
}

void get_cursor(uint8_t* row, uint8_t* column) {
  *row = g_state.cursor_row;
  *column = g_state.cursor_column;
}

bool read_key(uint16_t* key) {
  State& s = g_state;
  if (!fill_keys(true)) return false;
  const KeyEntry& e = s.keys[s.key_head];
  s.key_head = (s.key_head + 1) % kKeyBufferSize;
  --s.key_count;
  s.shift = e.shift;
  *key = e.key;
  return true;
}

bool key_available(uint16_t* key) {
  State& s = g_state;
  if (!fill_keys(false)) return false;
  if (key != nullptr) *key = s.keys[s.key_head].key;
  return true;
}

uint8_t shift_state() {
  return g_state.shift;
}

void push_key(uint16_t key, uint8_t shift) {
  State& s = g_state;
  if (s.key_count == kKeyBufferSize) return;
  s.keys[(s.key_head + s.key_count) % kKeyBufferSize] = KeyEntry{key, shift};
  ++s.key_count;
}

void end_input() {
  g_state.ended = true;
}

bool input_ended() {
  return g_state.ended && g_state.key_count == 0;
}

void out_port(uint16_t port, uint8_t value) {
  State& s = g_state;
  switch (port) {
    case kPortTimerControl:
      // B6h: channel 2, low byte then high byte, square wave.
      s.divisor_high_next = false;
      break;
    case kPortTimerChannel2:
      if (s.divisor_high_next) {
        s.divisor = static_cast<uint16_t>((s.divisor & 0x00FF) | (value << 8));
      } else {
        s.divisor = static_cast<uint16_t>((s.divisor & 0xFF00) | value);
      }
      s.divisor_high_next = !s.divisor_high_next;
      break;
    case kPortSpeaker: {
      bool was_on = (s.speaker & 0x03) == 0x03;
      bool on = (value & 0x03) == 0x03;
      s.speaker = value;
      if (was_on && !on) {
        ++s.bells;
        if (s.host != nullptr) s.host->bell();
      }
      break;
    }
    default:
      break;
  }
}

uint8_t in_port(uint16_t port) {
  return port == kPortSpeaker ? g_state.speaker : 0xFF;
}

unsigned bell_count() {
  return g_state.bells;
}

uint16_t timer_divisor() {
  return g_state.divisor;
}

void reset() {
  State& s = g_state;
  blank(s.colour_memory);
  blank(s.mono_memory);
  s.mode = kModeColourText;
  s.cursor_row = 0;
  s.cursor_column = 0;
  s.key_head = 0;
  s.key_count = 0;
  s.ended = false;
  s.shift = 0;
  s.speaker = 0;
  s.divisor = 0;
  s.divisor_high_next = false;
  s.bells = 0;
  s.host = nullptr;
}

namespace {
struct Init {
  Init() { reset(); }
} g_init;
}  // namespace

void ScreenConsole::put(uint8_t c) {
  State& s = g_state;
  uint8_t* memory = screen_memory(visible_segment());
  switch (c) {
    case '\r':
      s.cursor_column = 0;
      return;
    case '\n':
      if (s.cursor_row + 1 < kRows) {
        ++s.cursor_row;
      } else {
        scroll_up(memory);
      }
      return;
    case 0x08:
      if (s.cursor_column > 0) --s.cursor_column;
      return;
    case 0x07:
      ++s.bells;
      if (s.host != nullptr) s.host->bell();
      return;
    default:
      break;
  }
  memory[(s.cursor_row * kColumns + s.cursor_column) * 2] = c;
  if (++s.cursor_column == kColumns) {
    s.cursor_column = 0;
    if (s.cursor_row + 1 < kRows) {
      ++s.cursor_row;
    } else {
      scroll_up(memory);
    }
  }
}

int ScreenConsole::get() {
  if (pending_scan_ >= 0) {
    int scan = pending_scan_;
    pending_scan_ = -1;
    return scan;
  }
  uint16_t key = 0;
  if (!read_key(&key)) return -1;
  uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  if (ch == 0) pending_scan_ = key >> 8;
  return ch;
}

}  // namespace pc::bios
