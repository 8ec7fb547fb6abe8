#include "fixture_files.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "korbalt/layouts.h"

namespace korbalt::fixture {
namespace {

constexpr char kFill = '\xEE';  // bytes no field reads

std::string le(uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string le_double(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return le(bits, 8);
}

std::string le_single(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return le(bits, 4);
}

std::vector<uint8_t> code(const std::string& s) {
  return {s.begin(), s.end()};
}

std::string cell_ref(uint16_t row) {
  return std::string{'\x84', static_cast<char>(row & 0xFF), static_cast<char>(row >> 8), 5, 0};
}

struct Sample {
  std::string bytes;
  ExpectedCell cell;
};

ExpectedCell label(uint8_t alignment, std::string text) {
  ExpectedCell c;
  c.kind = alignment;
  c.text = std::move(text);
  return c;
}

ExpectedCell number(uint8_t decimals, std::string text) {
  ExpectedCell c;
  c.kind = 0x80;
  c.decimals = decimals;
  c.format = 0x40;
  c.text = std::move(text);
  return c;
}

ExpectedCell formula(uint8_t decimals, uint8_t format, std::string c_code) {
  ExpectedCell c;
  c.kind = 0x81;
  c.decimals = decimals;
  c.format = format;
  c.code = code(c_code);
  return c;
}

// The sample `v` (0, 1 or 2) of a field in row `row`.
Sample sample(const Field& f, int v, uint16_t row) {
  const uint8_t d = f.detail;
  switch (f.conversion) {
    case Conversion::kText: {
      const int n = f.bytes;
      if (v == 0) {  // a short text, garbage after its NUL
        std::string t = std::string("Ab").substr(0, n > 2 ? 2 : n - 1);
        std::string b = t + '\0';
        b.resize(n, 'z');
        return {b, label(d, t)};
      }
      if (v == 1) {  // the whole field, no NUL
        std::string b;
        for (int i = 0; i < n; ++i) b += static_cast<char>('A' + i % 26);
        return {b, label(d, b)};
      }
      std::string b(1, '\0');
      b.resize(n, 'q');
      return {b, label(d, "")};
    }
    case Conversion::kCharacter: {
      const char bytes[] = {3, 'X', 0};
      const char* texts[] = {"3", "X", "0"};
      return {std::string(1, bytes[v]), label(d, texts[v])};
    }
    case Conversion::kTypeFlag: {
      const char bytes[] = {'1', ' ', '0'};
      const char* texts[] = {"B", "O", "O"};
      return {std::string(1, bytes[v]), label(d, texts[v])};
    }
    case Conversion::kDouble: {
      const double values[] = {0.0, 123.45, -2.0};
      const char* texts[] = {"0.0", "123.45", "-2"};
      return {le_double(values[v]), number(d, texts[v])};
    }
    case Conversion::kSingle: {
      const float values[] = {1.5f, -0.25f, 0.1f};
      const char* texts[] = {"1.5", "-0.25", "0.10000000149012"};
      return {le_single(values[v]), number(d, texts[v])};
    }
    case Conversion::kSigned32: {
      const uint32_t values[] = {0xFFFFFFFFu, 2147483647u, 0};
      const char* texts[] = {"-1", "2147483647", "0.0"};
      return {le(values[v], 4), number(d, texts[v])};
    }
    case Conversion::kUnsigned16: {
      const uint16_t values[] = {0xFFFF, 0, 1};
      const char* texts[] = {"65535", "0.0", "1"};
      return {le(values[v], 2), number(d, texts[v])};
    }
    case Conversion::kSigned16: {
      const uint16_t values[] = {0xFFFF, 0, 0x8000};
      const char* texts[] = {"-1", "0", "-32768"};
      return {le(values[v], 2), number(d, texts[v])};
    }
    case Conversion::kDate: {
      if (v == 0)
        return {le(890315, 4), formula(0, 5,
                                       "\xA0\x2E\x90"
                                       "89,\x90"
                                       "03,\x90"
                                       "15)")};
      if (v == 1)
        return {le(50115, 4), formula(0, 5,
                                      "\xA0\x2E\x90"
                                      "05,\x90"
                                      "01,\x90"
                                      "15)")};
      return {le(0, 4), label(7, " ")};
    }
    case Conversion::kQuantity: {
      if (v == 0)
        return {le_double(12.5), formula(d, 0,
                                         "\x90"
                                         "12.5" +
                                             cell_ref(row))};
      if (v == 1)
        return {le_double(-3.0), formula(d, 0,
                                         "\xD0"
                                         "3" +
                                             cell_ref(row))};
      return {le_double(0.0), formula(d, 0,
                                      "\x90"
                                      "0.0" +
                                          cell_ref(row))};
    }
    case Conversion::kSkipped:
      break;
  }
  return {std::string(f.bytes, kFill), {}};
}

}  // namespace

Files make_files(int index, const std::vector<Entry>& entries) {
  const Layout& layout = kLayouts[index];
  Files files;
  uint16_t row = 3;
  for (const Entry& e : entries) {
    std::string key(1, static_cast<char>(e.status));
    key += e.key;
    if (key.size() < layout.key_entry) key += '\0';
    key.resize(layout.key_entry, 'k');
    files.keys += key;

    std::string record;
    const bool live = e.status == '1';
    if (live) {
      ++row;
      ExpectedCell k = label(0, e.key.substr(0, layout.key_entry - 1));
      k.row = row;
      k.column = 1;
      files.cells.push_back(k);
    }
    uint8_t column = 1;
    for (int i = 0; i < layout.field_count; ++i) {
      const Field& f = layout.fields[i];
      Sample s = sample(f, (e.variant + i) % 3, row);
      if (!live) s.bytes.assign(f.bytes, kFill);
      record += s.bytes;
      if (live && f.conversion != Conversion::kSkipped) {
        s.cell.row = row;
        s.cell.column = ++column;
        files.cells.push_back(s.cell);
      }
    }
    record.resize(layout.record, kFill);
    files.data += record;
  }
  return files;
}

std::vector<ExpectedCell> heading_cells(int index) {
  const Layout& layout = kLayouts[index];
  std::vector<ExpectedCell> cells;
  ExpectedCell title = label(0, layout.title);
  title.row = 1;
  title.column = 1;
  cells.push_back(title);
  ExpectedCell key = label(layout.key.heading_alignment, layout.key.heading);
  key.row = 3;
  key.column = 1;
  cells.push_back(key);
  uint8_t column = 1;
  for (int i = 0; i < layout.field_count; ++i) {
    const Field& f = layout.fields[i];
    if (f.conversion == Conversion::kSkipped) continue;
    ExpectedCell h = label(f.heading_alignment, f.heading);
    h.row = 3;
    h.column = ++column;
    cells.push_back(h);
  }
  return cells;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

std::vector<Entry> standard_entries() {
  return {
      {'1', "A-100", 0},
      {'0', "A-150", 0},
      {'1', "B200", 1},
      {' ', "B250", 2},
      {'1', "C3000000000000000", 2},  // longer than any entry: cut, no NUL
  };
}

}  // namespace korbalt::fixture
