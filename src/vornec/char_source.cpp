#include "vornec/char_source.h"

#include <cstring>

#include "pc/dos.h"

namespace vornec {

namespace {
constexpr uint8_t CR = 0x0D;
}

void CharSource::begin(RunContext* run, uint16_t handle) {
  run_ = run;
  handle_ = handle;
  drop_buffer();
}

void CharSource::drop_buffer() {
  data_length_ = 0;
  limit_ = 0;
  position_ = 0;
  pushed_ = END_OF_INPUT;
  has_pushed_ = false;
}

Status CharSource::read_char(int* c) {
  if (has_pushed_) {
    has_pushed_ = false;
    *c = pushed_;
  } else {
    if (position_ >= limit_) {
      std::memset(buffer_, 0, sizeof buffer_);
      pc::dos::Result r = pc::dos::read(handle_, buffer_, SOURCE_BUFFER_SIZE);
      if (!r.ok()) return error_exit(*run_, "Error in reading source file");
      data_length_ =
          static_cast<uint16_t>(r.value > SOURCE_BUFFER_SIZE ? SOURCE_BUFFER_SIZE : r.value);
      limit_ = data_length_;
      position_ = 0;
      if (data_length_ < SOURCE_BUFFER_SIZE) buffer_[limit_++] = END_OF_INPUT_MARK;
    }
    uint8_t ch = buffer_[position_];
    if (ch == END_OF_INPUT_MARK) {
      // The position stays on the mark: every later read ends here too.
      *c = END_OF_INPUT;
      return Status::kOk;
    }
    ++position_;
    *c = ch;
  }
  if (*c == CR) {
    ++output_line;
    ++file_line;
  }
  return Status::kOk;
}

void CharSource::push_back(int c) {
  if (c == END_OF_INPUT) return;  // the end is read again anyway
  pushed_ = c;
  has_pushed_ = true;
  if (c == CR) {
    --output_line;
    --file_line;
  }
}

Status CharSource::reposition_input() {
  int32_t back = position_ < data_length_ ? data_length_ - position_ : 0;
  if (has_pushed_) ++back;
  if (back != 0) {
    pc::dos::Result r = pc::dos::seek(handle_, -back, pc::dos::kSeekCurrent);
    if (!r.ok()) return error_exit(*run_, "Error occurred in moving read/write pointer");
  }
  drop_buffer();
  return Status::kOk;
}

}  // namespace vornec
