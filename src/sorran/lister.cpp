#include "sorran/lister.h"

#include <cstring>

#include "linux_files/replace.h"
#include "pc/dos.h"
#include "pc/le_bytes.h"
#include "sorran/help_screen.h"
#include "sorran/messages.h"

namespace sorran {
namespace {

namespace dos = pc::dos;

constexpr int kEsc = 0x1B;
constexpr int kTailBytes = 127;

// The lister's fixed buffers.
struct Buffers {
  char help_path[kPathBytes];
  char output_name[kTailBytes + 1];
  char temp_name[kTailBytes + 8];
  uint8_t sizes[kSizeTableBytes];
  uint8_t compressed[kScreenBytes];
  uint8_t expanded[kScreenBytes];
  uint8_t text[kScreenBytes];
};
Buffers buffers;

enum class Output { kNone, kFile, kScreen, kPrinter };

void report(const char* message) {
  dos::write(dos::kStdErr, message, static_cast<uint16_t>(std::strlen(message)));
}

// The command tail after its leading blanks, unchanged up to its CR.
void output_name_from_tail(const uint8_t* psp, char* name) {
  int length = psp[dos::kPspTailLength];
  if (length > kTailBytes) length = kTailBytes;
  const uint8_t* tail = psp + dos::kPspTail;
  int i = 0;
  while (i < length && (tail[i] == ' ' || tail[i] == '\t')) ++i;
  int n = 0;
  for (; i < length && tail[i] != '\r'; ++i) name[n++] = static_cast<char>(tail[i]);
  name[n] = '\0';
}

// The menu: P or S (either case) or Esc; other keys are ignored. The end of
// the input counts as Esc, where waiting for a key would never end.
Output choose_output() {
  report(kMsgMenu);
  for (;;) {
    const int c = dos::console().get();
    if (c < 0 || c == kEsc) return Output::kNone;
    if (c == 'P' || c == 'p') return Output::kPrinter;
    if (c == 'S' || c == 's') return Output::kScreen;
  }
}

bool read_exact(uint16_t handle, void* buffer, uint16_t count) {
  const dos::Result r = dos::read(handle, buffer, count);
  return r.ok() && r.value == count;
}

// Lists every screen of the open help file to `out`. Returns the message to
// end with, or nullptr.
const char* list_screens(uint16_t help, uint16_t out) {
  uint8_t field[2];
  if (!dos::seek(help, kOffsetField, dos::kSeekStart).ok() || !read_exact(help, field, 2)) {
    return kMsgReadFailure;
  }
  const int first_screen = pc::le16(field);
  const int table_bytes = first_screen - kSizeTable;
  if (table_bytes < 0 || table_bytes > kSizeTableBytes) return kMsgDamaged;
  if (!read_exact(help, buffers.sizes, static_cast<uint16_t>(table_bytes))) return kMsgReadFailure;

  const int screens = table_bytes / 2 - 1;  // the last entry is not a size
  for (int s = 0; s < screens; ++s) {
    const uint16_t size = pc::le16(buffers.sizes + 2 * s);
    if (size > kScreenBytes) return kMsgDamaged;
    if (!read_exact(help, buffers.compressed, size)) return kMsgReadFailure;
    uint16_t expanded = 0;
    if (decode_screen(buffers.compressed, size, buffers.expanded, kScreenBytes, &expanded) !=
        ScreenStatus::kOk) {
      return kMsgDamaged;
    }
    if (is_skipped_screen(buffers.expanded, expanded)) continue;
    uint16_t length = 0;
    if (clean_screen_text(buffers.expanded, expanded, buffers.text, kScreenBytes, &length) !=
        ScreenStatus::kOk) {
      return kMsgDamaged;
    }
    if (length == 0) continue;
    const dos::Result w = dos::write(out, buffers.text, length);
    if (!w.ok() || w.value != length) return kMsgWriteFailure;
  }
  return nullptr;
}

// Opens the output file named on the command line: a device (or a link)
// as it is, anything else as a new file under the temporary name. False
// when the output cannot be opened (an old file that may not be written, a
// directory, a name that cannot be created).
bool open_output(uint16_t* out, bool* direct) {
  const char* name = buffers.output_name;
  *direct = false;
  const dos::Result present = dos::get_attributes(name);
  if (present.ok()) {
    if ((present.value & (dos::kAttrDirectory | dos::kAttrReadOnly)) != 0) return false;
    if ((present.value & dos::kAttrDevice) != 0) {
      const dos::Result created = dos::create(name);
      if (!created.ok()) return false;
      *out = static_cast<uint16_t>(created.value);
      *direct = true;
      return true;
    }
  }
  if (!linux_files::temporary_name_avoiding(name, nullptr, nullptr, buffers.temp_name,
                                            sizeof buffers.temp_name)) {
    return false;
  }
  const dos::Result created = dos::create(buffers.temp_name);
  if (!created.ok()) return false;
  *out = static_cast<uint16_t>(created.value);
  return true;
}

}  // namespace

int run_sorran(const uint8_t* psp, const std::vector<uint8_t>& environment, PrinterPort* printer,
               bool* failed) {
  bool local_failed = false;
  bool& fail = failed != nullptr ? *failed : local_failed;
  fail = false;
  dos::Result help{dos::kFileNotFound, 0};
  if (find_help_file(environment, buffers.help_path, sizeof buffers.help_path)) {
    help = dos::open(buffers.help_path, dos::kOpenRead);
  }
  if (!help.ok()) {
    dos::print_string(kMsgNotFound);
    fail = true;
    return 0;
  }
  const auto help_handle = static_cast<uint16_t>(help.value);

  output_name_from_tail(psp, buffers.output_name);
  Output output = Output::kFile;
  uint16_t out = dos::kStdOut;
  bool direct = true;
  if (buffers.output_name[0] != '\0') {
    if (!open_output(&out, &direct)) {
      report(kMsgCannotOpenOutput);
      dos::close(help_handle);
      fail = true;
      return 0;
    }
  } else {
    output = choose_output();
    if (output == Output::kPrinter) {
      if (printer == nullptr || !printer->attach()) {
        report(kMsgNoPrinter);
        output = Output::kNone;
        fail = true;
      }
      out = dos::kStdPrn;
    }
    if (output == Output::kNone) {
      dos::close(help_handle);
      return 0;
    }
  }

  const char* message = list_screens(help_handle, out);
  if (output == Output::kFile && out != dos::kStdOut) {
    const bool closed = dos::close(out).ok();
    if (message == nullptr && !closed) message = kMsgWriteFailure;
    if (!direct) {
      // The whole listing takes the old file's place; a failed one goes.
      if (message == nullptr &&
          !linux_files::replace_file(buffers.temp_name, buffers.output_name).ok()) {
        message = kMsgWriteFailure;
      }
      if (message != nullptr) dos::remove(buffers.temp_name);
    }
  }
  if (message != nullptr) {
    report(message);
    fail = true;
  }
  if (output == Output::kPrinter && !printer->detach() && message == nullptr) {
    report(kMsgPrinterFailure);
    fail = true;
  }
  dos::close(help_handle);
  return 0;
}

}  // namespace sorran
