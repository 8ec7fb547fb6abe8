// The console: the standard devices behind handles 0..2, the replaceable
// `Console` and the DOS console services over it.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "pc/dos.h"
#include "pc/dos_internal.h"

namespace pc::dos {

using internal::err_stream;
using internal::out_stream;
using internal::TextStream;

TextStream& internal::out_stream() {
  static TextStream s(stdout);
  return s;
}
TextStream& internal::err_stream() {
  static TextStream s(stderr);
  return s;
}

namespace {

class StreamDevice : public Device {
 public:
  explicit StreamDevice(TextStream& (*stream)()) : stream_(stream) {}
  bool write(const uint8_t* data, uint16_t count, uint16_t* written) override {
    TextStream& s = stream_();
    for (uint16_t i = 0; i < count; ++i) s.put(data[i]);
    *written = count;
    return true;
  }
  bool read(uint8_t*, uint16_t, uint16_t* got) override {
    *got = 0;
    return false;
  }

 private:
  TextStream& (*stream_)();
};

class StdinDevice : public Device {
 public:
  bool write(const uint8_t*, uint16_t, uint16_t* written) override {
    *written = 0;
    return false;
  }
  bool read(uint8_t* data, uint16_t count, uint16_t* got) override {
    out_stream().flush();
    ssize_t n;
    do {
      n = ::read(0, data, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      *got = 0;
      return false;
    }
    *got = static_cast<uint16_t>(n);
    return true;
  }
};

StreamDevice g_stdout_device(out_stream);
StreamDevice g_stderr_device(err_stream);
StdinDevice g_stdin_device;

Console* g_console = nullptr;

class StandardConsole : public Console {
 public:
  void put(uint8_t c) override { out_stream().put(c); }
  int get() override {
    out_stream().flush();
    err_stream().flush();
    uint8_t c = 0;
    termios saved{};
    bool raw = ::isatty(0) && ::tcgetattr(0, &saved) == 0;
    if (raw) {
      termios t = saved;
      t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
      ::tcsetattr(0, TCSANOW, &t);
    }
    ssize_t n;
    do {
      n = ::read(0, &c, 1);
    } while (n < 0 && errno == EINTR);
    if (raw) ::tcsetattr(0, TCSANOW, &saved);
    return n == 1 ? c : -1;
  }
};

StandardConsole g_standard_console;

}  // namespace

Device* internal::standard_device(uint16_t handle) {
  switch (handle) {
    case kStdIn:
      return &g_stdin_device;
    case kStdOut:
      return &g_stdout_device;
    case kStdErr:
      return &g_stderr_device;
    default:
      return nullptr;
  }
}

Console& standard_console() {
  return g_standard_console;
}
void set_console(Console* c) {
  g_console = c;
}
Console& console() {
  return g_console != nullptr ? *g_console : g_standard_console;
}

void print_string(const char* text) {
  Console& c = console();
  for (const char* p = text; *p != '$' && *p != 0; ++p) c.put(static_cast<uint8_t>(*p));
}

void write_char(uint8_t c) {
  console().put(c);
}

uint8_t read_char() {
  int c = console().get();
  return c < 0 ? 0x1A : static_cast<uint8_t>(c);
}

void buffered_input(uint8_t* buffer) {
  int capacity = buffer[0];
  int count = 0;
  Console& c = console();
  bool standard = &c == &g_standard_console;
  if (standard) out_stream().flush();
  for (;;) {
    int ch;
    if (standard) {
      // The terminal's own line editing and echo stand in for DOS's.
      uint8_t b;
      ssize_t n;
      do {
        n = ::read(0, &b, 1);
      } while (n < 0 && errno == EINTR);
      ch = n == 1 ? b : -1;
    } else {
      ch = c.get();
    }
    if (ch < 0 || ch == '\r' || ch == '\n') break;
    if (!standard && (ch == 8 || ch == 127)) {
      if (count > 0) {
        --count;
        c.put(8);
        c.put(' ');
        c.put(8);
      }
      continue;
    }
    if (count + 1 < capacity) {
      buffer[2 + count] = static_cast<uint8_t>(ch);
      ++count;
      if (!standard) c.put(static_cast<uint8_t>(ch));
    }
  }
  if (capacity > 0) buffer[2 + count] = '\r';
  buffer[1] = static_cast<uint8_t>(count);
  if (!standard) c.put('\r');
}

bool console_mid_line() {
  return out_stream().mid_line();
}

void finish_console_line() {
  if (out_stream().mid_line()) out_stream().put('\n');
  out_stream().flush();
  if (err_stream().mid_line()) err_stream().put('\n');
  err_stream().flush();
}

}  // namespace pc::dos
