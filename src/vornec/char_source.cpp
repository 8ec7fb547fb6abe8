#include "vornec/char_source.h"

#include <cstring>

#include "pc/dos.h"
#include "vornec/letters.h"

namespace vornec {

void CharSource::begin(RunContext* run, uint16_t handle) {
  run_ = run;
  handle_ = handle;
  drop_buffer();
}

void CharSource::drop_buffer() {
  data_length_ = 0;
  limit_ = 0;
  position_ = 0;
  pushed_ = kEndOfInput;
  has_pushed_ = false;
  after_cr_ = false;
  cr_supplied_ = false;
}

Status CharSource::read_char_slow(int* c) {
  if (has_pushed_) {
    has_pushed_ = false;
    *c = pushed_;
  } else {
    if (position_ >= limit_) {
      std::memset(buffer_, 0, sizeof buffer_);
      pc::dos::Result r = pc::dos::read(handle_, buffer_, kSourceBufferSize);
      if (!r.ok()) return error_exit(*run_, "Error in reading source file");
      data_length_ =
          static_cast<uint16_t>(r.value > kSourceBufferSize ? kSourceBufferSize : r.value);
      limit_ = data_length_;
      position_ = 0;
      if (data_length_ < kSourceBufferSize) buffer_[limit_++] = kEndOfInputMark;
    }
    uint8_t ch = buffer_[position_];
    if (ch == kEndOfInputMark) {
      // The position stays on the mark: every later read ends here too.
      *c = kEndOfInput;
      return Status::kOk;
    }
    if (ch == kLf && !after_cr_) {
      // A bare line feed: first a carriage return, the line feed stays to be
      // taken next.
      cr_supplied_ = true;
      after_cr_ = true;
      *c = kCr;
    } else {
      ++position_;
      cr_supplied_ = false;
      after_cr_ = ch == kCr;
      *c = ch;
    }
  }
  if (*c == kCr) {
    ++output_line;
    ++file_line;
  }
  return Status::kOk;
}

void CharSource::push_back(int c) {
  if (c == kEndOfInput) return;  // the end is read again anyway
  pushed_ = c;
  has_pushed_ = true;
  if (c == kCr) {
    --output_line;
    --file_line;
  }
}

Status CharSource::reposition_input() {
  int32_t back = position_ < data_length_ ? data_length_ - position_ : 0;
  // A given-back carriage return that was supplied for the line feed still
  // in the buffer has no byte of its own in the file.
  const bool supplied_given_back = has_pushed_ && cr_supplied_ && pushed_ == kCr;
  if (has_pushed_ && !supplied_given_back) ++back;
  // Whether a line feed at the new position follows a carriage return that
  // was taken: then it must not get another one.
  bool after_cr = false;
  if (supplied_given_back) {
    after_cr = false;
  } else if (has_pushed_) {
    after_cr = pushed_ == kLf;  // a line feed taken always came after a CR
  } else {
    after_cr = after_cr_;
  }
  if (back != 0) {
    pc::dos::Result r = pc::dos::seek(handle_, -back, pc::dos::kSeekCurrent);
    if (!r.ok()) return error_exit(*run_, "Error occurred in moving read/write pointer");
  }
  drop_buffer();
  after_cr_ = after_cr;
  return Status::kOk;
}

}  // namespace vornec
