// Buffered text output to a file: a 256-byte buffer written out whenever it
// is full and once at the end, with optional line-width control.
//
// The decompiler writes its .TXT file through put_text_char, which breaks
// lines at the width; the preprocessor writes the .TMP file through put_raw
// (no width control). A failing write ends the run with "Error in writing
// text macro file".
#pragma once

#include <cstddef>
#include <cstdint>

#include "vornec/frame.h"
#include "vornec/status.h"

namespace vornec {

inline constexpr size_t kTextBufferSize = 256;

class TextWriter {
 public:
  // Starts output to the open file `handle`, with an empty buffer and column
  // 0. `width` 0 turns the width control off. `run` receives the error exit.
  void begin(RunContext* run, uint16_t handle, uint8_t width);

  // One character with the width control: a carriage return or line feed
  // sets the column back to 0; otherwise the column grows by one, and when it
  // reaches the width a carriage return and line feed follow.
  Status put_text_char(uint8_t ch);
  // put_text_char for each character of a NUL-terminated text.
  Status put_text(const char* text);
  // One character into the buffer, no width control and no column.
  Status put_raw(uint8_t ch) { return put_buffered(ch); }
  // put_raw for each of `count` bytes (the buffer is written at the same
  // points).
  Status put_raw_bytes(const uint8_t* bytes, size_t count);
  // Writes the filled part of the buffer and empties it.
  Status flush_text();

  uint8_t column() const { return column_; }
  uint16_t handle() const { return handle_; }

 private:
  Status put_buffered(uint8_t ch) {
    buffer_[fill_++] = ch;
    if (fill_ == kTextBufferSize) return flush_text();
    return Status::kOk;
  }

  RunContext* run_ = nullptr;
  uint16_t handle_ = 0;
  uint8_t width_ = 0;
  uint8_t column_ = 0;
  uint16_t fill_ = 0;
  uint8_t buffer_[kTextBufferSize] = {};
};

}  // namespace vornec
