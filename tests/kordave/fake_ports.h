// Byte-buffer stand-ins for the reader, writer and spreadsheet services the
// database routines run on, so that the formats can be tested as tables of
// bytes and cells.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kordave/cells.h"
#include "kordave/ports.h"

namespace kordave_test {

using Bytes = std::string;

inline std::vector<uint8_t> default_settings() {
  std::vector<uint8_t> settings(0x230, 0);
  settings[sheet::kSetDefaultDecimals] = 2;
  settings[0x2B] = 0xFF;
  settings[sheet::kSetDefaultWidth] = 9;
  for (int n = 1; n <= 254; ++n) settings[sheet::kSetDefaultWidth + n] = 0xFF;
  return settings;
}

// A stored cell, written compactly: "R2C1 L0 'AB   '" for a label of kind
// 0, "R2C2 N2/64 '-12.50'" for a number text with decimals 2 and format
// 0x40.
inline std::string describe(const uint8_t* record) {
  const kordave::CellView cell = kordave::view_cell(record);
  char head[48];
  std::string text(reinterpret_cast<const char*>(cell.text), size_t(cell.text_length));
  if (cell.kind_class == kordave::CellClass::kLabel) {
    std::snprintf(head, sizeof head, "R%dC%d L%d '", cell.row, cell.column, cell.kind);
  } else if (cell.kind_class == kordave::CellClass::kNumberText) {
    std::snprintf(head, sizeof head, "R%dC%d N%d/%d '", cell.row, cell.column, record[6],
                  record[7]);
  } else {
    return "invalid";
  }
  return head + text + "'";
}

class BufferLoadPort : public kordave::LoadPort {
 public:
  explicit BufferLoadPort(Bytes file) : settings(default_settings()), file_(std::move(file)) {}
  void start_reading() override { position_ = 0; }
  uint8_t read_byte() override {
    ++consumed_;
    if (position_ >= file_.size()) {
      ended_ = true;
      ++position_;
      return 0x5A;  // not the file's: what a stale buffer would give
    }
    return uint8_t(file_[position_++]);
  }
  uint16_t consumed() const override { return consumed_; }
  void zero_consumed() override { consumed_ = 0; }
  bool data_ended() const override { return ended_; }
  bool read_ok() const override { return !read_error; }
  bool store_cell(const uint8_t* record) override {
    if (int(cells.size()) >= cell_limit) return false;
    cells.push_back(describe(record));
    records.emplace_back(record, record + kordave::get_word(record));
    return true;
  }
  uint8_t settings_byte(uint16_t offset) const override { return settings.at(offset); }
  void set_settings_byte(uint16_t offset, uint8_t value) override { settings.at(offset) = value; }

  size_t position() const { return position_; }

  std::vector<std::string> cells;
  std::vector<std::vector<uint8_t>> records;  // as stored
  std::vector<uint8_t> settings;
  int cell_limit = 1 << 30;
  bool read_error = false;

 private:
  Bytes file_;
  size_t position_ = 0;
  uint16_t consumed_ = 0;
  bool ended_ = false;
};

// Sheet cells for a save, as the spreadsheet would return them.
struct SheetCell {
  uint16_t row;
  uint8_t column;
  std::vector<uint8_t> record;
};

inline SheetCell label(uint16_t row, uint8_t column, const std::string& text, uint8_t kind = 7) {
  std::vector<uint8_t> record(text.size() + 9);
  record[5] = kind;
  kordave::put_word(record.data() + 2, row);
  record[4] = column;
  std::memcpy(record.data() + 6, text.data(), text.size());
  kordave::put_word(record.data(), uint16_t(record.size()));
  kordave::put_word(record.data() + record.size() - 2, uint16_t(record.size()));
  return {row, column, record};
}

inline SheetCell number(uint16_t row, uint8_t column, const std::string& text,
                        uint8_t decimals = 15, uint8_t format = 0xFF) {
  std::vector<uint8_t> record(text.size() + 11);
  kordave::put_word(record.data() + 2, row);
  record[4] = column;
  record[5] = 0x80;
  record[6] = decimals;
  record[7] = format;
  std::memcpy(record.data() + 8, text.data(), text.size());
  kordave::put_word(record.data(), uint16_t(record.size()));
  kordave::put_word(record.data() + record.size() - 2, uint16_t(record.size()));
  return {row, column, record};
}

// A formula (kind 0x81, a one-byte code) or a binary number (kind 0xC0).
inline SheetCell valued(uint16_t row, uint8_t column, double value, uint8_t kind,
                        uint8_t decimals = 15) {
  std::vector<uint8_t> record(kind == 0x81 ? 20 : 18);
  kordave::put_word(record.data() + 2, row);
  record[4] = column;
  record[5] = kind;
  record[6] = decimals;
  record[7] = 0;
  std::memcpy(record.data() + 8, &value, 8);
  if (kind == 0x81) record[16] = 0x42;
  kordave::put_word(record.data(), uint16_t(record.size()));
  kordave::put_word(record.data() + record.size() - 2, uint16_t(record.size()));
  return {row, column, record};
}

class BufferSavePort : public kordave::SavePort {
 public:
  explicit BufferSavePort(std::vector<SheetCell> sheet)
      : settings(default_settings()), cells_(std::move(sheet)) {
    std::stable_sort(cells_.begin(), cells_.end(), [](const SheetCell& a, const SheetCell& b) {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
  }
  void start_writing() override { started = true; }
  void write_byte(uint8_t value) override { out.push_back(char(value)); }
  void flush() override { ++flushes; }
  bool write_ok() const override { return !write_error; }
  void first_cell() override { next_ = 0; }
  const uint8_t* next_cell() override {
    if (next_ >= cells_.size()) return nullptr;
    return cells_[next_++].record.data();
  }
  uint8_t settings_byte(uint16_t offset) const override { return settings.at(offset); }
  void load_value(const uint8_t* value) override { std::memcpy(&value_, value, 8); }
  void format_value(char* dest) override {
    std::snprintf(dest, kordave::kFormatRoom, "%.14g", value_);
  }
  void format_fixed(char* dest, int width, int decimals_plus_one) override {
    fixed_calls.push_back({width, decimals_plus_one});
    std::snprintf(dest, kordave::kFormatRoom, "%.*f",
                  decimals_plus_one > 0 ? decimals_plus_one - 1 : 0, value_);
  }
  pc::dos::Date date() override { return {2026, 12, 22}; }

  std::string out;
  std::vector<uint8_t> settings;
  std::vector<std::pair<int, int>> fixed_calls;
  bool started = false;
  bool write_error = false;
  int flushes = 0;

 private:
  std::vector<SheetCell> cells_;
  size_t next_ = 0;
  double value_ = 0;
};

// --- Building database files for the reader.
struct FieldDef {
  std::string name;
  char type;
  int length;
  int decimals = 0;
};

inline void append_word(Bytes& b, uint32_t v, int size) {
  for (int i = 0; i < size; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
}

struct FileOptions {
  uint8_t version = 0;      // 0: 3 (or 2 for dbf2)
  long long count = -1;     // -1: the number of records given
  int header_length = -1;   // -1: the right one (dBASE III)
  int record_length = -1;   // -1: 1 + the sum of the field lengths
  std::string after_end;    // bytes after the 0x0D (dBASE III)
  bool end_of_data = true;  // ^Z after the records
};

inline int record_length_of(const std::vector<FieldDef>& fields) {
  int total = 1;
  for (const FieldDef& f : fields) total += f.length;
  return total;
}

// A dBASE III file; each record is given whole, deletion flag first.
inline Bytes dbf3(const std::vector<FieldDef>& fields, const std::vector<Bytes>& records,
                  const FileOptions& options = {}) {
  Bytes b;
  b.push_back(char(options.version ? options.version : 3));
  b += Bytes("\x7E\x0C\x16", 3);
  append_word(b, uint32_t(options.count >= 0 ? options.count : (long long)records.size()), 4);
  const int header = options.header_length >= 0
                         ? options.header_length
                         : int(32 + 32 * fields.size() + 1 + options.after_end.size());
  append_word(b, uint32_t(header), 2);
  append_word(
      b, uint32_t(options.record_length >= 0 ? options.record_length : record_length_of(fields)),
      2);
  b += Bytes(20, '\0');
  for (const FieldDef& f : fields) {
    Bytes name = f.name;
    name.resize(11, '\0');
    b += name;
    b.push_back(f.type);
    b += Bytes(4, '\0');
    b.push_back(char(f.length));
    b.push_back(char(f.decimals));
    b += Bytes(14, '\0');
  }
  b.push_back('\x0D');
  b += options.after_end;
  for (const Bytes& r : records) b += r;
  if (options.end_of_data) b.push_back('\x1A');
  return b;
}

// A dBASE II file: the 521-byte header, then the records.
inline Bytes dbf2(const std::vector<FieldDef>& fields, const std::vector<Bytes>& records,
                  const FileOptions& options = {}) {
  Bytes b;
  b.push_back(char(options.version ? options.version : 2));
  append_word(b, uint32_t(options.count >= 0 ? options.count : (long long)records.size()), 2);
  b += Bytes("\x0C\x16\x7E", 3);
  append_word(
      b, uint32_t(options.record_length >= 0 ? options.record_length : record_length_of(fields)),
      2);
  for (const FieldDef& f : fields) {
    Bytes name = f.name;
    name.resize(11, '\0');
    b += name;
    b.push_back(f.type);
    b.push_back(char(f.length));
    b += Bytes(2, '\0');
    b.push_back(char(f.decimals));
  }
  if (fields.size() < 32) {
    b.push_back('\x0D');
    b += Bytes(15, '\0');
    b += Bytes(16 * (31 - fields.size()), '\0');
    b.push_back('\0');
  } else {
    b.push_back('\x0D');
  }
  for (const Bytes& r : records) b += r;
  if (options.end_of_data) b.push_back('\x1A');
  return b;
}

}  // namespace kordave_test
