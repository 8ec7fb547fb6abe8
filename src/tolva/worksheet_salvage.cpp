#include "tolva/worksheet_salvage.h"

#include <cstdio>

namespace tolva {
namespace {

constexpr uint16_t kBeginningOfFile = 0x0000;
constexpr uint16_t kEndOfFile = 0x0001;
constexpr size_t kRecordHead = 4;
constexpr uint16_t kFirstRelease = 0x0404;
constexpr uint16_t kLastRelease = 0x0406;

uint16_t le16(std::string_view bytes, size_t at) {
  return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

}  // namespace

const addin::LossKind kWorksheetCut = {
    "worksheet cut short (--salvage): what follows the last whole record is lost",
    "worksheets cut short (--salvage): what follows the last whole record is lost", true,
    "worksheet_cut"};

bool find_worksheet_cut(std::string_view bytes, WorksheetCut* cut) {
  *cut = WorksheetCut();
  if (bytes.size() < kRecordHead || le16(bytes, 0) != kBeginningOfFile) return false;
  // Only the releases the worksheet add-in reads (1A, Symphony, 2); a
  // later release is refused for what it is.
  if (bytes.size() >= kRecordHead + 2) {
    const uint16_t version = le16(bytes, kRecordHead);
    if (version < kFirstRelease || version > kLastRelease) return false;
  }
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < kRecordHead) break;
    const uint16_t type = le16(bytes, at);
    const uint16_t length = le16(bytes, at + 2);
    if (bytes.size() - at - kRecordHead < length) {
      cut->cut = true;
      cut->stopped_at = at;
      cut->type = type;
      cut->head = true;
      return true;
    }
    at += kRecordHead + length;
    ++cut->whole_records;
    if (type == kEndOfFile) return true;
  }
  cut->cut = true;
  cut->stopped_at = at;
  return true;
}

std::string salvaged_worksheet(std::string_view bytes, const WorksheetCut& cut) {
  std::string out(bytes.substr(0, size_t(cut.stopped_at)));
  out.append("\x01\x00\x00\x00", kRecordHead);
  return out;
}

std::string worksheet_cut_text(const WorksheetCut& cut) {
  const std::string offset = addin::with_commas(cut.stopped_at);
  if (!cut.head) return "it is cut short after the record ending at offset " + offset;
  char type[16];
  std::snprintf(type, sizeof type, "0x%04X", unsigned(cut.type));
  return "it is cut short inside the record at offset " + offset + " (type " + type + ")";
}

}  // namespace tolva
