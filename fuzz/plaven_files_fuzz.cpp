// PLAVEN loading a macro file and merging a text file into it: the input is
// split into KEYS.MAC and PART.TXT (fuzz_support.h); the editor starts on
// KEYS, merges PART.TXT into the first macro, then pages, edits and saves,
// so that what the loader took in is also drawn, edited and written back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "plaven/editor.h"
#include "vornec/key_tables.h"

namespace {

uint16_t plain(char c) {
  const auto ch = static_cast<uint8_t>(c);
  return static_cast<uint16_t>((vornec::plain_scan_code(ch) << 8) | ch);
}

// Delivers a fixed key script one key at a time, then ends the input.
class ScriptHost : public pc::bios::Host {
 public:
  std::vector<uint16_t> keys;
  size_t next = 0;
  void wait_for_keys() override {
    if (next >= keys.size()) {
      pc::bios::end_input();
      return;
    }
    pc::bios::push_key(keys[next++]);
  }
  void poll_keys() override {}
  void bell() override {}
};

std::vector<uint16_t> script() {
  enum : uint16_t {
    ESC = 0x011B,
    ENTER = 0x1C0D,
    BKSP = 0x0E08,
    F4 = 0x3E00,
    F8 = 0x4200,
    F9 = 0x4300,
    UP = 0x4800,
    PGUP = 0x4900,
    RIGHT = 0x4D00,
    DOWN = 0x5000,
    PGDN = 0x5100,
    DEL = 0x5300,
  };
  std::vector<uint16_t> k = {RIGHT, F8};
  for (char c : std::string("part.txt")) k.push_back(plain(c));
  k.insert(k.end(),
           {ENTER, PGDN, DOWN, DEL, PGDN, F4, PGDN, F9, PGUP, UP, BKSP, PGUP, ESC, plain('y')});
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint16_t> keys = script();
  const fuzz::Split in = fuzz::split_input(data, size);
  fuzz::put_file("keys.mac", in.first, in.first_size);
  fuzz::put_file("part.txt", in.second, in.second_size);
  pc::dos::reset();
  pc::bios::reset();
  pc::bios::set_video_mode(pc::bios::kModeColourText);
  ScriptHost host;
  host.keys = keys;
  pc::bios::set_host(&host);
  pc::bios::ScreenConsole console;
  pc::dos::set_console(&console);
  const char* argv[] = {"keys"};
  uint8_t psp[pc::dos::kPspSize] = {};
  pc::dos::set_command_tail(psp, 1, argv);
  auto editor = std::make_unique<plaven::Editor>();
  editor->start_editor(psp);
  if (!editor->ended()) __builtin_trap();
  editor.reset();
  pc::bios::set_host(nullptr);
  pc::dos::set_console(nullptr);
  pc::dos::reset();
  fuzz::clear_work_dir();
  return 0;
}
