// The BIOS services a full-screen text program is written against: the
// 80 x 25 text screen memory (segment B800h in colour modes, B000h in video
// mode 7), the cursor of page 0, the keyboard buffer with its shift state,
// and the two I/O ports the speaker hangs on (43h/42h of the timer and the
// gate at 61h).
//
// Programs write screen memory directly, as they would on a PC. Something
// outside the program (the terminal front end, or a test) stands behind the
// layer as its `Host`: it shows the screen, delivers keys and sounds the bell.
//
// `ScreenConsole` puts the DOS console services on this screen: characters go
// to the BIOS cursor as teletype output does, and character input reads the
// BIOS keyboard.
//
// Nothing here throws or allocates after start-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/dos.h"

namespace pc::bios {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kScreenBytes = kColumns * kRows * 2;  // character, attribute per cell

constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint8_t kModeColourText = 3;
constexpr uint8_t kModeMonoText = 7;

// Shift state bits (keyboard service 02h).
constexpr uint8_t kShiftRight = 0x01;
constexpr uint8_t kShiftLeft = 0x02;
constexpr uint8_t kShiftCtrl = 0x04;
constexpr uint8_t kShiftAlt = 0x08;

// The ports of the speaker: the timer's control and channel 2 data ports, and
// the gate (bit 0 starts channel 2, bit 1 connects the speaker).
constexpr uint16_t kPortTimerControl = 0x43;
constexpr uint16_t kPortTimerChannel2 = 0x42;
constexpr uint16_t kPortSpeaker = 0x61;

// What stands behind the BIOS: shows the screen and supplies keys.
class Host {
 public:
  virtual ~Host() = default;
  // Blocks until at least one key was pushed (push_key) or the input ended
  // (end_input). A host that draws shows the screen first.
  virtual void wait_for_keys() = 0;
  // Pushes keys that are ready now, without waiting.
  virtual void poll_keys() = 0;
  // A completed beep of the speaker.
  virtual void bell() = 0;
};
// nullptr: no host; the keyboard then holds only what was pushed.
void set_host(Host* host);

// --- Video (service 0Fh, 02h, 03h).
// The display's mode, fixed by whoever starts the program (3 or 7).
void set_video_mode(uint8_t mode);
uint8_t video_mode();
// The 4000 bytes of text memory at B800h or B000h; nullptr for any other
// segment.
uint8_t* screen_memory(uint16_t segment);
// The memory the display shows in the current mode.
const uint8_t* visible_screen();
uint16_t visible_segment();
void set_cursor(uint8_t row, uint8_t column);  // page 0; clamped to the screen
void get_cursor(uint8_t* row, uint8_t* column);

// --- Keyboard (services 00h, 01h, 02h).
// Reads the next key (scan code high, character low), waiting for one.
// Returns false when the input has ended (no key will ever come).
bool read_key(uint16_t* key);
// Whether a key waits, without taking it; `key` (optional) receives it.
bool key_available(uint16_t* key = nullptr);
// The shift state that came with the key read last.
uint8_t shift_state();
// Puts a key into the keyboard buffer (a front end or a test). A full buffer
// drops the key, as the BIOS does.
void push_key(uint16_t key, uint8_t shift = 0);
// No key will come any more: read_key returns false once the buffer is empty.
void end_input();
bool input_ended();
constexpr int kKeyBufferSize = 256;

// --- Ports of the speaker.
void out_port(uint16_t port, uint8_t value);
uint8_t in_port(uint16_t port);
// Beeps completed since the last reset (for tests).
unsigned bell_count();
// The divisor last programmed into channel 2.
uint16_t timer_divisor();

// Blank screens (character 20h, attribute 07h), cursor at 0,0, mode 3, empty
// keyboard, no host, speaker off.
void reset();

// The DOS console on this screen. put: teletype output at the BIOS cursor
// (CR, LF with scrolling, backspace, the bell; other characters are written
// keeping the cell's attribute). get: the character of the next key; an
// extended key gives 0 and then its scan code; -1 when the input has ended.
class ScreenConsole : public pc::dos::Console {
 public:
  void put(uint8_t c) override;
  int get() override;

 private:
  int pending_scan_ = -1;
};

}  // namespace pc::bios
