// The terminal front end of the BIOS layer: shows the simulated text screen
// in an xterm-compatible terminal and turns the terminal's input into BIOS
// key codes.
//
// `ScreenRenderer` turns screen memory into terminal output: code page 437 to
// UTF-8, the attribute's colours to the terminal's 16 colours (or, in video
// mode 7, to normal, bright, underlined and reverse text), and the hardware
// cursor. It keeps what the terminal shows and sends only the cells that
// changed.
//
// `Terminal` takes the terminal over (raw mode, the alternate screen, the
// keypad in application mode, no line wrap) and gives it back as it was on
// every way out: `close`, the end of the process, and the signals SIGTERM,
// SIGHUP, SIGINT and SIGQUIT. It is the BIOS `Host` while it is open: before
// it waits for keys it shows the screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/bios.h"
#include "pc/bios_keymap.h"

namespace pc::bios {

// Terminal output collected in a fixed buffer.
class OutputBuffer {
 public:
  static constexpr size_t kCapacity = 65536;
  void append(const char* text, size_t count);
  void append(const char* text);
  void append_number(unsigned value);
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  void clear() { size_ = 0; }

 private:
  char data_[kCapacity];
  size_t size_ = 0;
};

class ScreenRenderer {
 public:
  // Forget what the terminal shows: the next render draws every cell.
  void invalidate() { valid_ = false; }
  // Appends to `out` what brings the terminal from its last state to this
  // screen and cursor. `mono` selects the monochrome attribute meanings.
  void render(const uint8_t* screen, uint8_t cursor_row, uint8_t cursor_column, bool mono,
              OutputBuffer* out);

 private:
  uint8_t shown_[kScreenBytes] = {};
  bool valid_ = false;
  int cursor_row_ = -1;
  int cursor_column_ = -1;
};

// The SGR text that selects `attribute` ("\x1b[0;37;44m" and the like).
void attribute_sgr(uint8_t attribute, bool mono, OutputBuffer* out);

// The video mode a terminal stands for: 7 when it has no colour (NO_COLOR
// set and not empty, or a terminal type known to be monochrome), 3
// otherwise. Either argument may be nullptr.
uint8_t terminal_video_mode(const char* no_color, const char* term);

class Terminal : public Host {
 public:
  enum class OpenStatus { kOk, kNotATerminal, kTooSmall, kFailed };
  // Takes the terminal over. On kTooSmall, `columns` and `rows` tell its size.
  OpenStatus open(int* columns, int* rows);
  // Gives the terminal back as it was. Safe to call more than once.
  void close();

  // Host
  void wait_for_keys() override;
  void poll_keys() override;
  void bell() override;

  // Shows the visible screen and the cursor now.
  void present();

 private:
  void read_input(int timeout_ms);
  void write_out();

  bool open_ = false;
  ScreenRenderer renderer_;
  OutputBuffer out_;
  KeyDecoder decoder_;
};

}  // namespace pc::bios
