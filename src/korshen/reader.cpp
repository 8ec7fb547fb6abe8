// The worksheet reader: the record loop, its dispatch table and the cell
// records (INTEGER, NUMBER, LABEL, FORMULA).
#include "korshen/reader.h"

#include <array>
#include <cstring>

#include "addin/cell_record.h"
#include "addin/decimal.h"
#include "addin/host_services.h"
#include "addin/sheet_settings.h"
#include "korshen/decoder.h"
#include "korshen/face.h"
#include "korshen/settings.h"

namespace korshen {
namespace {

constexpr uint16_t kBofLength = 2;
constexpr uint8_t kVersionHigh = 0x04;
// File columns 0 to 253 are the host's 1 to 254; others are dropped.
constexpr uint16_t kLastFileColumn = 253;

// Label kinds by prefix character; any other prefix gives kAlignNone.
struct LabelPrefix {
  uint8_t prefix;
  uint8_t kind;
};
constexpr LabelPrefix kLabelPrefixes[] = {
    {0x27, sheet::kAlignLeft},    // '
    {0x22, sheet::kAlignRight},   // "
    {0x5E, sheet::kAlignCentre},  // ^
    {0x5C, sheet::kAlignRepeat},  // backslash
};

uint8_t label_kind(uint8_t prefix) {
  for (const LabelPrefix& p : kLabelPrefixes)
    if (p.prefix == prefix) return p.kind;
  return sheet::kAlignNone;
}

// The start of every cell record: format byte, column, row.
struct CellHead {
  uint8_t format;
  uint16_t column;
  uint16_t row;
};

bool read_head(RecordBody& body, CellHead* head) {
  return body.byte(&head->format) && body.word(&head->column) && body.word(&head->row);
}

bool accepted(const CellHead& head) {
  return head.column <= kLastFileColumn;
}
uint16_t host_row(const CellHead& head) {
  return static_cast<uint16_t>(head.row + 1);
}
uint8_t host_column(const CellHead& head) {
  return static_cast<uint8_t>(head.column + 1);
}

pc::FarPtr record_at(const Load& load) {
  return load.ctx->own(kOwnCellRecord);
}
uint8_t* text_buffer(const Load& load) {
  return pc::mem::ptr(load.ctx->own(kOwnTextBuffer));
}

// INTEGER and NUMBER: a number cell, its value as decimal text. A real whose
// text (14 significant digits) does not read back as the same eight bytes,
// such as 123456789012345 or 0.1 + 0.2, and a real that is not finite (an
// infinity, or a not-a-number such as the error value of the spreadsheet
// that wrote the file), which has no decimal text, are stored as binary
// numbers, their eight bytes as they are, which the writer gives back
// unchanged. A record too short for its value is dropped; a number the host
// refuses fails the load.
bool number_cell(Load& load, RecordBody& body) {
  CellHead head;
  if (!read_head(body, &head)) return true;
  char text[addin::kRealTextSize];
  uint8_t value[8];
  bool binary = false;
  if (body.type() == kRecordInteger) {
    uint16_t word;
    if (!body.word(&word)) return true;
    addin::IntToText(static_cast<int16_t>(word), text);
  } else {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
      if (!body.byte(&value[i])) return true;
      bits |= static_cast<uint64_t>(value[i]) << (8 * i);
    }
    binary = addin::IsNotFinite(bits);
    if (!binary) {
      addin::RealToText(bits, text);
      uint64_t back = 0;
      addin::TextToReal(text, &back);
      binary = back != bits;
    }
  }
  if (!accepted(head)) return true;
  uint8_t decimals, format;
  cell_format(head.format, &decimals, &format);
  const pc::FarPtr at = record_at(load);
  if (binary) {
    addin::put_binary(at, host_row(head), host_column(head), decimals, format, value);
  } else {
    addin::put_number_text(at, host_row(head), host_column(head), decimals, format,
                           reinterpret_cast<const uint8_t*>(text),
                           static_cast<uint16_t>(std::strlen(text)));
  }
  return addin::StoreCell(*load.ctx, at);
}

// LABEL: the prefix gives the alignment, the rest of the body up to its NUL
// is the text (cut to what the text buffer holds). A label the host refuses
// does not stop the load.
bool label_cell(Load& load, RecordBody& body) {
  CellHead head;
  uint8_t prefix;
  if (!read_head(body, &head) || !accepted(head) || !body.byte(&prefix)) return true;
  uint8_t* text = text_buffer(load);
  uint16_t n = 0;
  uint8_t c;
  while (n < kTextBufferSize - 1 && body.byte(&c) && c != 0) text[n++] = c;
  const pc::FarPtr at = record_at(load);
  addin::put_label(at, host_row(head), host_column(head), label_kind(prefix), text, n);
  addin::StoreCell(*load.ctx, at);
  return true;
}

// Formula code from the record's body.
class BodyCode : public CodeSource {
 public:
  explicit BodyCode(RecordBody& body) : body_(body) {}
  bool next(uint8_t* byte) override {
    if (!body_.byte(byte)) {
      ended_ = true;
      return false;
    }
    last_ = *byte;
    return true;
  }
  // The last code byte read (the one that stopped a decoding that was not
  // convertible), and whether the code ran past its record.
  uint8_t last() const { return last_; }
  bool ended() const { return ended_; }

 private:
  RecordBody& body_;
  uint8_t last_ = 0;
  bool ended_ = false;
};

// A formula loaded as the label "CANNOT CONVERT", noted in the load's record
// for tolva: count, and for the first ones the row and, as the amount, the
// column, the code that stopped the decoder and whether the code ran past
// its record (kCodePastRecord).
void note_cannot_convert(addin::LoadRecord& record, uint16_t row, uint8_t column,
                         const BodyCode& code) {
  if (record.places < addin::LoadRecord::kNoted) {
    record.rows[record.places] = row;
    record.amounts[record.places] =
        column | static_cast<uint32_t>(code.last()) << 8 | (code.ended() ? kCodePastRecord : 0u);
  }
  ++record.places;
  ++record.count;
}

// FORMULA: the computed value and the decoded formula, or the label
// "CANNOT CONVERT" when the formula has no host form. A decoder out of room
// or a refusal by the host fails the load.
bool formula_cell(Load& load, RecordBody& body) {
  CellHead head;
  uint8_t value[8];
  uint16_t code_length;
  if (!read_head(body, &head)) return true;
  for (uint8_t& b : value)
    if (!body.byte(&b)) return true;
  if (!body.word(&code_length)) return true;
  BodyCode code(body);
  uint8_t* out = text_buffer(load);
  uint16_t length = 0;
  const DecodeStatus status = decode_formula(code, head.column, head.row, load.kind, out, &length);
  if (status == DecodeStatus::kOutOfRoom) return false;
  if (!accepted(head)) return true;
  const pc::FarPtr at = record_at(load);
  if (status == DecodeStatus::kOk) {
    uint8_t decimals, format;
    cell_format(head.format, &decimals, &format);
    addin::put_formula(at, host_row(head), host_column(head), decimals, format, value, out,
                       static_cast<uint16_t>(length - 1));
  } else {
    addin::put_label(at, host_row(head), host_column(head), sheet::kAlignLeft,
                     reinterpret_cast<const uint8_t*>(kCannotConvert),
                     static_cast<uint16_t>(sizeof kCannotConvert - 1));
    note_cannot_convert(load.ctx->record, host_row(head), host_column(head), code);
  }
  return addin::StoreCell(*load.ctx, at);
}

bool refuse(Load&, RecordBody&) {
  return false;
}

// The records the reader handles itself; the settings records come from the
// settings code's own list (kSettingsLoadHandlers).
constexpr RecordHandlerEntry kCellRecordHandlers[] = {
    {kRecordInteger, number_cell, nullptr}, {kRecordNumber, number_cell, nullptr},
    {kRecordLabel, label_cell, nullptr},    {kRecordFormula, formula_cell, nullptr},
    {kRecordRefused, refuse, nullptr},
};

using DispatchTable = std::array<RecordHandlerEntry, kRecordTypes>;

// The one table from record type to handler, made from both lists when the
// first record is read.
const DispatchTable& dispatch_table() {
  static const DispatchTable table = [] {
    DispatchTable t{};
    for (const RecordHandlerEntry& e : kCellRecordHandlers) t[e.type] = e;
    for (size_t i = 0; i < kSettingsLoadHandlerCount; ++i) {
      const SettingsRecordHandler& h = kSettingsLoadHandlers[i];
      t[h.type] = RecordHandlerEntry{h.type, nullptr, h.load};
    }
    return t;
  }();
  return table;
}

}  // namespace

void SheetFile::start(const addin::Context& ctx) {
  in_.start(ctx, ctx.handle);
  error_ = pc::mem::ptr(ctx.error_flag());
  left_ = ctx.length;
}

bool SheetFile::word(uint16_t* w) {
  uint8_t lo, hi;
  if (!byte(&lo) || !byte(&hi)) return false;
  *w = static_cast<uint16_t>(lo | (hi << 8));
  return true;
}

bool RecordBody::skip_rest() {
  uint8_t b;
  while (left_ > 0) byte(&b);
  return !file_ended_;
}

const RecordHandlerEntry* find_record_handler(uint16_t type) {
  if (type >= kRecordTypes) return nullptr;
  const RecordHandlerEntry& e = dispatch_table()[type];
  return e.handler != nullptr || e.settings != nullptr ? &e : nullptr;
}

bool load_worksheet(addin::Context& ctx) {
  Load load{&ctx, static_cast<WorksheetKind>(ctx.match + 1)};
  ctx.record = addin::LoadRecord{};
  SheetFile file;
  file.start(ctx);
  uint16_t type, length, version;
  if (!file.word(&type) || !file.word(&length) || !file.word(&version)) return false;
  if (type != kRecordBof || length != kBofLength || (version >> 8) != kVersionHigh) return false;
  settings_begin(load);
  for (;;) {
    // Stale bytes after a failed read, or the end of the file before the
    // end record: the load fails.
    if (file.read_failed() || !file.word(&type)) return false;
    if (type == kRecordEof) break;
    if (!file.word(&length)) return false;
    RecordBody body(file, type, length);
    const RecordHandlerEntry* entry = find_record_handler(type);
    if (entry != nullptr) {
      const bool ok = entry->handler != nullptr ? entry->handler(load, body)
                                                : settings_record(load, body, entry->settings);
      if (!ok) return false;
    }
    if (!body.skip_rest()) return false;
  }
  addin::set_settings_byte(ctx.settings, sheet::kSetLoadDone, 1);
  settings_finish(load);
  return addin::error_result(ctx);
}

}  // namespace korshen
