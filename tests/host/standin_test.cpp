// The spreadsheet stand-in's services as an add-in calls them during a
// request: the checks of StoreCell, the cell walk, MakeRoom in the stack
// segment, SortRange, the value formats, and BeginLoad's reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "addin/buffered_io.h"
#include "addin/cell_record.h"
#include "addin/host_services.h"
#include "addin/sheet_settings.h"
#include "addin/support.h"
#include "host/session.h"
#include "pc/dos.h"
#include "sheet/formula_parse.h"
#include "sheet/formula_text.h"
#include "tolva/session_io.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The body of the test add-in's load routine, set by each test.
std::function<bool(addin::Context&)> g_body;
bool run_body(addin::Context& ctx) {
  return g_body(ctx);
}

const char* const kNames[] = {".SVC"};
const addin::Program kProbe = {
    .name = "KORPROBE",
    .signature = "TSR KORPROBE - RNWB, Inc",
    .maker_lines = nullptr,
    .maker_line_count = 0,
    .names = kNames,
    .name_count = 1,
    .name_size = 4,
    .service_slots = 19,
    .key_file = false,
    .options = nullptr,
    .option_count = 0,
    .default_option = 0,
    .own_size = 0x600,
    .load = run_body,
    .save = run_body,
};

class StandinTest : public ::testing::Test {
 protected:
  StandinTest() : s_({&kProbe}) {
    s_.start_host();
    s_.run(kProbe, "");
    s_.take_output();
    testing_support::write_file(dir_.file("X.SVC"), "");
  }
  ~StandinTest() override {
    g_body = nullptr;
    pc::dos::reset();
  }
  // Runs `body` inside a save request (the sheet is kept).
  bool during_request(std::function<bool(addin::Context&)> body) {
    g_body = std::move(body);
    return s_.save(dir_.file("X.SVC"));
  }
  testing_support::TempDir dir_;
  host::Session s_;
};

Bytes record(uint16_t length, uint16_t row, uint8_t column, uint8_t kind, Bytes body,
             int trailing = -1) {
  Bytes r;
  r.reserve(body.size() + 8);
  for (uint8_t b : {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                    static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), column, kind}) {
    r.push_back(b);
  }
  for (uint8_t b : body) r.push_back(b);
  uint16_t t = trailing < 0 ? length : static_cast<uint16_t>(trailing);
  r.push_back(static_cast<uint8_t>(t));
  r.push_back(static_cast<uint8_t>(t >> 8));
  return r;
}

TEST_F(StandinTest, StoreCellChecksEveryRecord) {
  const Bytes eight(8, 0);
  Bytes formula = {2, 0};
  formula.insert(formula.end(), eight.begin(), eight.end());
  formula.insert(formula.end(), {0x84, 0x00, 0x00, 0x01, 0x00, 0x00});
  Bytes binary = {2, 0};
  binary.insert(binary.end(), eight.begin(), eight.end());
  const struct {
    const char* what;
    Bytes rec;
    bool stored;
  } cases[] = {
      {"label", record(10, 1, 1, 0, {'a', 0}), true},
      {"empty label", record(9, 1, 2, 7, {0}), true},
      {"number text", record(12, 1, 3, 0x80, {15, 0xFF, '1', 0}), true},
      {"formula with zero bytes in its code", record(24, 1, 4, 0x81, formula), true},
      {"binary number", record(18, 1, 5, 0xC0, binary), true},
      {"row 65535, column 254", record(10, 65535, 254, 1, {'z', 0}), true},
      {"trailing word differs", record(10, 2, 1, 0, {'a', 0}, 11), false},
      {"length past the body", record(11, 2, 1, 0, {'a', 0, 0}, 10), false},
      {"label without its NUL", record(10, 2, 1, 0, {'a', 'b'}), false},
      {"NUL inside the label", record(11, 2, 1, 0, {'a', 0, 0}), false},
      {"unknown kind", record(10, 2, 1, 5, {'a', 0}), false},
      {"value kind 0x82", record(12, 2, 1, 0x82, {15, 0xFF, '1', 0}), false},
      {"row 0", record(10, 0, 1, 0, {'a', 0}), false},
      {"column 0", record(10, 2, 0, 0, {'a', 0}), false},
      {"column 255", record(10, 2, 255, 0, {'a', 0}), false},
      {"binary of the wrong length", record(19, 2, 1, 0xC0, Bytes(11, 0)), false},
      {"number too short", record(10, 2, 1, 0x80, {15, 0}), false},
      {"formula too short", record(12, 2, 1, 0x81, {15, 0xFF, '1', 0}), false},
      {"length below a head", record(4, 2, 1, 0, {}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    size_t before = s_.cell_count();
    EXPECT_EQ(s_.put_record(c.rec), c.stored);
    EXPECT_EQ(s_.cell_count(), before + (c.stored ? 1 : 0));
  }
  // A stored cell replaces the one at its place.
  EXPECT_TRUE(s_.put_record(record(10, 1, 1, 2, {'b', 0})));
  EXPECT_EQ(s_.cells().front().text(), "b");
  EXPECT_EQ(s_.cells().front().kind, 2);
}

TEST_F(StandinTest, WalkGoesByRowThenColumnAndEndsWithALengthZeroRecord) {
  EXPECT_TRUE(during_request([](addin::Context& ctx) {
    addin::FirstCell(ctx);
    pc::FarPtr r;
    bool more = addin::NextCell(ctx, &r);
    return !more && addin::cell_at(r).length() == 0;
  }));
  s_.put_label(3, 1, 7, "c");
  s_.put_label(1, 200, 7, "b");
  s_.put_label(1, 2, 7, "a");
  s_.put_label(2, 254, 7, "d");
  std::string seen;
  EXPECT_TRUE(during_request([&](addin::Context& ctx) {
    for (int pass = 0; pass < 2; ++pass) {
      addin::FirstCell(ctx);
      pc::FarPtr r;
      while (addin::NextCell(ctx, &r)) {
        seen += addin::cell_at(r).text();
      }
      if (addin::cell_at(r).length() != 0) return false;
    }
    return true;
  }));
  EXPECT_EQ(seen, "abdcabdc");
}

// Cells stored during a walk: the walk goes on from the cell that was next
// when it stepped (now replaced), skips cells stored before that place and
// reaches the ones stored after it.
TEST_F(StandinTest, WalkGoesOnFromItsPlaceWhenCellsAreStoredDuringIt) {
  s_.put_label(3, 1, 7, "c");
  s_.put_label(1, 200, 7, "b");
  s_.put_label(1, 2, 7, "a");
  s_.put_label(2, 254, 7, "d");
  std::string seen;
  EXPECT_TRUE(during_request([&](addin::Context& ctx) {
    addin::FirstCell(ctx);
    pc::FarPtr r;
    if (!addin::NextCell(ctx, &r)) return false;
    seen += addin::cell_at(r).text();
    const uint8_t x[] = {10, 0, 1, 0, 100, 7, 'x', 0, 10, 0};
    const uint8_t y[] = {10, 0, 1, 0, 1, 7, 'y', 0, 10, 0};
    const uint8_t b[] = {11, 0, 1, 0, 200, 7, 'B', 'B', 0, 11, 0};
    const uint8_t z[] = {10, 0, 5, 0, 1, 7, 'z', 0, 10, 0};
    for (const uint8_t* rec : {x, y, b, z}) {
      pc::FarPtr at = ctx.own(0x100);
      pc::mem::copy_in(at, rec, rec[0]);
      if (!addin::StoreCell(ctx, at)) return false;
    }
    while (addin::NextCell(ctx, &r)) {
      seen += addin::cell_at(r).text();
    }
    return true;
  }));
  EXPECT_EQ(seen, "aBBdcz");
  EXPECT_EQ(s_.cell_count(), 7u);
}

// The dump into a sink comes line by line, a cell a line and the settings
// last, the same text as the whole dump; a sink that refuses a line stops it.
TEST_F(StandinTest, DumpIntoASinkGoesLineByLineAndStopsWhenRefused) {
  s_.put_label(2, 1, 7, "b");
  s_.put_label(1, 3, 7, "a");
  s_.put_label(9, 254, 7, "c");
  struct Lines : tolva::TextSink {
    std::vector<std::string> lines;
    size_t refuse_at = SIZE_MAX;
    bool write(const char* data, size_t size) override {
      if (lines.size() == refuse_at) return false;
      lines.emplace_back(data, size);
      return true;
    }
  };
  Lines all;
  EXPECT_TRUE(tolva::dump_to(s_, all));
  ASSERT_EQ(all.lines.size(), 4u);
  std::string joined;
  for (const std::string& l : all.lines) {
    EXPECT_EQ(l.find('\n'), l.size() - 1) << l;
    joined += l;
  }
  EXPECT_EQ(joined, tolva::dump(s_));
  EXPECT_NE(all.lines[3].find("\"settings\""), std::string::npos);
  Lines refusing;
  refusing.refuse_at = 1;
  EXPECT_FALSE(tolva::dump_to(s_, refusing));
  EXPECT_EQ(refusing.lines.size(), 1u);
}

TEST_F(StandinTest, LimitRefusesNewCellsOnly) {
  s_.set_limit(2);
  EXPECT_TRUE(s_.put_label(1, 1, 7, "a"));
  EXPECT_TRUE(s_.put_label(1, 2, 7, "b"));
  EXPECT_FALSE(s_.put_label(1, 3, 7, "c"));
  EXPECT_TRUE(s_.put_label(1, 1, 7, "again"));
  EXPECT_EQ(s_.cell_count(), 2u);
}

TEST_F(StandinTest, MakeRoomOpensBytesAndMovesTheListsBehind) {
  EXPECT_TRUE(during_request([](addin::Context& ctx) {
    pc::FarPtr set = ctx.settings;
    uint16_t names = addin::settings_word(set, 0x12);
    uint16_t header = addin::settings_word(set, 0x14);
    uint16_t footer = addin::settings_word(set, 0x16);
    // The empty lists: a size word 0 and the ending empty name, then two
    // empty texts.
    if (pc::mem::get16(pc::far_ptr(set.segment, names)) != 0) return false;
    if (header != names + 3 || footer != header + 1) return false;
    // Text in front of the header: the header stays, the footer moves.
    if (!addin::MakeRoom(ctx, header, 5)) return false;
    pc::mem::copy_in(pc::far_ptr(set.segment, header), "Title", 5);
    if (addin::settings_word(set, 0x14) != header || addin::settings_word(set, 0x16) != footer + 5)
      return false;
    // Room for a range-name entry moves both texts.
    if (!addin::MakeRoom(ctx, static_cast<uint16_t>(names + 2), 8)) return false;
    if (addin::settings_word(set, 0x12) != names || addin::settings_word(set, 0x14) != header + 8 ||
        addin::settings_word(set, 0x16) != footer + 13)
      return false;
    std::string h(reinterpret_cast<const char*>(
        pc::mem::ptr(pc::far_ptr(set.segment, addin::settings_word(set, 0x14)))));
    if (h != "Title") return false;
    // Places outside the lists, a count of 0 and a segment overflow fail.
    if (addin::MakeRoom(ctx, 0x0010, 4) || addin::MakeRoom(ctx, header, 0)) return false;
    if (addin::MakeRoom(ctx, header, 0xF000)) return false;
    return true;
  }));
  EXPECT_NE(tolva::dump(s_).find("\"header\":\"Title\""), std::string::npos);
}

TEST_F(StandinTest, DumpShowsRangeNamesAndTheWorksheetFields) {
  EXPECT_TRUE(during_request([](addin::Context& ctx) {
    uint16_t table = addin::settings_word(ctx.settings, 0x12);
    // One entry (A1..B2, name offset 0) and its name, as the worksheet
    // add-in inserts them.
    if (!addin::MakeRoom(ctx, static_cast<uint16_t>(table + 2), 8)) return false;
    const uint8_t entry[8] = {1, 0, 1, 2, 0, 2, 0, 0};
    pc::mem::copy_in(pc::far_ptr(ctx.settings.segment, static_cast<uint16_t>(table + 2)), entry, 8);
    if (!addin::MakeRoom(ctx, static_cast<uint16_t>(table + 10), 6)) return false;
    pc::mem::copy_in(pc::far_ptr(ctx.settings.segment, static_cast<uint16_t>(table + 10)), "alpha",
                     6);
    pc::mem::set16(pc::far_ptr(ctx.settings.segment, table), 8);
    addin::set_settings_byte(ctx.settings, 0x2C, 1);
    addin::set_settings_word(ctx.settings, 0x20E, 300);
    return true;
  }));
  std::string dump = tolva::dump(s_);
  EXPECT_NE(dump.find("\"range_names\":[{\"name\":\"alpha\",\"first_row\":1,\"first_column\":1,"
                      "\"last_row\":2,\"last_column\":2}]"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\"protection\":1"), std::string::npos);
  EXPECT_NE(dump.find("\"iterations\":300"), std::string::npos);
  EXPECT_NE(dump.find("\"right_margin\":76,\"page_length\":66"), std::string::npos);
}

TEST_F(StandinTest, SortRangeSortsRowsByTheKeyColumn) {
  // Rows 2..7, columns 1..2 sorted by column 2; column 3 stays where it is.
  const struct {
    const char* key;  // "n:" a number, "l:" a label, "" no key cell
    const char* tag;
  } rows[] = {{"l:beta", "r2"},  {"n:10", "r3"}, {"", "r4"},
              {"l:Alpha", "r5"}, {"n:-1", "r6"}, {"l:ALPHA", "r7"}};
  s_.put_label(1, 2, 7, "header");
  for (int i = 0; i < 6; ++i) {
    uint16_t row = static_cast<uint16_t>(2 + i);
    s_.put_label(row, 1, 7, rows[i].tag);
    std::string key = rows[i].key;
    if (key.rfind("n:", 0) == 0) s_.put_number(row, 2, key.substr(2));
    if (key.rfind("l:", 0) == 0) s_.put_label(row, 2, 7, key.substr(2));
    s_.put_label(row, 3, 7, std::string("stay") + rows[i].tag);
  }
  s_.put_binary(8, 2, -5);  // outside the range
  EXPECT_TRUE(during_request([](addin::Context& ctx) {
    addin::put_range_block(ctx.own(), 2, 1, 7, 2, 2, 2);
    addin::SortRange(ctx, ctx.own());
    return true;
  }));
  std::string order;
  for (const host::Cell& c : s_.cells()) {
    if (c.column != 1 && c.column != 3) continue;
    order += c.text() + " ";
  }
  EXPECT_EQ(order, "r6 stayr2 r3 stayr3 r5 stayr4 r7 stayr5 r2 stayr6 r4 stayr7 ");
  EXPECT_EQ(s_.cells().back().row, 8);
}

// The formula in each cell of `row` as readable text (number texts as they
// are), "|" between cells.
std::string row_text(const host::Session& s, uint16_t row) {
  std::string out;
  for (const host::Cell& c : s.cells()) {
    if (c.row != row) continue;
    if (!out.empty()) out += "|";
    if (!c.is_formula()) {
      out += c.text();
      continue;
    }
    Bytes code = c.code();
    code.push_back(0);
    out += sheet::formula_text(code.data(), code.size());
  }
  return out;
}

// The same formulas in every row, each written for its own row, keys out of
// order: after the sort every row reads as written for its new row.
TEST_F(StandinTest, SortRangeMovesTheRelativeRowsOfFormulas) {
  const char* const keys[] = {"30", "10", "40", "20"};  // rows 4 to 7
  auto formulas = [](int r) {
    const std::string n = std::to_string(r);
    return std::vector<std::string>{
        "A" + n + "*B" + n,                      // relative
        "$A" + n + "+A$4+$B$4",                  // mixed and absolute
        "SUM(A$4..B" + n + ")",                  // a range from an absolute row
        "VLOOKUP(A" + n + ",A$4..B$7,2)",        // a bare range, absolute rows
        "A" + n + "-A" + std::to_string(r - 1),  // the row above its own
    };
  };
  auto put = [this](int row, int column, const std::string& formula) {
    Bytes code;
    std::string error;
    ASSERT_TRUE(sheet::parse_formula(formula, &code, &error)) << error;
    ASSERT_TRUE(
        s_.put_formula(static_cast<uint16_t>(row), static_cast<uint8_t>(column), 0.0, code));
  };
  for (int r = 4; r <= 7; ++r) {
    ASSERT_TRUE(s_.put_number(static_cast<uint16_t>(r), 1, keys[r - 4]));
    ASSERT_TRUE(s_.put_number(static_cast<uint16_t>(r), 2, std::to_string(r)));
    const std::vector<std::string> f = formulas(r);
    for (size_t i = 0; i < f.size(); ++i) put(r, 3 + static_cast<int>(i), f[i]);
    put(r, 9, "A" + std::to_string(r));  // right of the range: stays
  }
  // A code that cannot be walked moves with its row, its bytes unchanged.
  const Bytes odd = {0x80, 5, 0, 1, 0, 0x05};
  ASSERT_TRUE(s_.put_formula(6, 8, 0.0, odd));
  put(8, 3, "A7");  // below the range: stays
  EXPECT_TRUE(during_request([](addin::Context& ctx) {
    addin::put_range_block(ctx.own(), 4, 1, 7, 8, 4, 1);
    addin::SortRange(ctx, ctx.own());
    return true;
  }));

  // Keys 10, 20, 30, 40 came from rows 5, 7, 4, 6.
  const int from[] = {5, 7, 4, 6};
  for (int r = 4; r <= 7; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    std::string expected = keys[from[r - 4] - 4] + std::string("|") + std::to_string(from[r - 4]);
    for (const std::string& x : formulas(r)) expected += "|" + x;
    if (r == 7) expected += "|A5?";  // the odd code: A5 (row 5 still), then a stray byte
    expected += "|A" + std::to_string(r);
    EXPECT_EQ(row_text(s_, static_cast<uint16_t>(r)), expected);
  }
  for (const host::Cell& c : s_.cells()) {
    if (c.column == 8) {
      EXPECT_EQ(c.row, 7);
      EXPECT_EQ(c.code(), odd);
    }
  }
  EXPECT_EQ(row_text(s_, 8), "A7");
}

TEST_F(StandinTest, ValuesFormattedGenerallyAndFixed) {
  std::vector<std::string> texts;
  EXPECT_TRUE(during_request([&](addin::Context& ctx) {
    const struct {
      double value;
      uint16_t width;
      uint8_t decimals_plus_one;
    } cases[] = {{1.5, 5, 3},     {-2.0, 3, 0},     {123456.0, 3, 0},  {0.126, 1, 3},
                 {2.0 / 3, 8, 0}, {HUGE_VAL, 4, 0}, {-HUGE_VAL, 2, 2}, {std::nan(""), 3, 0}};
    for (const auto& c : cases) {
      pc::mem::copy_in(ctx.own(0x100), &c.value, 8);
      addin::LoadValue(ctx, ctx.own(0x100));
      addin::FormatValue(ctx, ctx.own(), 0);
      texts.push_back(reinterpret_cast<const char*>(pc::mem::ptr(ctx.own())));
      addin::FormatFixed(ctx, ctx.own(), 0, c.width, c.decimals_plus_one);
      texts.push_back(reinterpret_cast<const char*>(pc::mem::ptr(ctx.own())));
    }
    return true;
  }));
  EXPECT_EQ(texts, (std::vector<std::string>{"1.5", "1.50", "-2", "-2", "123456", "***", "0.126",
                                             "0.13", "0.66666666666667", "1",
                                             // Not finite: the error value, and
                                             // no fixed form.
                                             "ERR", "****", "ERR", "****", "ERR", "***"}));
}

TEST_F(StandinTest, BeginLoadEmptiesTheSheetAndResetsTheSettings) {
  s_.put_label(1, 1, 7, "old");
  addin::set_settings_byte(s_.settings(), sheet::kSetDefaultWidth, 20);
  addin::set_settings_byte(s_.settings(), sheet::kSetLoadDone, 1);
  g_body = [](addin::Context& ctx) {
    return addin::settings_byte(ctx.settings, sheet::kSetDefaultWidth) == 9 &&
           addin::settings_byte(ctx.settings, sheet::kSetDefaultDecimals) == 2 &&
           addin::settings_byte(ctx.settings, sheet::kSetDefaultFormat) == 0xFF &&
           addin::settings_byte(ctx.settings, sheet::column_width_offset(1)) == 0xFF &&
           addin::settings_byte(ctx.settings, sheet::column_width_offset(254)) == 0xFF &&
           addin::settings_byte(ctx.settings, sheet::kSetLoadDone) == 0;
  };
  EXPECT_TRUE(s_.load(dir_.file("X.SVC")));
  EXPECT_EQ(s_.cell_count(), 0u);
}

TEST_F(StandinTest, SaveLeftOpenOrFailedLeavesNoTemporaryFile) {
  testing_support::write_file(dir_.file("KEEP.SVC"), "old");
  g_body = [](addin::Context& ctx) {
    addin::Writer out;
    out.start(ctx, ctx.handle);
    out.write_byte('n');
    out.flush();
    return false;
  };
  EXPECT_FALSE(s_.save(dir_.file("KEEP.SVC")));
  EXPECT_EQ(testing_support::read_file(dir_.file("KEEP.SVC")), "old");
  g_body = [](addin::Context& ctx) {
    addin::Writer out;
    out.start(ctx, ctx.handle);
    out.write_byte('n');
    out.flush();
    return true;
  };
  // A temporary file that cannot be closed may be incomplete: it does not
  // replace the old file and the save fails.
  pc::dos::inject_error(pc::dos::Op::kClose, pc::dos::kAccessDenied, 0);
  EXPECT_FALSE(s_.save(dir_.file("KEEP.SVC")));
  pc::dos::clear_faults();
  EXPECT_EQ(testing_support::read_file(dir_.file("KEEP.SVC")), "old");
  EXPECT_TRUE(s_.save(dir_.file("KEEP.SVC")));
  EXPECT_EQ(testing_support::read_file(dir_.file("KEEP.SVC")), "n");
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    std::string n = e.path().filename().string();
    EXPECT_TRUE(n == "KEEP.SVC" || n == "X.SVC") << n;
  }
}

}  // namespace
