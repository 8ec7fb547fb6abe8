// Drives the editor in-process: a script of key codes goes in through the
// BIOS keyboard, the screen memory, the cursor, the buffers and the files
// come out. Each session runs in a fresh temporary directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "plaven/editor.h"

namespace plaven_test {

// One key of a script, with the shift state that comes with it.
struct ScriptKey {
  uint16_t code;
  uint8_t shift = 0;
};

// Key codes the scripts use.
enum : uint16_t {
  ESC = 0x011B,
  ENTER = 0x1C0D,
  BKSP = 0x0E08,
  F1 = 0x3B00,
  F2 = 0x3C00,
  F3 = 0x3D00,
  F4 = 0x3E00,
  F5 = 0x3F00,
  F6 = 0x4000,
  F7 = 0x4100,
  F8 = 0x4200,
  F9 = 0x4300,
  F10 = 0x4400,
  UP = 0x4800,
  PGUP = 0x4900,
  GREY_MINUS = 0x4A2D,
  LEFT = 0x4B00,
  RIGHT = 0x4D00,
  GREY_PLUS = 0x4E2B,
  DOWN = 0x5000,
  PGDN = 0x5100,
  INS = 0x5200,
  DEL = 0x5300,
  ALT_F7 = 0x6E00,
  CTRL_PGDN = 0x7600,
  CTRL_PGUP = 0x8400,
  ALT_A = 0x1E00,
  ALT_B = 0x3000,
  ALT_Z = 0x2C00,
};

// The plain key that types `c` on the US keyboard.
uint16_t plain(char c);
// The keys that type `text`.
std::vector<ScriptKey> typed(const std::string& text);

// A macro for building files: key, description as written (padded to odd
// length when stored), body words.
struct Macro {
  uint16_t key;
  std::string description;
  std::vector<uint16_t> body;
};
// The bytes of a macro file holding these macros.
std::vector<uint8_t> mac_file(const std::vector<Macro>& macros);
// The same macros with one plain-character body from text.
std::vector<uint16_t> keys_of(const std::string& text);

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool file_exists(const std::string& path);
std::string source_path(const std::string& relative);

// The BIOS host of a session: delivers the script one key at a time. With
// `typeahead`, the next key is already waiting whenever the editor looks
// (so the command loop never finds the keyboard empty until the script
// ends). At each key delivered it keeps a copy of the screen.
class ScriptHost : public pc::bios::Host {
 public:
  std::vector<ScriptKey> keys;
  size_t next = 0;
  bool typeahead = false;
  unsigned bells = 0;
  std::vector<std::vector<uint8_t>> snapshots;  // the screen as each key was taken

  void wait_for_keys() override;
  void poll_keys() override;
  void bell() override { ++bells; }

 private:
  void deliver();
};

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The temporary directory the session runs in (the current directory
  // while it lives).
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs the editor with this command tail (arguments joined by blanks)
  // and these keys, in video mode `mode`. The editor stops at the end of the
  // script if nothing ended it before.
  void run(const std::vector<std::string>& args, const std::vector<ScriptKey>& keys,
           uint8_t mode = pc::bios::kModeColourText, bool typeahead = false);

  plaven::Editor& editor() { return *editor_; }
  const plaven::Editor& editor() const { return *editor_; }
  ScriptHost& host() { return host_; }
  // The screen memory the editor drew into.
  const uint8_t* screen() const;
  // Row `row` as UTF-8 (code page 437 glyphs), 80 cells.
  std::string row(int row) const;
  // Cells [column, column + count) of a row as UTF-8.
  std::string cells(int row, int column, int count) const;
  uint8_t attribute(int row, int column) const;
  uint8_t character(int row, int column) const;
  int cursor_row() const;
  int cursor_column() const;
  // What a save would write now.
  std::vector<uint8_t> image() const;
  // The current macro's body words.
  std::vector<uint16_t> body() const;
  uint16_t current_key() const;
  std::string current_description() const;

 private:
  std::string dir_;
  std::string old_dir_;
  ScriptHost host_;
  pc::bios::ScreenConsole console_;
  std::unique_ptr<plaven::Editor> editor_;
};

// The UTF-8 text of code page 437 bytes.
std::string utf8(const std::string& cp437);

}  // namespace plaven_test
