// Where generated text goes, a block at a time: a string, or a stdio stream
// through a fixed buffer, so that a long text never has to be held whole.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tolva {

class TextSink {
 public:
  virtual ~TextSink() = default;
  // Takes `size` bytes; false when they could not be taken (the writer
  // stops).
  virtual bool write(const char* data, size_t size) = 0;
  bool write(const std::string& text) { return write(text.data(), text.size()); }
};

// Appends to a string.
class StringSink final : public TextSink {
 public:
  explicit StringSink(std::string* out) : out_(out) {}
  using TextSink::write;
  bool write(const char* data, size_t size) override {
    out_->append(data, size);
    return true;
  }

 private:
  std::string* out_;
};

// Writes to a stdio stream through a fixed buffer of its own; `finish`
// writes the rest and flushes the stream. Once a write failed, every later
// one fails too.
class FileSink final : public TextSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  using TextSink::write;
  bool write(const char* data, size_t size) override;
  bool finish();

 private:
  static constexpr size_t kBufferSize = 64 * 1024;
  bool spill();
  std::FILE* file_;
  bool failed_ = false;
  size_t used_ = 0;
  char buffer_[kBufferSize];
};

}  // namespace tolva
