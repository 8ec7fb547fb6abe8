// The worksheet writer over a stand-in cell walk: golden records.
#include "korshen/writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "korshen/encoder.h"
#include "settings_fake.h"

namespace korshen {
namespace {

// A sheet's cells as CellRecords, walked in order.
class Cells : public CellWalk {
 public:
  void first_cell() override { next_ = 0; }
  bool next_cell(const uint8_t** record, size_t* available) override {
    if (next_ >= records.size()) {
      *record = end_;
      *available = sizeof end_;
      return false;
    }
    *record = records[next_].data();
    *available = records[next_].size();
    ++next_;
    return true;
  }
  std::vector<Bytes> records;

 private:
  size_t next_ = 0;
  uint8_t end_[2] = {0, 0};
};

Bytes frame(uint16_t row, uint8_t column, uint8_t kind, const Bytes& body) {
  const uint16_t length = static_cast<uint16_t>(body.size() + 8);
  return cat({w(length), w(row), {column, kind}, body, w(length)});
}
Bytes label(uint16_t row, uint8_t column, uint8_t kind, const std::string& text) {
  Bytes body(text.begin(), text.end());
  body.push_back(0);
  return frame(row, column, kind, body);
}
Bytes number_text(uint16_t row, uint8_t column, uint8_t dec, uint8_t fmt, const std::string& text) {
  Bytes body{dec, fmt};
  body.insert(body.end(), text.begin(), text.end());
  body.push_back(0);
  return frame(row, column, 0x80, body);
}
Bytes real(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  Bytes b;
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return b;
}
Bytes binary(uint16_t row, uint8_t column, uint8_t dec, uint8_t fmt, double v,
             uint8_t kind = 0xC0) {
  return frame(row, column, kind, cat({{dec, fmt}, real(v)}));
}
Bytes formula(uint16_t row, uint8_t column, uint8_t dec, uint8_t fmt, double v, const Bytes& code) {
  return frame(row, column, 0x81, cat({{dec, fmt}, real(v), code, {0}}));
}

// The records a default sheet's settings give, for the kind.
Bytes settings_records(FakeSegment& seg, WorksheetKind kind) {
  VectorSink out;
  save_settings(out, seg.sheet(), kind);
  return out.bytes;
}

Bytes save(Cells& cells, FakeSegment& seg, WorksheetKind kind) {
  VectorSink out;
  save_worksheet(out, cells, seg.sheet(), kind);
  return out.bytes;
}

Bytes cell_record(const Bytes& rec, WorksheetKind kind = WorksheetKind::kWk1) {
  VectorSink out;
  save_cell(out, rec.data(), rec.size(), kind);
  return out.bytes;
}

TEST(WorksheetWriter, EmptySheet) {
  for (WorksheetKind kind : {WorksheetKind::kWks, WorksheetKind::kWk1}) {
    FakeSegment seg;
    Cells cells;
    const Bytes want = cat({record(0x0000, w(kind == WorksheetKind::kWk1 ? 0x0406 : 0x0404)),
                            record(0x0006, cat({w(0), w(0), w(0x00FF), w(0xFFFF)})),
                            settings_records(seg, kind), record(0x0001, {})});
    EXPECT_EQ(save(cells, seg, kind), want);
  }
  // The settings records stand in their order: 17 records for an empty
  // .WK1 sheet without widths or names, 16 for .WKS (no hidden columns).
  FakeSegment seg;
  for (WorksheetKind kind : {WorksheetKind::kWks, WorksheetKind::kWk1}) {
    Bytes s = settings_records(seg, kind);
    std::vector<uint16_t> types;
    for (size_t at = 0; at + 4 <= s.size(); at += 4 + (s[at + 2] | (s[at + 3] << 8))) {
      types.push_back(static_cast<uint16_t>(s[at] | (s[at + 1] << 8)));
    }
    std::vector<uint16_t> want = {0x2F, 0x02, 0x07, 0x64, 0x1A, 0x1B, 0x1D,
                                  0x23, 0x24, 0x25, 0x26, 0x28, 0x29};
    if (kind == WorksheetKind::kWks) want.erase(want.begin() + 3);
    EXPECT_EQ(types, want);
  }
}

TEST(WorksheetWriter, RangeAndCellOrder) {
  FakeSegment seg;
  Cells cells;
  cells.records = {label(3, 2, 0, "x")};
  Bytes out = save(cells, seg, WorksheetKind::kWk1);
  EXPECT_EQ(Bytes(out.begin() + 6, out.begin() + 18),
            record(0x0006, cat({w(0), w(0), w(1), w(2)})));
  // Highest row and column come from different cells.
  cells.records = {label(1, 7, 0, "a"), number_text(40, 1, 15, 0xFF, "1"), label(40, 3, 0, "b")};
  out = save(cells, seg, WorksheetKind::kWk1);
  EXPECT_EQ(Bytes(out.begin() + 6, out.begin() + 18),
            record(0x0006, cat({w(0), w(0), w(6), w(39)})));
  // The cells follow the settings in walk order, then the end record.
  const Bytes tail = cat({cell_record(cells.records[0]), cell_record(cells.records[1]),
                          cell_record(cells.records[2]), record(0x0001, {})});
  EXPECT_EQ(Bytes(out.end() - static_cast<long>(tail.size()), out.end()), tail);
}

TEST(WorksheetWriter, Labels) {
  struct Case {
    uint8_t kind;
    uint8_t prefix;
  };
  const Case cases[] = {{0, '\''}, {1, '"'},  {2, '^'},   {3, '\\'},
                        {4, '\''}, {7, '\''}, {0x7A, '^'}};
  for (const Case& c : cases) {
    EXPECT_EQ(cell_record(label(2, 3, c.kind, "Hi")),
              record(0x000F, cat({{0xFF}, w(2), w(1), {c.prefix, 'H', 'i', 0}})))
        << int(c.kind);
  }
  // 300 characters: the first 240, record length 247; 240 are kept whole.
  for (size_t length : {size_t(300), size_t(241), size_t(240)}) {
    Bytes out = cell_record(label(1, 1, 0, std::string(length, 'x')));
    Bytes body = cat({{0xFF}, w(0), w(0), {'\''}});
    body.insert(body.end(), 240, 'x');
    body.push_back(0);
    EXPECT_EQ(out, record(0x000F, body)) << length;
    EXPECT_EQ(out[2] | (out[3] << 8), 247) << length;
  }
  EXPECT_EQ(cell_record(label(1, 1, 0, "")), record(0x000F, cat({{0xFF}, w(0), w(0), {'\'', 0}})));
  // A text without its NUL inside the record stops at the trailing word.
  Bytes broken = label(1, 1, 0, "abc");
  broken[9] = 'd';  // the NUL
  EXPECT_EQ(cell_record(broken),
            record(0x000F, cat({{0xFF}, w(0), w(0), {'\'', 'a', 'b', 'c', 'd', 0}})));
}

TEST(WorksheetWriter, Numbers) {
  const Bytes want = record(0x000E, cat({{0x82}, w(4), w(9), real(1.5)}));
  EXPECT_EQ(cell_record(number_text(10, 5, 2, 0x00, "1.5")), want);
  EXPECT_EQ(cell_record(binary(10, 5, 2, 0x00, 1.5)), want);
  EXPECT_EQ(cell_record(binary(10, 5, 2, 0x00, 1.5, 0xC1)), want);
  EXPECT_EQ(cell_record(number_text(1, 1, 15, 0xFF, "-2.5E3")),
            record(0x000E, cat({{0xFF}, w(0), w(0), real(-2500)})));
  EXPECT_EQ(cell_record(number_text(1, 1, 15, 0xFF, "0.1")),
            record(0x000E, cat({{0xFF}, w(0), w(0), real(0.1)})));
  // A binary number that is not finite keeps its eight bytes.
  for (uint64_t bits : {0x7FF0000000000000ull, 0xFFF0000000000000ull, 0xFFF8000000000000ull,
                        0x7FF0000000099FFAull}) {
    double value;
    std::memcpy(&value, &bits, 8);
    EXPECT_EQ(cell_record(binary(1, 1, 15, 0xFF, value)),
              record(0x000E, cat({{0xFF}, w(0), w(0), real(value)})))
        << std::hex << bits;
  }
  // Format bytes.
  struct Case {
    uint8_t dec, fmt, want;
  };
  const Case cases[] = {{2, 0x40, 0xC2},  {15, 0xFF, 0xFF}, {2, 0xFF, 0xF2}, {3, 0x01, 0x93},
                        {0, 0x54, 0xA0},  {1, 0x80, 0xB1},  {2, 0x44, 0xC2}, {15, 0x05, 0xF2},
                        {15, 0x07, 0xF3}, {15, 0x0B, 0xF4}, {4, 0x00, 0x84}};
  for (const Case& c : cases) {
    EXPECT_EQ(cell_record(number_text(1, 1, c.dec, c.fmt, "1"))[4], c.want)
        << int(c.dec) << " " << int(c.fmt);
  }
}

TEST(WorksheetWriter, Formulas) {
  // A1+B1 in C1 (relative): A1 is two columns left of the formula.
  const Bytes code = {0x80, 1, 0, 1, 0, 0x81, 1, 0, 2, 0};
  const Bytes sheet_code = {0x01, 0xFE, 0x80, 0x00, 0x80, 0x01, 0xFF, 0x80, 0x00, 0x80, 0x09, 0x03};
  EXPECT_EQ(cell_record(formula(1, 3, 2, 0x00, 7.0, code)),
            record(0x0010, cat({{0x82}, w(2), w(0), real(7.0), w(12), sheet_code})));
  // INDEX to .WKS: the label.
  const Bytes index = {0xA0, 0x33, 1, 0, 1, 3, 5, 0, 2, 3, ',', 0x90, '1', ',', 0x90, '2', ')'};
  const Bytes cannot =
      record(0x000F,
             cat({{0xFF},
                  w(2),
                  w(0),
                  {'\''},
                  Bytes{'C', 'A', 'N', 'N', 'O', 'T', ' ', 'C', 'O', 'N', 'V', 'E', 'R', 'T', 0}}));
  EXPECT_EQ(cell_record(formula(1, 3, 2, 0, 1.0, index), WorksheetKind::kWks), cannot);
  EXPECT_EQ(cannot.size(), 4u + 21u);
  EXPECT_EQ(cell_record(formula(1, 3, 2, 0, 1.0, index), WorksheetKind::kWk1)[0], 0x10);
  // A host function without a counterpart.
  EXPECT_EQ(cell_record(formula(1, 3, 2, 0, 1.0, {0xA0, 0x40})), cannot);
  // A record too short to hold any code.
  EXPECT_EQ(cell_record(frame(1, 3, 0x81, {2, 0})), cannot);
}

}  // namespace
}  // namespace korshen
