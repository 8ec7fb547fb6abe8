#include "tolva/dbase/table_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "sheet/cell_record.h"
#include "sheet/settings_block.h"
#include "tolva/dbase/field_types.h"

namespace tolva::dbase {
namespace {

constexpr char kMemoPrefix[] = "Memo:";
constexpr size_t kMemoPrefixLength = 5;
constexpr size_t kMemoDigits = 10;
constexpr int64_t kDayMs = 86400000;
// Julian day number of 1 January of year 1 (proleptic Gregorian), less one:
// the day a dBASE 7 timestamp counts from.
constexpr int64_t kTimestampEpoch = 1721425;
constexpr uint8_t kLargestDecimals = 14;

uint32_t le16(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint64_t le64(const uint8_t* p) {
  return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
}
uint64_t be64(const uint8_t* p) {
  return uint64_t(be32(p)) << 32 | be32(p + 4);
}
double double_of(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The civil date of a Julian day number (Gregorian calendar).
void civil_of(int64_t julian_day, int64_t* year, int* month, int* day) {
  // Days since 1 March of year 0, in 400-year eras.
  const int64_t z = julian_day - 1721120;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *day = int(doy - (153 * mp + 2) / 5 + 1);
  *month = int(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// The number rule of the sheet: sign, digits with at most one point (at
// least one digit), then optionally E, a sign and digits.
bool is_number_text(const char* text, size_t length) {
  size_t i = 0;
  if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < length; ++i) {
    if (is_digit(uint8_t(text[i]))) {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < length && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent = 0;
    for (; i < length && is_digit(uint8_t(text[i])); ++i) ++exponent;
    if (exponent == 0) return false;
  }
  return i == length;
}

// A memo pointer: ten digits with blanks (or NULs) around them, or a 32-bit
// little-endian block number in a field of four bytes. False when the bytes
// are neither.
bool block_of(const uint8_t* bytes, uint8_t length, uint32_t* block) {
  *block = 0;
  if (length == 4) {
    *block = le32(bytes);
    return true;
  }
  uint64_t n = 0;
  bool digits_seen = false, digits_ended = false;
  for (uint8_t i = 0; i < length; ++i) {
    const uint8_t c = bytes[i];
    if (c == ' ' || c == 0) {
      digits_ended = digits_seen;
      continue;
    }
    if (!is_digit(c) || digits_ended) return false;
    digits_seen = true;
    n = n * 10 + (c - '0');
    if (n > 0xFFFFFFFFu) return false;
  }
  *block = uint32_t(n);
  return true;
}

size_t text_length(const uint8_t* bytes, size_t length) {
  const void* nul = std::memchr(bytes, 0, length);
  return nul ? size_t(static_cast<const uint8_t*>(nul) - bytes) : length;
}

uint8_t field_decimals(uint8_t decimals) {
  return decimals < sheet::kDecimalsDefault ? decimals : kLargestDecimals;
}

class RecordReader {
 public:
  RecordReader(const TableHeader& header, const MemoFile* memo, bool salvage, CellSink& sink,
               TableRead* out)
      : header_(header), memo_(memo), salvage_(salvage), sink_(sink), out_(out) {}

  // One record's fields into `row`. False when the sheet refused a cell.
  bool read(const uint8_t* record, uint16_t row) {
    record_ = record;
    const int columns = header_.field_count < kMaxColumns ? header_.field_count : kMaxColumns;
    for (int k = 0; k < columns; ++k) {
      const Field& f = header_.fields[k];
      if (f.null_bit >= 0 && flag_bit(f.null_bit)) continue;
      if (!field(f, row, uint8_t(k + 1))) {
        out_->refused_row = row;
        out_->refused_column = uint8_t(k + 1);
        return false;
      }
    }
    return true;
  }

 private:
  bool flag_bit(int bit) const {
    const uint32_t byte = uint32_t(bit) / 8;
    if (byte >= header_.null_length) return false;
    return (record_[header_.null_offset + byte] >> (bit % 8)) & 1;
  }

  bool label(uint16_t row, uint8_t column, uint8_t alignment, const void* text, size_t length) {
    if (length > kMaxText) length = kMaxText;
    return sink_.label(row, column, alignment, static_cast<const uint8_t*>(text), length);
  }
  bool number(uint16_t row, uint8_t column, uint8_t decimals, uint8_t format,
              const std::string& text) {
    return sink_.number(row, column, decimals, format, text.data(), text.size());
  }

  bool field(const Field& f, uint16_t row, uint8_t column) {
    const uint8_t* bytes = record_ + f.offset;
    const FieldType& type = field_type(f.type, header_.layout->family, f.length);
    switch (type.rule) {
      case Rule::kText:
      case Rule::kSystem:
        return label(row, column, sheet::kAlignLeft, bytes, text_length(bytes, f.length));
      case Rule::kLogical:
        return label(row, column, sheet::kAlignCentre, bytes, text_length(bytes, f.length));
      case Rule::kNumber: {
        const size_t length = text_length(bytes, f.length);
        size_t n = 0;
        for (size_t i = 0; i < length; ++i) {
          if (bytes[i] != ' ') number_[n++] = char(bytes[i]);
        }
        if (n == 0) number_[n++] = '0';
        if (is_number_text(number_, n)) {
          return sink_.number(row, column, field_decimals(f.decimals), sheet::kFormatPlain, number_,
                              n);
        }
        // "***" of an overflow, a lone ".": the text the file holds.
        return label(row, column, sheet::kAlignLeft, bytes, length);
      }
      case Rule::kMemo:
        return memo_field(f, bytes, row, column);
      case Rule::kObject: {
        uint32_t block = 0;
        if (block_of(bytes, f.length, &block) && block == 0) return true;
        const std::string text = std::string("[") + type.object + "]";
        return label(row, column, sheet::kAlignLeft, text.data(), text.size());
      }
      case Rule::kInteger: {
        const int32_t v = header_.layout->family == Family::kDbase7
                              ? int32_t(be32(bytes) ^ 0x80000000u)
                              : int32_t(le32(bytes));
        return number(row, column, 0, sheet::kFormatPlain, std::to_string(v));
      }
      case Rule::kCurrency:
        return number(row, column, field_decimals(f.decimals), sheet::kFormatPlain,
                      currency_text(int64_t(le64(bytes))));
      case Rule::kDouble: {
        double v;
        if (header_.layout->family == Family::kDbase7) {
          // Stored to sort as bytes: a positive number with its sign bit
          // set, a negative one with every bit inverted.
          const uint64_t raw = be64(bytes);
          v = double_of(raw >> 63 ? raw & ~(uint64_t(1) << 63) : ~raw);
        } else {
          v = double_of(le64(bytes));
        }
        const std::string text = double_text(v);
        if (text.empty()) return label(row, column, sheet::kAlignLeft, "ERR", 3);
        return f.decimals == 0
                   ? number(row, column, sheet::kDecimalsDefault, sheet::kFormatDefault, text)
                   : number(row, column, field_decimals(f.decimals), sheet::kFormatPlain, text);
      }
      case Rule::kDateTime: {
        const uint32_t day = le32(bytes), ms = le32(bytes + 4);
        if (day == 0) return true;
        const std::string text = date_time_text(day, ms);
        return label(row, column, sheet::kAlignLeft, text.data(), text.size());
      }
      case Rule::kTimestamp: {
        const double ms = double_of(be64(bytes));
        if (!(ms > 0) || !std::isfinite(ms) || ms > 1e17) return true;
        const int64_t whole = int64_t(std::llround(ms));
        const std::string text = date_time_text(whole / kDayMs + kTimestampEpoch, whole % kDayMs);
        return label(row, column, sheet::kAlignLeft, text.data(), text.size());
      }
      case Rule::kVarchar: {
        size_t length = f.length;
        if (f.length_bit >= 0 && flag_bit(f.length_bit) && f.length > 0) {
          length = bytes[f.length - 1] < f.length ? bytes[f.length - 1] : f.length - 1;
        }
        return label(row, column, sheet::kAlignLeft, bytes, text_length(bytes, length));
      }
      case Rule::kVarbinary: {
        size_t length = f.length;
        if (f.length_bit >= 0 && flag_bit(f.length_bit) && f.length > 0) {
          length = bytes[f.length - 1] < f.length ? bytes[f.length - 1] : f.length - 1;
        }
        const std::string text = "[" + std::string(type.object) + ", " + std::to_string(length) +
                                 (length == 1 ? " byte]" : " bytes]");
        return label(row, column, sheet::kAlignLeft, text.data(), text.size());
      }
    }
    return true;
  }

  // KORDAVE's memo label: "Memo:" and the field's ten bytes (a binary
  // block number written out as ten digits); the text beside it.
  bool memo_field(const Field& f, const uint8_t* bytes, uint16_t row, uint8_t column) {
    uint8_t text[kMemoPrefixLength + kMaxText];
    std::memcpy(text, kMemoPrefix, kMemoPrefixLength);
    size_t length = kMemoPrefixLength;
    uint32_t block = 0;
    const bool numbered = block_of(bytes, f.length, &block);
    if (f.length == 4) {
      // Block 0 names no memo: ten blanks, as a dBASE table's empty field.
      char digits[16];
      const int n = block == 0
                        ? std::snprintf(digits, sizeof digits, "%*s", int(kMemoDigits), "")
                        : std::snprintf(digits, sizeof digits, "%*u", int(kMemoDigits), block);
      std::memcpy(text + length, digits, size_t(n));
      length += size_t(n);
    } else {
      const size_t n = text_length(bytes, f.length);
      std::memcpy(text + length, bytes, n);
      length += n;
    }
    if (!label(row, column, sheet::kAlignLeft, text, length)) return false;
    if (!numbered || block == 0 || memo_ == nullptr) return true;
    std::string memo;
    const MemoRead read = memo_->read(block, &memo);
    if (read != MemoRead::kText) {
      if (out_->memo_trouble.size() < kPlacesKept) {
        out_->memo_trouble.push_back({row, column, block, read});
      }
      ++out_->memo_trouble_count;
    }
    // A block past the end is an empty text when salvaging.
    if (read != MemoRead::kNone && (read != MemoRead::kPastEnd || salvage_)) {
      out_->memos[uint32_t(row) << 8 | column] = std::move(memo);
    }
    return true;
  }

  const TableHeader& header_;
  const MemoFile* memo_;
  bool salvage_;
  CellSink& sink_;
  TableRead* out_;
  const uint8_t* record_ = nullptr;
  char number_[256];
};

}  // namespace

std::string date_time_text(int64_t julian_day, int64_t milliseconds) {
  int64_t year = 0;
  int month = 0, day = 0;
  civil_of(julian_day + milliseconds / kDayMs, &year, &month, &day);
  const int64_t ms = milliseconds % kDayMs;
  char text[64];
  int n = std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", (long long)year,
                        month, day, int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60));
  if (ms % 1000 != 0)
    n += std::snprintf(text + n, sizeof text - size_t(n), ".%03d", int(ms % 1000));
  return std::string(text, size_t(n));
}

std::string double_text(double v) {
  if (!std::isfinite(v)) return "";
  char text[64];
  const auto res = std::to_chars(text, text + sizeof text, v);
  return std::string(text, res.ptr);
}

std::string currency_text(int64_t units) {
  const bool negative = units < 0;
  const uint64_t magnitude = negative ? 0 - uint64_t(units) : uint64_t(units);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04u", unsigned(fraction));
    std::string f = digits;
    while (f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return text;
}

bool looks_like_table(const uint8_t* head, size_t count, uint64_t size) {
  if (count < kRecordLengthAt + 2) return false;
  const Layout* layout = layout_of(head[0]);
  if (layout == nullptr || layout->family == Family::kDbase2 || layout->family == Family::kDbase3) {
    return false;
  }
  const uint8_t month = head[2], day = head[3];
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  const uint32_t header_length = le16(head + kHeaderLengthAt);
  const uint32_t record_length = le16(head + kRecordLengthAt);
  return header_length >= uint32_t(layout->fixed_size) + layout->descriptor_size + 1 &&
         record_length >= 2 && size >= header_length;
}

TableStatus read_header(std::string_view table, TableHeader* header) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(table.data());
  const size_t size = table.size();
  header->field_count = 0;
  header->null_offset = header->null_length = 0;
  header->has_memo_fields = false;
  header->driver = 0;
  if (size == 0) return TableStatus::kHeaderCut;
  const Layout* layout = layout_of(data[0]);
  if (layout == nullptr) return TableStatus::kNotATable;
  header->layout = layout;
  if (size < layout->fixed_size) return TableStatus::kHeaderCut;
  const bool dbase2 = layout->family == Family::kDbase2;
  if (dbase2) {
    header->records = le16(data + kDbase2CountAt);
    header->record_length = le16(data + kDbase2RecordLengthAt);
    header->header_length = kDbase2HeaderLength;
  } else {
    header->records = le32(data + kCountAt);
    header->header_length = le16(data + kHeaderLengthAt);
    header->record_length = le16(data + kRecordLengthAt);
    header->driver = data[kDriverAt];
  }
  if (header->record_length < 2) return TableStatus::kBadHeader;

  // The descriptors, up to their end mark.
  size_t at = layout->fixed_size;
  uint32_t offset = 1;
  int null_bits = 0;
  for (int slot = 0;; ++slot) {
    if (at >= size) return TableStatus::kHeaderCut;
    if (data[at] == kEndOfDescriptors) break;
    if (dbase2 && slot == kDbase2Slots) break;
    if (at + layout->descriptor_size > size) return TableStatus::kHeaderCut;
    if (!dbase2 && at + layout->descriptor_size > header->header_length) {
      return TableStatus::kBadHeader;
    }
    const uint8_t* d = data + at;
    at += layout->descriptor_size;
    const uint8_t type = d[layout->type_at];
    const uint8_t length = d[layout->length_at];
    const uint8_t flags = layout->flags_at ? d[layout->flags_at] : 0;
    const uint32_t field_offset = offset;
    offset += length;
    if (type == '0' || (flags & kFlagSystem)) {
      // _NullFlags: the bits of the nullable and variable-length fields.
      if (type == '0' && header->null_length == 0) {
        header->null_offset = field_offset;
        header->null_length = length;
      }
      continue;
    }
    if (header->field_count == kMaxFields) return TableStatus::kBadHeader;
    Field& f = header->fields[header->field_count++];
    f = Field();
    const size_t name = text_length(d, layout->name_size);
    std::memcpy(f.name, d, name);
    f.name_length = uint8_t(name);
    f.type = type;
    f.length = length;
    f.decimals = d[layout->decimals_at];
    f.flags = flags;
    f.offset = field_offset;
    if (layout->family == Family::kVisualFoxPro) {
      if (type == 'V' || type == 'Q') f.length_bit = int16_t(null_bits++);
      if (flags & kFlagNullable) f.null_bit = int16_t(null_bits++);
    }
    const Rule rule = field_type(type, layout->family, length).rule;
    if (rule == Rule::kMemo || rule == Rule::kObject) header->has_memo_fields = true;
  }
  if (!dbase2 && at + 1 > header->header_length) return TableStatus::kBadHeader;
  // A null-flag field that lies outside the record reads as no flags.
  if (uint64_t(header->null_offset) + header->null_length > header->record_length) {
    header->null_length = 0;
  }
  return TableStatus::kRead;
}

TableStatus read_table(std::string_view table, const TableHeader& header, const MemoFile* memo,
                       const ReadOptions& options, CellSink& sink, TableRead* out) {
  *out = TableRead();
  const uint8_t* data = reinterpret_cast<const uint8_t*>(table.data());
  const uint64_t size = table.size();
  if (header.records > kMaxRecords) return out->status = TableStatus::kTooManyRecords;

  // The records the file holds whole.
  const uint64_t body = size > header.header_length ? size - header.header_length : 0;
  const uint64_t whole = body / header.record_length;
  out->whole_records = uint32_t(whole < header.records ? whole : header.records);
  if (out->whole_records < header.records) {
    out->records_missing = header.records - out->whole_records;
    out->stopped_at = header.header_length + uint64_t(out->whole_records) * header.record_length;
    if (!options.salvage) return out->status = TableStatus::kRecordsCut;
  }

  const int columns = header.field_count < kMaxColumns ? header.field_count : kMaxColumns;
  out->fields_dropped = uint32_t(header.field_count - columns);
  for (int k = 0; k < columns; ++k) {
    const Field& f = header.fields[k];
    const uint8_t column = uint8_t(k + 1);
    if (!sink.label(1, column, sheet::kAlignCentre, reinterpret_cast<const uint8_t*>(f.name),
                    f.name_length)) {
      out->refused_row = 1;
      out->refused_column = column;
      return out->status = TableStatus::kCellRefused;
    }
    const FieldType& type = field_type(f.type, header.layout->family, f.length);
    uint8_t width = type.width ? type.width : f.length;
    if (width > kMaxColumns) width = kMaxColumns;
    if (type.rule == Rule::kMemo) {
      width = 0;
      ++out->memo_fields;
    }
    sink.setting(uint16_t(sheet::kSetDefaultWidth + column), width);
  }

  // A field reaching past the record's end reads blanks there.
  uint32_t fields_end = 1;
  for (int k = 0; k < header.field_count; ++k) {
    const uint32_t end = header.fields[k].offset + header.fields[k].length;
    if (end > fields_end) fields_end = end;
  }
  std::vector<uint8_t> padded;
  if (fields_end > header.record_length) padded.assign(fields_end, ' ');

  RecordReader reader(header, memo, options.salvage, sink, out);
  uint32_t row = 2;
  for (uint32_t r = 0; r < out->whole_records; ++r) {
    const uint8_t* record = data + header.header_length + uint64_t(r) * header.record_length;
    if (record[0] != kLiveRecord) {
      ++out->deleted;
      if (out->deleted_rows.size() < kPlacesKept) {
        out->deleted_rows.push_back(options.skip_deleted ? r + 1 : row);
      }
      if (!options.skip_deleted) ++row;
      continue;
    }
    if (!padded.empty()) {
      std::memcpy(padded.data(), record, header.record_length);
      record = padded.data();
    }
    if (!reader.read(record, uint16_t(row))) return out->status = TableStatus::kCellRefused;
    ++row;
  }

  sink.setting(sheet::kSetTitleRow, 1);
  sink.setting(sheet::kSetTitleRow + 1, 0);
  sink.setting(sheet::kSetTitleRows, 1);
  sink.setting(sheet::kSetTitleColumn, 1);
  sink.setting(sheet::kSetTitleColumns, 0);
  sink.setting(sheet::kSetCursorRow, 2);
  sink.setting(sheet::kSetCursorRow + 1, 0);
  sink.setting(sheet::kSetCursorColumn, 1);
  sink.setting(sheet::kSetLoadDone, 1);
  return out->status = TableStatus::kRead;
}

}  // namespace tolva::dbase
