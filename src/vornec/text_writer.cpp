// The buffered text output (see text_writer.h).
#include "vornec/text_writer.h"

#include <cstring>

#include "pc/dos.h"

namespace vornec {

void TextWriter::begin(RunContext* run, uint16_t handle, uint8_t width) {
  run_ = run;
  handle_ = handle;
  width_ = width;
  column_ = 0;
  fill_ = 0;
}

Status TextWriter::flush_text() {
  if (fill_ == 0) return Status::kOk;
  const pc::dos::Result r = pc::dos::write(handle_, buffer_, fill_);
  // A short write loses text as surely as a failed one.
  if (!r.ok() || r.value != fill_) {
    fill_ = 0;
    return error_exit(*run_, "Error in writing text macro file");
  }
  fill_ = 0;
  return Status::kOk;
}

Status TextWriter::put_raw_bytes(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const size_t room = kTextBufferSize - fill_;
    const size_t n = count < room ? count : room;
    std::memcpy(buffer_ + fill_, bytes, n);
    fill_ = static_cast<uint16_t>(fill_ + n);
    bytes += n;
    count -= n;
    if (fill_ == kTextBufferSize) VORNEC_TRY(flush_text());
  }
  return Status::kOk;
}

Status TextWriter::put_text_char(uint8_t ch) {
  // A line end of the text itself: the column after it is 0.
  if (ch == '\r' || ch == '\n') column_ = 0xFF;
  VORNEC_TRY(put_buffered(ch));
  ++column_;  // 8 bits: 0xFF + 1 is 0
  if (width_ != 0 && column_ == width_) {
    VORNEC_TRY(put_buffered('\r'));
    VORNEC_TRY(put_buffered('\n'));
    column_ = 0;
  }
  return Status::kOk;
}

Status TextWriter::put_text(const char* text) {
  for (; *text != '\0'; ++text) VORNEC_TRY(put_text_char(static_cast<uint8_t>(*text)));
  return Status::kOk;
}

}  // namespace vornec
