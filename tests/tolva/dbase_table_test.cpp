// tolva's reader of the dBASE family: tables written by other programs
// (dBASE 7 and Visual FoxPro files from the public test sets, dBASE IV and
// Visual FoxPro tables written by the npm package dbffile), the cells
// KORDAVE makes for the types it knows, Visual FoxPro's null flags and
// variable-length fields, the three kinds of memo file, deleted records,
// and files cut or damaged at every length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dbase_fixtures.h"
#include "host/session.h"
#include "kordave/program.h"
#include "kordave/test_files.h"
#include "sheet/address.h"
#include "sheet/settings_block.h"
#include "tolva/dbase/table_reader.h"

namespace {

using dbase_fixtures::FieldDef;
using dbase_fixtures::le;
using dbase_fixtures::make_table;
using dbase_fixtures::pad;
using kordave_test::read_file;
using tolva::dbase::MemoFile;
using tolva::dbase::MemoKind;
using tolva::dbase::MemoRead;
using tolva::dbase::ReadOptions;
using tolva::dbase::TableHeader;
using tolva::dbase::TableRead;
using tolva::dbase::TableStatus;

const std::string kData = std::string(SUITE_SOURCE_DIR) + "/tests/";

// Cells as "B2 n2/64 1.10" (a number: decimals/format and text) or
// "A2 l0 'test1 '" (a label: alignment and text), and the column widths.
class TextSink : public tolva::dbase::CellSink {
 public:
  bool label(uint16_t row, uint8_t column, uint8_t alignment, const uint8_t* text,
             size_t length) override {
    cells.push_back(sheet::column_letters(column) + std::to_string(row) + " l" +
                    std::to_string(alignment) + " '" +
                    std::string(reinterpret_cast<const char*>(text), length) + "'");
    return cells.size() < limit;
  }
  bool number(uint16_t row, uint8_t column, uint8_t decimals, uint8_t format, const char* text,
              size_t length) override {
    cells.push_back(sheet::column_letters(column) + std::to_string(row) + " n" +
                    std::to_string(decimals) + "/" + std::to_string(format) + " " +
                    std::string(text, length));
    return cells.size() < limit;
  }
  void setting(uint16_t offset, uint8_t value) override {
    if (offset > sheet::kSetDefaultWidth && offset <= sheet::kSetDefaultWidth + 254) {
      widths.resize(std::max<size_t>(widths.size(), offset - sheet::kSetDefaultWidth), 0xFF);
      widths[offset - sheet::kSetDefaultWidth - 1] = value;
    }
    if (offset == sheet::kSetLoadDone) load_done = value;
  }
  std::vector<std::string> cells;
  std::vector<uint8_t> widths;
  int load_done = 0;
  size_t limit = size_t(-1);
};

struct Loaded {
  TableStatus header_status = TableStatus::kRead;
  TableStatus status = TableStatus::kRead;
  TableRead read;
  TextSink sink;
};

std::unique_ptr<Loaded> load(const std::string& table, const std::string* memo = nullptr,
                             MemoKind kind = MemoKind::kDbt3, ReadOptions options = {}) {
  auto out = std::make_unique<Loaded>();
  auto header = std::make_unique<TableHeader>();
  out->header_status = tolva::dbase::read_header(table, header.get());
  if (out->header_status != TableStatus::kRead) return out;
  std::unique_ptr<MemoFile> file;
  if (memo) file = std::make_unique<MemoFile>(kind, *memo);
  out->status =
      tolva::dbase::read_table(table, *header, file.get(), options, out->sink, &out->read);
  return out;
}

bool has(const std::vector<std::string>& cells, const std::string& cell) {
  return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

TEST(DbaseTable, ReadsTablesOtherProgramsWrote) {
  const struct {
    const char* file;
    std::vector<std::string> cells;
  } cases[] = {
      // dBASE 7: 48-byte descriptors, long names, big-endian integers and
      // doubles stored to sort as bytes, timestamps in milliseconds.
      {"kordave/data/d11.dbf",
       {"B1 l2 'numeric10_2'", "A2 l0 'test1     '", "B2 n2/64 1111111.11",
        "C2 l0 'Memo:         1'", "D2 l2 'T'", "E2 l0 '20111111'", "F2 n2/64 1111111.11",
        "G2 l0 '[OLE object]'", "H2 l0 '[binary memo]'", "I2 n0/64 1111111111",
        "J2 l0 '2011-11-11 11:11:11'", "L2 n0/64 1", "K4 n15/255 1.1", "K5 n15/255 22.22",
        "I5 n0/64 2222", "J5 l0 '2002-02-02 23:59:59'", "L5 n0/64 4"}},
      // Visual FoxPro: currency, date-time, double, integer; _NullFlags is
      // no column; an empty date-time no cell.
      {"kordave/data/vfp3.dbf",
       {"M1 l2 'BMEMO4'", "B2 n4/64 123.45", "C2 n3/64 12.345", "D2 n1/64 1234.1",
        "E2 l0 '19170219'", "F2 l0 '1917-02-19 00:00:00'", "G2 n2/64 1231.4", "H2 n0/64 123234",
        "I2 l2 'T'", "J2 l0 'Memo:        10'", "L2 l0 'SheetJS '", "E3 l0 '        '",
        "F4 l0 '1909-09-09 09:09:08.999'", "H4 n0/64 909090"}},
      {"tolva/data/dbase/iv.dbf",
       {"A1 l2 'NAME'", "A2 l0 'M\xFCller    '", "B2 n2/64 3.5", "C2 n3/64 -0.125", "D2 l2 'T'",
        "E2 l0 '20240201'", "B3 n2/64 -12.25", "C3 n3/64 1000"}},
      {"tolva/data/dbase/vfp.dbf",
       {"C2 n4/64 19.99", "F2 l0 '2020-03-04 05:06:07'", "G2 n3/64 0.1", "H2 n0/64 -7",
        "C3 n4/64 -0.0001", "E3 l0 '19000101'", "F3 l0 '1999-12-31 23:59:59'", "G3 n3/64 -1e+20",
        "H3 n0/64 2147483647"}},
      // A dBASE III table's F fields load as numbers, as N does.
      {"tolva/data/dbase/f3.dbf", {"A2 n2/64 1.25", "B2 n0/64 3", "A3 n2/64 -100.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto loaded = load(read_file(kData + c.file));
    ASSERT_EQ(loaded->status, TableStatus::kRead);
    for (const std::string& cell : c.cells) EXPECT_TRUE(has(loaded->sink.cells, cell)) << cell;
    EXPECT_EQ(loaded->sink.load_done, 1);
  }
  // No _NullFlags column, the memo column hidden, the binary types as wide
  // as their text.
  const auto vfp = load(read_file(kData + "kordave/data/vfp3.dbf"));
  EXPECT_EQ(vfp->sink.widths, (std::vector<uint8_t>{10, 20, 6, 8, 8, 19, 20, 11, 1, 0, 12, 8, 0}));
}

TEST(DbaseTable, TablesOfTheLaterLayoutsAreKnownByTheirHead) {
  const auto head_of = [](const std::string& file) {
    const std::string bytes = read_file(kData + file);
    return tolva::dbase::looks_like_table(reinterpret_cast<const uint8_t*>(bytes.data()),
                                          std::min<size_t>(bytes.size(), 64), bytes.size());
  };
  EXPECT_TRUE(head_of("kordave/data/d11.dbf"));
  EXPECT_TRUE(head_of("kordave/data/vfp3.dbf"));
  EXPECT_TRUE(head_of("tolva/data/dbase/iv.dbf"));
  EXPECT_FALSE(head_of("kordave/data/write.dbf"));  // KORDAVE's own
  const std::string cut = read_file(kData + "kordave/data/vfp3.dbf").substr(0, 100);
  EXPECT_FALSE(
      tolva::dbase::looks_like_table(reinterpret_cast<const uint8_t*>(cut.data()), 64, cut.size()));
  EXPECT_FALSE(
      tolva::dbase::looks_like_table(reinterpret_cast<const uint8_t*>("0 text here"), 11, 11));
}

TEST(DbaseTable, TableWithoutRecordsIsItsRowOfFieldNames) {
  const auto loaded = load(read_file(kData + "tolva/data/dbase/empty.dbf"));
  ASSERT_EQ(loaded->status, TableStatus::kRead);
  EXPECT_EQ(loaded->sink.cells, (std::vector<std::string>{"A1 l2 'FIRST'", "B1 l2 'SECOND'"}));
}

// The cells KORDAVE stores for a dBASE III table, in the form of TextSink.
std::vector<std::string> kordave_cells(const std::string& table) {
  char dir[] = "/tmp/dbase_table_XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string path = std::string(dir) + "/t.dbf";
  kordave_test::write_file(path, table);
  host::Session s({&kordave::program()});
  s.start_host();
  s.run(kordave::program(), "");
  std::vector<std::string> out;
  if (s.load_path(path)) {
    for (const host::Cell& c : s.cells()) {
      const std::string place = sheet::column_letters(c.column) + std::to_string(c.row);
      out.push_back(c.is_label() ? place + " l" + std::to_string(c.kind) + " '" + c.text() + "'"
                                 : place + " n" + std::to_string(c.decimals()) + "/" +
                                       std::to_string(c.format()) + " " + c.text());
    }
  }
  std::remove(path.c_str());
  rmdir(dir);
  return out;
}

TEST(DbaseTable, DbaseThreeTablesGiveTheCellsKordaveMakes) {
  const std::vector<FieldDef> fields = {{"NAME", 'C', 6},   {"N", 'N', 7, 2},  {"OK", 'L', 1},
                                        {"DAY", 'D', 8},    {"NOTE", 'M', 10}, {"ODD", 'X', 3},
                                        {"BIG", 'N', 4, 20}};
  // Flag, NAME, N, OK, DAY, NOTE, ODD, BIG.
  const auto record = [](const char* flag, const std::string& name, const char* n, const char* ok,
                         const char* day, const char* note, const char* odd, const char* big) {
    return std::string(flag) + pad(name, 6) + pad(n, 7, true) + ok + pad(day, 8) +
           pad(note, 10, true) + pad(odd, 3) + pad(big, 4, true);
  };
  const std::vector<std::string> records = {
      record(" ", "AB", "-12.50", "T", "19890315", "1", "abc", "12"),
      record(" ", std::string("A\0C", 3), "1.", "Y", "", "", "", "****"),
      record("*", "gone", "1.00", "F", "20000101", "2", "xyz", "1"),
      record(" ", "", ".", "?", "", "", "abc", "1.2."),
      record(" ", "\xE9t\xE9", "", " ", "2000", "x", "", "-0"),
  };
  const std::string table = make_table(0x83, fields, records);
  const std::vector<std::string> expected = kordave_cells(table);
  ASSERT_FALSE(expected.empty());
  const auto loaded = load(table);
  EXPECT_EQ(loaded->sink.cells, expected);
  EXPECT_EQ(loaded->sink.widths, (std::vector<uint8_t>{6, 7, 1, 8, 0, 3, 4}));
  EXPECT_EQ(kordave_cells(read_file(kData + "kordave/data/write.dbf")),
            load(read_file(kData + "kordave/data/write.dbf"))->sink.cells);
}

TEST(DbaseTable, VisualFoxProNullFlagsAndVariableLengths) {
  // NAME is nullable (bit 0), TEXT variable (bit 1: its length is its last
  // byte), BIN variable binary (bit 2).
  const std::vector<FieldDef> fields = {{"NAME", 'C', 4, 0, 0x02},
                                        {"TEXT", 'V', 6},
                                        {"BIN", 'Q', 4},
                                        {"_NullFlags", '0', 1, 0, 0x05}};
  const std::vector<std::string> records = {
      std::string(" xxxxabc\0\0\x03", 11) + std::string("\x01\x02\0\x02", 4) + "\x07",
      std::string(" namebcdefg", 11) + std::string("\x01\x02\x03\x04", 4) + std::string(1, '\0'),
  };
  const auto loaded = load(make_table(0x32, fields, records));
  ASSERT_EQ(loaded->status, TableStatus::kRead);
  EXPECT_EQ(loaded->sink.cells,
            (std::vector<std::string>{"A1 l2 'NAME'", "B1 l2 'TEXT'", "C1 l2 'BIN'", "B2 l0 'abc'",
                                      "C2 l0 '[binary, 2 bytes]'", "A3 l0 'name'", "B3 l0 'bcdefg'",
                                      "C3 l0 '[binary, 4 bytes]'"}));
}

TEST(DbaseTable, MemoTextsOfEveryKindOfMemoFile) {
  const std::string long_text = std::string(700, 'x') + "end";
  const std::vector<std::string> texts = {"first memo", long_text, "caf\xE9"};
  struct Case {
    const char* what;
    uint8_t version;
    uint8_t field_length;
    MemoKind kind;
  };
  for (const Case c :
       {Case{"dBASE III", 0x83, 10, MemoKind::kDbt3}, Case{"dBASE IV", 0x8B, 10, MemoKind::kDbt4},
        Case{"dBASE 7", 0x8C, 10, MemoKind::kDbt4}, Case{"FoxPro", 0xF5, 10, MemoKind::kFpt},
        Case{"Visual FoxPro", 0x30, 4, MemoKind::kFpt}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> blocks;
    const std::string memo = c.kind == MemoKind::kDbt3 ? dbase_fixtures::make_dbt3(texts, &blocks)
                             : c.kind == MemoKind::kDbt4
                                 ? dbase_fixtures::make_dbt4(texts, 64, &blocks)
                                 : dbase_fixtures::make_fpt(texts, 64, &blocks);
    std::vector<std::string> records;
    const auto pointer = [&](uint32_t block) {
      return c.field_length == 4 ? le(block, 4) : pad(std::to_string(block), 10, true);
    };
    for (uint32_t b : blocks) records.push_back(" " + pointer(b));
    records.push_back(" " + pointer(0));
    records.push_back(" " + pointer(900));  // past the end
    const auto loaded =
        load(make_table(c.version, {{"NOTE", 'M', c.field_length}}, records), &memo, c.kind);
    ASSERT_EQ(loaded->status, TableStatus::kRead);
    const auto& memos = loaded->read.memos;
    ASSERT_EQ(memos.size(), 3u);
    EXPECT_EQ(memos.at(2 << 8 | 1), "first memo");
    EXPECT_EQ(memos.at(3 << 8 | 1), long_text);
    EXPECT_EQ(memos.at(4 << 8 | 1), "caf\xE9");
    EXPECT_TRUE(
        has(loaded->sink.cells, "A2 l0 'Memo:" + pad(std::to_string(blocks[0]), 10, true) + "'"));
    ASSERT_EQ(loaded->read.memo_trouble.size(), 1u);
    EXPECT_EQ(loaded->read.memo_trouble[0].row, 6);
    EXPECT_EQ(loaded->read.memo_trouble[0].what, MemoRead::kPastEnd);
    // Salvaged, the memo past the end is an empty text.
    ReadOptions salvage;
    salvage.salvage = true;
    const auto salvaged = load(make_table(c.version, {{"NOTE", 'M', c.field_length}}, records),
                               &memo, c.kind, salvage);
    EXPECT_EQ(salvaged->read.memos.at(6 << 8 | 1), "");
  }
}

TEST(DbaseTable, DeletedRecordsKeepAnEmptyRowOrAreLeftOut) {
  const std::string table = make_table(0x30, {{"A", 'C', 2}}, {" a1", "*d2", " a3", "*d4", " a5"});
  const auto kept = load(table);
  EXPECT_EQ(kept->sink.cells,
            (std::vector<std::string>{"A1 l2 'A'", "A2 l0 'a1'", "A4 l0 'a3'", "A6 l0 'a5'"}));
  EXPECT_EQ(kept->read.deleted_rows, (std::vector<uint32_t>{3, 5}));
  ReadOptions skip;
  skip.skip_deleted = true;
  const auto skipped = load(table, nullptr, MemoKind::kDbt3, skip);
  EXPECT_EQ(skipped->sink.cells,
            (std::vector<std::string>{"A1 l2 'A'", "A2 l0 'a1'", "A3 l0 'a3'", "A4 l0 'a5'"}));
  EXPECT_EQ(skipped->read.deleted_rows, (std::vector<uint32_t>{2, 4}));
}

TEST(DbaseTable, CutTableLoadsItsWholeRecordsOnlyWithSalvage) {
  std::string table = make_table(0x03, {{"A", 'C', 4}}, {" r1  ", " r2  ", " r3  "}, 0, 5);
  table.resize(table.size() - 3);  // the third record cut, its end mark gone
  const auto refused = load(table);
  EXPECT_EQ(refused->status, TableStatus::kRecordsCut);
  EXPECT_TRUE(refused->sink.cells.empty());
  ReadOptions salvage;
  salvage.salvage = true;
  const auto salvaged = load(table, nullptr, MemoKind::kDbt3, salvage);
  EXPECT_EQ(salvaged->status, TableStatus::kRead);
  EXPECT_EQ(salvaged->sink.cells,
            (std::vector<std::string>{"A1 l2 'A'", "A2 l0 'r1  '", "A3 l0 'r2  '"}));
  EXPECT_EQ(salvaged->read.records_missing, 3u);
  EXPECT_EQ(salvaged->read.stopped_at, 32u + 32 + 1 + 2 * 5);
}

TEST(DbaseTable, DamagedHeadersAreRefused) {
  const std::string good =
      make_table(0x30, {{"A", 'C', 4}, {"B", 'I', 4}}, {std::string(" abcd\x01\0\0\0", 9)});
  std::string short_record = good;
  short_record[10] = 1, short_record[11] = 0;  // record length 1
  std::string short_header = good;
  short_header[8] = 40, short_header[9] = 0;  // header shorter than its descriptors
  EXPECT_EQ(load(good)->status, TableStatus::kRead);
  EXPECT_EQ(load(short_record)->header_status, TableStatus::kBadHeader);
  EXPECT_EQ(load(short_header)->header_status, TableStatus::kBadHeader);
  EXPECT_EQ(load(good.substr(0, 70))->header_status, TableStatus::kHeaderCut);
  EXPECT_EQ(load("\x55hello")->header_status, TableStatus::kNotATable);
  EXPECT_EQ(load(make_table(0x03, {{"A", 'C', 1}}, {}, 0, 70000))->status,
            TableStatus::kTooManyRecords);
}

TEST(DbaseTable, FieldsPastTheLastColumnAreDropped) {
  std::vector<FieldDef> fields;
  std::string record = " ";
  for (int k = 0; k < 300; ++k) {
    fields.push_back({"F" + std::to_string(k), 'C', 1});
    record += "x";
  }
  const auto loaded = load(make_table(0x8C, fields, {record}));
  ASSERT_EQ(loaded->status, TableStatus::kRead);
  EXPECT_EQ(loaded->read.fields_dropped, 46u);
  EXPECT_EQ(loaded->sink.cells.size(), 2u * 254);
  EXPECT_EQ(loaded->sink.cells[253], "IT1 l2 'F253'");
}

// Every prefix of a table with memos, of each layout, and every prefix of
// its memo file: a status or cells, never a read outside the bytes.
TEST(DbaseTable, EveryCutOfTableAndMemoStaysInsideTheBytes) {
  std::vector<uint32_t> blocks;
  const std::string fpt = dbase_fixtures::make_fpt({"one", "two two"}, 64, &blocks);
  const std::vector<FieldDef> fields = {
      {"NAME", 'C', 3, 0, 0x02},   {"NOTE", 'M', 4}, {"V", 'V', 3}, {"T", 'T', 8}, {"Y", 'Y', 8},
      {"_NullFlags", '0', 1, 0, 5}};
  const std::string table = make_table(
      0x32, fields,
      {" abc" + le(blocks[0], 4) + "xy\x02" + le(2451545, 4) + le(1000, 4) + le(12345, 8) + "\x02",
       " def" + le(blocks[1], 4) + "xyz" + le(0, 8) + le(uint64_t(-5), 8) + "\x01"});
  const std::string d7 =
      make_table(0x8C, {{"LONG NAME OF A FIELD", 'I', 4}, {"O", 'O', 8}, {"@", '@', 8}},
                 {" " + std::string(20, '\x80')});
  ReadOptions salvage;
  salvage.salvage = true;
  for (const std::string* t : {&table, &d7}) {
    for (size_t n = 0; n <= t->size(); ++n) {
      const std::string cut = t->substr(0, n);
      load(cut, &fpt, MemoKind::kFpt);
      load(cut, &fpt, MemoKind::kFpt, salvage);
    }
  }
  for (size_t n = 0; n <= fpt.size(); ++n) {
    const std::string memo = fpt.substr(0, n);
    for (MemoKind kind : {MemoKind::kDbt3, MemoKind::kDbt4, MemoKind::kFpt}) {
      const auto loaded = load(table, &memo, kind);
      EXPECT_EQ(loaded->status, TableStatus::kRead);
    }
  }
  const auto whole = load(table, &fpt, MemoKind::kFpt);
  EXPECT_EQ(whole->sink.cells,
            (std::vector<std::string>{
                "A1 l2 'NAME'", "B1 l2 'NOTE'", "C1 l2 'V'", "D1 l2 'T'", "E1 l2 'Y'",
                "A2 l0 'abc'", "B2 l0 'Memo:         " + std::to_string(blocks[0]) + "'",
                "C2 l0 'xy'", "D2 l0 '2000-01-01 00:00:01'", "E2 n0/64 1.2345",
                "B3 l0 'Memo:         " + std::to_string(blocks[1]) + "'", "C3 l0 'xyz'",
                "E3 n0/64 -0.0005"}));
  EXPECT_EQ(whole->read.memos.at(2 << 8 | 2), "one");
}

TEST(DbaseTable, BinaryFormsAsText) {
  EXPECT_EQ(tolva::dbase::date_time_text(2451545, 0), "2000-01-01 00:00:00");
  EXPECT_EQ(tolva::dbase::date_time_text(2299161, 45296789), "1582-10-15 12:34:56.789");
  EXPECT_EQ(tolva::dbase::date_time_text(2460370, 86399000), "2024-02-29 23:59:59");
  EXPECT_EQ(tolva::dbase::currency_text(-1), "-0.0001");
  EXPECT_EQ(tolva::dbase::currency_text(INT64_MIN), "-922337203685477.5808");
  EXPECT_EQ(tolva::dbase::currency_text(1234500), "123.45");
  EXPECT_EQ(tolva::dbase::double_text(0.1), "0.1");
  EXPECT_EQ(tolva::dbase::double_text(1.0 / 0.0), "");
}

}  // namespace
