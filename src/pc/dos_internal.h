// What the pieces of the DOS layer share among themselves (the files, the
// console, the fault injection); the programs include dos.h alone.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "pc/dos.h"

namespace pc::dos::internal {

// A text stream of the console: CR LF is written as LF, a lone CR passes.
class TextStream {
 public:
  explicit TextStream(FILE* f) : file_(f) {}
  void put(uint8_t c) {
    if (pending_cr_) {
      pending_cr_ = false;
      if (c == '\n') {
        emit('\n');
        return;
      }
      emit('\r');
    }
    if (c == '\r') {
      pending_cr_ = true;
      return;
    }
    emit(c);
  }
  void flush() {
    if (pending_cr_) {
      pending_cr_ = false;
      emit('\r');
    }
    std::fflush(file_);
  }
  bool mid_line() const { return pending_cr_ || (started_ && last_ != '\n'); }

 private:
  void emit(uint8_t c) {
    std::fputc(c, file_);
    last_ = c;
    started_ = true;
  }
  FILE* file_;
  bool pending_cr_ = false;
  bool started_ = false;
  uint8_t last_ = '\n';
};

// Standard output and standard error as the console writes them.
TextStream& out_stream();
TextStream& err_stream();

// The device a standard handle (0..4) starts with: standard input, output
// and error; nullptr for the auxiliary and printer handles.
Device* standard_device(uint16_t handle);

// Counts a file write; true when an injected short write fires now, with
// its byte limit in `*limit`.
bool short_write_for(uint16_t* limit);

// Whether any entry of that name exists (a dangling link included).
inline bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace pc::dos::internal
