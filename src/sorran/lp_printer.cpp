#include "sorran/lp_printer.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace sorran {

bool command_on_path(const char* name) {
  const char* dirs = std::getenv("PATH");
  if (dirs == nullptr) return false;
  char candidate[4096];
  const size_t name_length = std::strlen(name);
  while (true) {
    const char* end = std::strchr(dirs, ':');
    size_t length = end == nullptr ? std::strlen(dirs) : static_cast<size_t>(end - dirs);
    const char* dir = dirs;
    if (length == 0) {  // an empty entry is the current directory
      dir = ".";
      length = 1;
    }
    if (length + 1 + name_length < sizeof candidate) {
      std::memcpy(candidate, dir, length);
      candidate[length] = '/';
      std::memcpy(candidate + length + 1, name, name_length + 1);
      if (access(candidate, X_OK) == 0) return true;
    }
    if (end == nullptr) return false;
    dirs = end + 1;
  }
}

LpPrinter::~LpPrinter() {
  detach();
}

bool LpPrinter::attach() {
  if (pipe_ != nullptr) return true;
  if (!command_on_path("lp")) return false;
  // A spooler that ends early must give a short write, not end the lister.
  signal(SIGPIPE, SIG_IGN);
  pipe_ = popen("lp -s", "w");
  if (pipe_ == nullptr) return false;
  pc::dos::set_device(pc::dos::kStdPrn, this);
  return true;
}

bool LpPrinter::detach() {
  if (pipe_ == nullptr) return true;
  pc::dos::set_device(pc::dos::kStdPrn, nullptr);
  const int status = pclose(pipe_);
  pipe_ = nullptr;
  return status == 0;
}

bool LpPrinter::write(const uint8_t* data, uint16_t count, uint16_t* written) {
  *written = 0;
  if (pipe_ == nullptr) return false;
  const size_t n = std::fwrite(data, 1, count, pipe_);
  *written = static_cast<uint16_t>(n);
  return n == count && std::fflush(pipe_) == 0;
}

bool LpPrinter::read(uint8_t*, uint16_t, uint16_t* got) {
  *got = 0;
  return false;
}

}  // namespace sorran
