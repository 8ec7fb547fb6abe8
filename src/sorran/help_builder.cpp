#include "sorran/help_builder.h"

#include <cstring>

#include "linux_files/replace.h"
#include "pc/dos.h"
#include "sorran/help_encoder.h"
#include "sorran/help_screen.h"

namespace sorran {
namespace {

namespace dos = pc::dos;

constexpr int kNameBytes = 1024;
constexpr char kTempSuffix[] = ".new";

struct Buffers {
  ByteCode codes[256];
  uint8_t header[kSizeTable + kSizeTableBytes];
  uint8_t screen[kScreenBytes + 1];
  uint8_t packed[kScreenBytes];
  uint8_t text[kScreenBytes];
  char temp_name[kNameBytes];
};
Buffers buffers;

struct Packed {
  BuildStatus status;
  uint16_t size;
};

// Reads screen file `name` whole into buffers.screen.
BuildStatus read_screen(const char* name, uint16_t* length) {
  const dos::Result opened = dos::open(name, dos::kOpenRead);
  if (!opened.ok()) return BuildStatus::kCannotRead;
  const auto handle = static_cast<uint16_t>(opened.value);
  uint16_t n = 0;
  BuildStatus status = BuildStatus::kOk;
  for (;;) {
    const dos::Result r = dos::read(handle, buffers.screen + n, sizeof buffers.screen - n);
    if (!r.ok()) {
      status = BuildStatus::kCannotRead;
      break;
    }
    if (r.value == 0) break;
    n = static_cast<uint16_t>(n + r.value);
    if (n > kScreenBytes) {
      status = BuildStatus::kScreenTooLong;
      break;
    }
  }
  dos::close(handle);
  *length = n;
  return status;
}

// Reads and compresses one screen into buffers.packed.
BuildResult pack_screen(const char* name, int index, uint16_t* size) {
  BuildResult result;
  result.screen = index;
  uint16_t length = 0;
  result.status = read_screen(name, &length);
  if (result.status != BuildStatus::kOk) return result;
  uint16_t text_length = 0;
  if (clean_screen_text(buffers.screen, length, buffers.text, kScreenBytes, &text_length) !=
      ScreenStatus::kOk) {
    result.status = BuildStatus::kTextTooLong;
    return result;
  }
  uint16_t bad = 0;
  switch (encode_screen(buffers.codes, buffers.screen, length, buffers.packed, kScreenBytes, size,
                        &bad)) {
    case EncodeStatus::kOk:
      break;
    case EncodeStatus::kNotInTree:
      result.status = BuildStatus::kNotInTree;
      result.position = bad;
      result.byte = buffers.screen[bad];
      break;
    case EncodeStatus::kTooLong:
      result.status = BuildStatus::kPackedTooLong;
      break;
    case EncodeStatus::kBadTree:
      result.status = BuildStatus::kBadTree;
      break;
  }
  return result;
}

bool write_all(uint16_t handle, const void* data, uint16_t count) {
  const dos::Result w = dos::write(handle, data, count);
  return w.ok() && w.value == count;
}

}  // namespace

BuildResult build_help_file(const char* out, const char* const* screens, int count) {
  BuildResult result;
  if (count <= 0) {
    result.status = BuildStatus::kNoScreens;
    return result;
  }
  if (count > kMaxScreens) {
    result.status = BuildStatus::kTooManyScreens;
    return result;
  }
  TreeShape shape;
  make_code_table(help_code_tree(), buffers.codes, &shape);
  if (!shape.sound) {
    result.status = BuildStatus::kBadTree;
    return result;
  }
  if (std::strlen(out) + sizeof kTempSuffix > sizeof buffers.temp_name) {
    result.status = BuildStatus::kCannotWrite;
    return result;
  }

  // First pass: every screen's compressed size, which the header lists.
  const int entries = count + 1;
  const int first_screen = kSizeTable + 2 * entries;
  std::memset(buffers.header, 0, sizeof buffers.header);
  buffers.header[kOffsetField] = static_cast<uint8_t>(first_screen);
  buffers.header[kOffsetField + 1] = static_cast<uint8_t>(first_screen >> 8);
  for (int i = 0; i < count; ++i) {
    uint16_t size = 0;
    result = pack_screen(screens[i], i, &size);
    if (result.status != BuildStatus::kOk) return result;
    buffers.header[kSizeTable + 2 * i] = static_cast<uint8_t>(size);
    buffers.header[kSizeTable + 2 * i + 1] = static_cast<uint8_t>(size >> 8);
  }

  // Second pass: the file, written beside the old one and then put in its place.
  std::strcpy(buffers.temp_name, out);
  std::strcat(buffers.temp_name, kTempSuffix);
  const dos::Result created = dos::create(buffers.temp_name);
  if (!created.ok()) {
    result = BuildResult{BuildStatus::kCannotWrite};
    return result;
  }
  const auto handle = static_cast<uint16_t>(created.value);
  bool written = write_all(handle, buffers.header, static_cast<uint16_t>(first_screen));
  for (int i = 0; written && i < count; ++i) {
    uint16_t size = 0;
    result = pack_screen(screens[i], i, &size);
    if (result.status != BuildStatus::kOk) break;
    written = write_all(handle, buffers.packed, size);
  }
  const bool closed = dos::close(handle).ok();
  if (result.status == BuildStatus::kOk && (!written || !closed)) {
    result = BuildResult{BuildStatus::kCannotWrite};
  }
  if (result.status != BuildStatus::kOk) {
    dos::remove(buffers.temp_name);
    return result;
  }
  // One step, so that a failure leaves the old file in place.
  if (!linux_files::replace_file(buffers.temp_name, out).ok()) {
    dos::remove(buffers.temp_name);
    return BuildResult{BuildStatus::kCannotWrite};
  }
  return BuildResult{};
}

const char* build_status_text(BuildStatus status) {
  // In the order of BuildStatus.
  static constexpr const char* kTexts[] = {
      "done",
      "no screen files given",
      "more than 1023 screens",
      "the help code tree is damaged",
      "cannot read the screen file",
      "the screen holds more than 2000 bytes",
      "the screen holds a byte value the help code has no code for",
      "the screen compresses to more than 2000 bytes",
      "the screen's plain text would exceed 2000 bytes",
      "cannot write the help file",
  };
  static_assert(sizeof kTexts / sizeof kTexts[0] ==
                static_cast<int>(BuildStatus::kCannotWrite) + 1);
  return kTexts[static_cast<int>(status)];
}

}  // namespace sorran
