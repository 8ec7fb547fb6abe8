// Terminal input to PC keyboard codes (scan code high, character low).
//
// `KeyDecoder` takes the bytes a terminal sends and yields BIOS key codes,
// each with the shift state that came with it. What it knows lives in the
// tables of bios_keymap.cpp: one code for each single byte (printable
// characters with their US scan codes, the control characters), the Alt
// codes of an ESC-prefixed character, and the escape sequences of the
// cursor, editing, function and keypad keys with their Shift, Alt and Ctrl
// forms. UTF-8 characters that code page 437 holds become that character
// code with scan code 0.
//
// A lone ESC cannot be told from the start of a sequence until some time has
// passed with nothing following it: the caller waits a short while and then
// calls `timeout`. Sequences that name no key are dropped whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::bios {

struct DecodedKey {
  uint16_t code = 0;
  uint8_t shift = 0;  // shift state bits as keyboard service 02h gives them
};

// One escape sequence key: CSI (ESC [) or SS3 (ESC O) with a final byte and,
// for the "~" keys, a number; then the code without modifier and with Shift,
// Alt and Ctrl.
struct SequenceKey {
  char introducer;  // '[' for CSI, 'O' for SS3, 'L' for the Linux console's ESC [ [
  uint8_t number;   // the first parameter of a "~" key; 0 for lettered keys
  char final;
  uint16_t plain;
  uint16_t shifted;
  uint16_t alt;
  uint16_t ctrl;
};

extern const uint16_t kByteKeys[128];      // a single byte below 80h; 0: none
extern const uint16_t kAltCharKeys[128];   // ESC and a character; 0: none
extern const SequenceKey kSequenceKeys[];  // ended by an entry with final 0

class KeyDecoder {
 public:
  static constexpr size_t kCapacity = 256;
  // Bytes the decoder can still take.
  size_t room() const { return kCapacity - size_; }
  // Appends received bytes (at most room()).
  void feed(const uint8_t* data, size_t count);
  // The next complete key; false when none is complete yet.
  bool next(DecodedKey* key);
  // Whether bytes wait that may be the start of a longer sequence.
  bool pending() const { return size_ > 0; }
  // Nothing followed within the wait: what is pending is taken as it stands
  // (a lone ESC is the Esc key; a cut-off sequence is dropped).
  void timeout();

 private:
  enum class Parse { kKey, kNeedMore, kDropped };
  Parse parse(DecodedKey* key, size_t* used, bool final_bytes) const;
  Parse parse_escape(DecodedKey* key, size_t* used, bool final_bytes) const;
  Parse parse_utf8(DecodedKey* key, size_t* used, bool final_bytes) const;
  void consume(size_t count);

  uint8_t bytes_[kCapacity] = {};
  size_t size_ = 0;
  bool timed_out_ = false;
};

// The key codes of a decoded sequence: the number and final byte as found,
// and the xterm modifier parameter (1 none, 2 Shift, 3 Alt, 5 Ctrl, and
// their sums). Returns false when no entry matches.
bool lookup_sequence(char introducer, int number, char final, int modifier, DecodedKey* key);

}  // namespace pc::bios
