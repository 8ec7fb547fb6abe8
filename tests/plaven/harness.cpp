#include "harness.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "pc/bios_cp437.h"
#include "pc/dos.h"
#include "vornec/key_tables.h"

namespace plaven_test {

uint16_t plain(char c) {
  auto ch = static_cast<uint8_t>(c);
  return static_cast<uint16_t>((vornec::plain_scan_code(ch) << 8) | ch);
}

std::vector<ScriptKey> typed(const std::string& text) {
  std::vector<ScriptKey> keys;
  for (char c : text) keys.push_back({plain(c)});
  return keys;
}

std::vector<uint16_t> keys_of(const std::string& text) {
  std::vector<uint16_t> keys;
  for (char c : text) keys.push_back(plain(c));
  return keys;
}

std::vector<uint8_t> mac_file(const std::vector<Macro>& macros) {
  std::vector<uint8_t> out = {0x6D, 0x6D};
  auto word = [&](uint16_t w) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
  };
  for (const Macro& m : macros) {
    std::string d = m.description;
    if (d.size() % 2 == 0) d += ' ';
    word(m.key);
    word(static_cast<uint16_t>(2 + 1 + d.size() + 2 * m.body.size()));
    out.push_back(static_cast<uint8_t>(d.size()));
    out.insert(out.end(), d.begin(), d.end());
    for (uint16_t k : m.body) word(k);
    word(0);
  }
  word(0);
  return out;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

std::string source_path(const std::string& relative) {
  return std::string(SUITE_SOURCE_DIR) + "/" + relative;
}

std::string utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    char buf[4];
    size_t n = pc::bios::cp437_to_utf8(static_cast<uint8_t>(c), buf);
    out.append(buf, n);
  }
  return out;
}

void ScriptHost::deliver() {
  if (next >= keys.size()) {
    pc::bios::end_input();
    return;
  }
  snapshots.emplace_back(pc::bios::visible_screen(),
                         pc::bios::visible_screen() + pc::bios::kScreenBytes);
  pc::bios::push_key(keys[next].code, keys[next].shift);
  ++next;
}

void ScriptHost::wait_for_keys() {
  deliver();
}

void ScriptHost::poll_keys() {
  if (typeahead && next < keys.size()) deliver();
}

Session::Session() {
  char buf[4096];
  old_dir_ = ::getcwd(buf, sizeof buf) != nullptr ? buf : "/";
  char templ[] = "/tmp/plaven-test-XXXXXX";
  const char* made = ::mkdtemp(templ);
  dir_ = made != nullptr ? made : "/tmp";
  if (::chdir(dir_.c_str()) != 0) std::abort();
  pc::dos::reset();
  pc::bios::reset();
}

Session::~Session() {
  pc::bios::set_host(nullptr);
  pc::dos::set_console(nullptr);
  pc::dos::reset();
  if (::chdir(old_dir_.c_str()) != 0) return;
  std::string cmd = "rm -rf '" + dir_ + "'";
  if (std::system(cmd.c_str()) != 0) return;
}

void Session::run(const std::vector<std::string>& args, const std::vector<ScriptKey>& keys,
                  uint8_t mode, bool typeahead) {
  pc::bios::reset();
  pc::bios::set_video_mode(mode);
  host_.keys = keys;
  host_.next = 0;
  host_.typeahead = typeahead;
  host_.snapshots.clear();
  pc::bios::set_host(&host_);
  pc::dos::set_console(&console_);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  uint8_t psp[pc::dos::kPspSize] = {};
  pc::dos::set_command_tail(psp, static_cast<int>(argv.size()), argv.data());
  editor_ = std::make_unique<plaven::Editor>();
  editor_->start_editor(psp);
}

const uint8_t* Session::screen() const {
  return pc::bios::screen_memory(editor_->screen_segment);
}

std::string Session::cells(int r, int column, int count) const {
  std::string raw;
  for (int c = column; c < column + count; ++c) raw += static_cast<char>(character(r, c));
  return utf8(raw);
}

std::string Session::row(int r) const {
  return cells(r, 0, 80);
}

uint8_t Session::attribute(int r, int column) const {
  return screen()[r * 160 + column * 2 + 1];
}

uint8_t Session::character(int r, int column) const {
  return screen()[r * 160 + column * 2];
}

int Session::cursor_row() const {
  uint8_t r = 0, c = 0;
  pc::bios::get_cursor(&r, &c);
  return r;
}

int Session::cursor_column() const {
  uint8_t r = 0, c = 0;
  pc::bios::get_cursor(&r, &c);
  return c;
}

std::vector<uint8_t> Session::image() const {
  std::vector<uint8_t> out(plaven::kMacroBufferSize);
  out.resize(editor_->file_image(out.data(), out.size()));
  return out;
}

std::vector<uint16_t> Session::body() const {
  const plaven::Editor& e = *editor_;
  std::vector<uint16_t> words;
  size_t start = e.current_record() + 5 + e.buffer()[e.current_record() + 4];
  for (size_t p = start; p < e.gap_start(); p += 2) words.push_back(e.word_at(p));
  for (size_t p = e.gap_end(); p < e.current_end(); p += 2) words.push_back(e.word_at(p));
  return words;
}

uint16_t Session::current_key() const {
  return editor_->word_at(editor_->current_record());
}

std::string Session::current_description() const {
  const plaven::Editor& e = *editor_;
  const uint8_t* d = e.buffer() + e.current_record() + 4;
  return std::string(reinterpret_cast<const char*>(d + 1), d[0]);
}

}  // namespace plaven_test
