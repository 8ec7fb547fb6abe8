#include "tolva/text_sink.h"

#include <cstring>

namespace tolva {

bool FileSink::spill() {
  if (!failed_ && used_ > 0 && std::fwrite(buffer_, 1, used_, file_) != used_) failed_ = true;
  used_ = 0;
  return !failed_;
}

bool FileSink::write(const char* data, size_t size) {
  if (failed_) return false;
  while (size > 0) {
    if (used_ == kBufferSize && !spill()) return false;
    const size_t n = size < kBufferSize - used_ ? size : kBufferSize - used_;
    std::memcpy(buffer_ + used_, data, n);
    used_ += n;
    data += n;
    size -= n;
  }
  return true;
}

bool FileSink::finish() {
  if (!spill()) return false;
  if (std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

}  // namespace tolva
