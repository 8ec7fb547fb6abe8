// The buffered character source through which the preprocessor and the
// statement compiler read their input file.
//
// The file is read in blocks of up to 256 bytes. After a read that returns
// fewer than 256 bytes a 0x1A follows the data; the character 0x1A, read from
// the file or placed there, is the end of the input: from then on every read
// reports the end, and nothing after a 0x1A in a file is ever read.
//
// Lines end with a carriage return and a line feed. A file written with bare
// line feeds (as Linux editors write them) reads the same: a line feed that
// does not follow a carriage return in the file is read as a carriage return
// and then the line feed. A file with CR LF line ends reads unchanged, also
// where a block of 256 bytes ends between the CR and its LF.
//
// Two line counters run beside the reading: the output line (the line of the
// expanded text, and later of the compiler's input) and the file line (the
// line within the file being read). Every carriage return taken adds one to
// both; giving a carriage return back takes the one back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vornec/frame.h"
#include "vornec/status.h"

namespace vornec {

inline constexpr size_t kSourceBufferSize = 256;
inline constexpr uint8_t kEndOfInputMark = 0x1A;
// What read_char stores for the end of the input.
inline constexpr int kEndOfInput = -1;
// A NUL would end the texts the preprocessor keeps and becomes the key
// 0x0000, which ends a record: both stages refuse it where it is content.
inline constexpr const char* kMsgNulInSource = "Null character in source";

class CharSource {
 public:
  // Reads the open file `handle` from its current position: the buffer empty,
  // nothing pushed back. The line counters are left as they are.
  void begin(RunContext* run, uint16_t handle);
  // Forgets what the buffer and the pushed-back place hold, so that the next
  // read starts at the file's current position.
  void drop_buffer();

  // The next character (0 to 255), or kEndOfInput. A failing read ends the
  // run with "Error in reading source file".
  Status read_char(int* c) {
    // The usual character: in the buffer, nothing pushed back, not a line
    // end or the end mark.
    if (!has_pushed_ && position_ < limit_) {
      const uint8_t ch = buffer_[position_];
      if (ch > 0x1A || (ch != 0x0A && ch != 0x0D && ch != kEndOfInputMark)) {
        ++position_;
        cr_supplied_ = false;
        after_cr_ = false;
        *c = ch;
        return Status::kOk;
      }
    }
    return read_char_slow(c);
  }
  // Takes at once the characters read_char would return next up to the next
  // line end or end mark, as far as the buffer holds them (none while a
  // character is pushed back): `*run` points at them, the count is returned.
  // The buffer is refilled only by read_char.
  size_t take_ordinary(const uint8_t** run) {
    if (has_pushed_) return 0;
    const uint16_t from = position_;
    uint16_t at = from;
    while (at < limit_) {
      const uint8_t ch = buffer_[at];
      if (ch <= 0x1A && (ch == 0x0A || ch == 0x0D || ch == kEndOfInputMark)) break;
      ++at;
    }
    if (at != from) {
      position_ = at;
      cr_supplied_ = false;
      after_cr_ = false;
    }
    *run = buffer_ + from;
    return at - from;
  }
  // The next read_char returns `c` again. One character at most.
  void push_back(int c);
  // Moves the file's position back over what the buffer (and the pushed-back
  // place) hold but was not taken yet, and empties both, so that reading the
  // file again continues at the first character not yet taken. Failure: "Error
  // occurred in moving read/write pointer". A carriage return supplied for a
  // bare line feed has no byte of its own: when it is the first character
  // not taken, the position is that of the line feed, and the file read
  // again through begin() supplies it once more.
  Status reposition_input();

  uint16_t handle() const { return handle_; }
  uint16_t output_line = 1;
  uint16_t file_line = 1;

 private:
  Status read_char_slow(int* c);

  RunContext* run_ = nullptr;
  uint16_t handle_ = 0;
  uint16_t data_length_ = 0;  // bytes of the file in the buffer
  uint16_t limit_ = 0;        // data_length_, plus one for a placed end mark
  uint16_t position_ = 0;     // next byte to take
  int pushed_ = kEndOfInput;
  bool has_pushed_ = false;
  // The last character taken from the buffer was a carriage return (one of
  // the file's or one supplied): a line feed then is read as it is.
  bool after_cr_ = false;
  // A carriage return was supplied for the bare line feed at position_,
  // which is still to be taken.
  bool cr_supplied_ = false;
  uint8_t buffer_[kSourceBufferSize] = {};
};

}  // namespace vornec
