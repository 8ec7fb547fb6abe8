#include "sorran/lister.h"

#include <cstring>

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

}  // namespace

int run_sorran(const uint8_t* psp, const std::vector<uint8_t>& environment, PrinterPort* printer) {
  dos::Result help{dos::kFileNotFound, 0};
  if (find_help_file(environment, buffers.help_path, sizeof buffers.help_path)) {
    help = dos::open(buffers.help_path, dos::kOpenRead);
  }
  if (!help.ok()) {
    dos::print_string(kMsgNotFound);
    return 0;
  }
  const auto help_handle = static_cast<uint16_t>(help.value);

  output_name_from_tail(psp, buffers.output_name);
  Output output = Output::kFile;
  uint16_t out = dos::kStdOut;
  if (buffers.output_name[0] != '\0') {
    const dos::Result created = dos::create(buffers.output_name);
    if (!created.ok()) {
      report(kMsgCannotOpenOutput);
      dos::close(help_handle);
      return 0;
    }
    out = static_cast<uint16_t>(created.value);
  } else {
    output = choose_output();
    if (output == Output::kPrinter) {
      if (printer == nullptr || !printer->attach()) {
        report(kMsgNoPrinter);
        output = Output::kNone;
      }
      out = dos::kStdPrn;
    }
    if (output == Output::kNone) {
      dos::close(help_handle);
      return 0;
    }
  }

  const char* message = list_screens(help_handle, out);
  if (message != nullptr) report(message);
  if (output == Output::kFile) dos::close(out);
  if (output == Output::kPrinter && !printer->detach() && message == nullptr) {
    report(kMsgPrinterFailure);
  }
  dos::close(help_handle);
  return 0;
}

}  // namespace sorran
