// The editor's start and ends, loading the macro file, saving it with its
// backup, and merging a text file into the current macro.
#include <cstring>

#include "linux_files/backup.h"
#include "linux_files/replace.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "plaven/editor.h"
#include "vornec/macro_file.h"

namespace plaven {
namespace {

constexpr char kNoFileName[] = "PLAVEN needs the name of a macro file in the command line\r\n";
constexpr char kFileNotFound[] = "file not found\r\n";
constexpr char kFileTooBig[] = "file too big\r\n";
constexpr char kReadError[] = "Error in reading macro file\r\n";
constexpr char kNotMacroFile[] = "Not a valid macro file.\r\n";
constexpr char kStrangeDelete[] = "Strange delete error on old file!\r\n";
constexpr char kCannotCreate[] = "Couldn't create output file\r\n";
constexpr char kWriteError[] = "Error in writing output file\r\n";
constexpr char kNotSaved[] = "The edits are not saved.\r\n";
constexpr char kMergePrompt[] = "Give filename to merge: ";
constexpr char kDefaultExtension[] = ".MAC";
constexpr char kBackupExtension[] = ".BAK";

constexpr uint8_t kCommandTailEnd = '\r';

bool is_blank(uint8_t c) {
  return c == ' ' || c == '\t';
}

// Appends `text` to the NUL-terminated `out` of `size` bytes, as far as it
// goes.
void append_text(char* out, size_t size, const char* text) {
  size_t n = std::strlen(out);
  while (*text != 0 && n + 1 < size) out[n++] = *text++;
  out[n] = 0;
}

}  // namespace

void print_text(const char* text) {
  for (const char* p = text; *p != 0; ++p) pc::dos::write_char(static_cast<uint8_t>(*p));
}

Editor::Editor() {
  detect_display();
}

void Editor::set_final_message(const char* text) {
  final_message_[0] = 0;
  append_text(final_message_, sizeof final_message_, text);
}

Flow Editor::end_program(const char* message) {
  attributes[kAttrText] = kAttrPlain;
  clear_screen();
  set_cursor(0, 0);
  set_final_message(message);
  print_text(final_message_);
  ended_ = true;
  return Flow::kEnded;
}

Flow Editor::end_by_input() {
  ended_ = true;
  ended_by_input_ = true;
  return Flow::kEnded;
}

bool Editor::read_command_line(const uint8_t* psp) {
  const uint8_t* tail = psp + pc::dos::kPspTail;
  size_t tail_size = pc::dos::kPspSize - pc::dos::kPspTail;
  size_t i = 0;
  auto at = [&](size_t k) -> uint8_t { return k < tail_size ? tail[k] : kCommandTailEnd; };
  while (is_blank(at(i))) ++i;
  file_name_length = 0;
  for (;;) {
    uint8_t c = at(i++);
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    if (c == kCommandTailEnd) break;
    // An option is "/" and one character, standing as a word of its own;
    // any other "/" belongs to a Linux path in the name.
    bool word_start = i == 1 || is_blank(at(i - 2));
    uint8_t after = at(i + 1);
    if (c == '/' && word_start &&
        (at(i) == kCommandTailEnd || is_blank(after) || after == kCommandTailEnd)) {
      uint8_t option = at(i++);
      if (option == kCommandTailEnd) break;
      if (option == 'B' || option == 'b') mono_colours = true;
      while (is_blank(at(i))) ++i;
      continue;
    }
    if (file_name_length + 1 < kFileNameSize) file_name[file_name_length++] = static_cast<char>(c);
  }
  // Blanks after the name are not part of it: a Linux file name could hold
  // them, but a name typed before an option never means to.
  while (file_name_length > 0 && is_blank(static_cast<uint8_t>(file_name[file_name_length - 1]))) {
    --file_name_length;
  }
  file_name[file_name_length] = 0;
  detect_display();
  temp_used = 0;
  if (file_name_length == 0) {
    print_text(kNoFileName);
    return false;
  }
  if (std::strchr(file_name, '.') == nullptr) {
    append_text(file_name, sizeof file_name, kDefaultExtension);
    file_name_length = std::strlen(file_name);
  }
  return true;
}

void Editor::edit_file() {
  clear_screen();
  pc::dos::Result opened = pc::dos::open(file_name, pc::dos::kOpenRead);
  if (!opened.ok()) {
    end_program(kFileNotFound);
    return;
  }
  uint16_t handle = static_cast<uint16_t>(opened.value);
  pc::dos::Result end = pc::dos::seek(handle, 0, pc::dos::kSeekEnd);
  if (!end.ok() || end.value > kMacroBufferSize) {
    pc::dos::close(handle);
    end_program(end.ok() ? kFileTooBig : kReadError);
    return;
  }
  size_t size = end.value;
  gap_start_ = 0;
  gap_end_ = kMacroBufferSize - size;
  pc::dos::Result back = pc::dos::seek(handle, 0, pc::dos::kSeekStart);
  pc::dos::Result got{};
  if (back.ok() && size > 0)
    got = pc::dos::read(handle, buffer_ + gap_end_, static_cast<uint16_t>(size));
  pc::dos::close(handle);
  if (!back.ok() || !got.ok() || got.value != size) {
    end_program(size == 0 ? kNotMacroFile : kReadError);
    return;
  }
  // The signature first, the end word last, an even size, and at least one
  // record: a file without records has no macro to stand in.
  if (size < 4 || size % 2 != 0 || word_at(gap_end_) != vornec::kMacSignature ||
      word_at(kMacroBufferSize - 2) != 0 || word_at(gap_end_ + 2) == 0) {
    end_program(kNotMacroFile);
    return;
  }
  put_word(gap_end_, 0);  // the start mark
  if (enter_macro() == Flow::kEnded) return;
  draw_main_screen();
  command_loop();
}

void Editor::start_editor(const uint8_t* psp) {
  if (!read_command_line(psp)) return;
  edit_file();
}

const char* Editor::save_macro_file() {
  put_word(0, vornec::kMacSignature);
  // The backup name: the name with its extension (from the first "." of its
  // last component on) replaced by ".BAK".
  char backup[kFileNameSize + 4] = {};
  size_t base = 0;
  for (size_t i = 0; file_name[i] != 0; ++i) {
    if (file_name[i] == '/' || file_name[i] == '\\' || file_name[i] == ':') base = i + 1;
  }
  const char* dot = std::strchr(file_name + base, '.');
  size_t stem = dot != nullptr ? static_cast<size_t>(dot - file_name) : std::strlen(file_name);
  std::memcpy(backup, file_name, stem);
  append_text(backup, sizeof backup, kBackupExtension);

  // The new file is written whole under a name of its own (KEYS.MA$) and
  // only then takes the old one's place; the old file becomes the backup.
  // Until then every file stays as it was.
  char temp[kFileNameSize + 8] = {};
  if (!linux_files::temporary_name_avoiding(file_name, backup, nullptr, temp, sizeof temp)) {
    return kCannotCreate;
  }
  pc::dos::Result created = pc::dos::create(temp, 0);
  if (!created.ok()) return kCannotCreate;
  uint16_t handle = static_cast<uint16_t>(created.value);

  // Both parts of the buffer, each written whole, and the close: any
  // failure means the new file is not the edited file.
  size_t high = kMacroBufferSize - gap_end_;
  pc::dos::Result first = pc::dos::write(handle, buffer_, static_cast<uint16_t>(gap_start_));
  bool written = first.ok() && first.value == gap_start_;
  if (written && high > 0) {
    pc::dos::Result second =
        pc::dos::write(handle, buffer_ + gap_end_, static_cast<uint16_t>(high));
    written = second.ok() && second.value == high;
  }
  pc::dos::Result closed = pc::dos::close(handle);
  put_word(0, 0);
  if (!written || !closed.ok()) {
    pc::dos::remove(temp);
    message_[0] = 0;
    append_text(message_, sizeof message_, kWriteError);
    append_text(message_, sizeof message_, kNotSaved);
    return message_;
  }
  // A file named like its backup (KEYS.BAK) is simply replaced.
  const bool keep_backup = std::strcmp(backup, file_name) != 0;
  if (!linux_files::replace_keeping_backup(pc::dos::host_path(temp, false), file_name,
                                           keep_backup ? backup : nullptr)
           .ok()) {
    pc::dos::remove(temp);
    return kStrangeDelete;
  }
  return "";
}

Flow Editor::merge_text_file() {
  clear_screen();
  set_cursor(0, 0);
  print_text(kMergePrompt);
  uint8_t line[kMergeNameMax + 3] = {};
  line[0] = kMergeNameMax + 1;
  pc::dos::buffered_input(line);
  if (pc::bios::input_ended()) return end_by_input();
  size_t count = line[1] <= kMergeNameMax ? line[1] : kMergeNameMax;
  // Blanks after the name are dropped, as on the command line.
  while (count > 0 && is_blank(line[2 + count - 1])) --count;
  if (count > 0) {
    char name[kMergeNameMax + 1] = {};
    std::memcpy(name, line + 2, count);
    pc::dos::Result opened = pc::dos::open(name, pc::dos::kOpenRead);
    if (opened.ok()) {
      uint16_t handle = static_cast<uint16_t>(opened.value);
      // Whether the byte read before was a carriage return, kept from one
      // read to the next.
      bool after_cr = false;
      uint8_t chunk[512];
      pc::dos::Result got;
      while ((got = pc::dos::read(handle, chunk, sizeof chunk)).ok() && got.value != 0) {
        for (uint32_t k = 0; k < got.value; ++k) {
          const uint8_t byte = chunk[k];
          // Tabs, carriage returns and every byte from 20h up become keys with
          // scan code 0. A line feed ends a line as a carriage return does
          // when it stands alone (text written on Linux), and is skipped after
          // a carriage return (CR LF gives one 000Dh); the other control bytes
          // are skipped.
          if (byte == '\n') {
            if (!after_cr) insert_key('\r');
          } else if (byte == '\t' || byte == '\r' || byte >= 0x20) {
            insert_key(byte);
          }
          after_cr = byte == '\r';
        }
      }
      pc::dos::close(handle);
    }
  }
  draw_main_screen();
  draw_macro_text();
  return Flow::kGoOn;
}

}  // namespace plaven
