// A whole text written to a file descriptor: a write the system interrupts
// or takes only in part goes on where it stopped.
#pragma once

#include <cstddef>
#include <string>

namespace linux_files {

// Writes the `size` bytes at `data` to `fd`. False when a write failed
// (errno its error) or took nothing (errno ENOSPC: the file cannot grow).
bool write_all(int fd, const void* data, size_t size);
inline bool write_all(int fd, const std::string& text) {
  return write_all(fd, text.data(), text.size());
}

}  // namespace linux_files
