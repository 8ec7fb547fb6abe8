// Saving worksheets end to end: the spreadsheet stand-in's cells and
// settings through KORSHEN's save routine into a file, and back through its
// load routine; a full disk through fault injection; and the files read by
// a program no one here wrote (libwps's wks2csv and wks2raw), when it is
// installed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "addin/sheet_settings.h"
#include "host/session.h"
#include "korshen/program.h"
#include "pc/dos.h"
#include "pc/memory.h"
#include "sheet/formula_parse.h"
#include "sheet/settings_block.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace f = sheet;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes word(uint16_t w) {
  return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
}
Bytes record(uint16_t type, const Bytes& body) {
  return word(type) + word(static_cast<uint16_t>(body.size())) + body;
}
Bytes padded(const std::string& s, size_t size) {
  Bytes b(size, 0);
  std::memcpy(b.data(), s.data(), s.size() < size ? s.size() : size);
  return b;
}

// The file a DOS name stands for: DOS names match without regard to case
// (a file the spreadsheet creates gets a lower-case name).
std::string on_disk(const std::string& path) {
  const std::filesystem::path p(path);
  std::string want = p.filename().string();
  for (char& c : want) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& e : std::filesystem::directory_iterator(p.parent_path())) {
    std::string name = e.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == want) return e.path().string();
  }
  return path;
}

Bytes read_file(const std::string& name) {
  std::ifstream in(on_disk(name), std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::string hex(const Bytes& b) {
  std::string s;
  char x[4];
  for (uint8_t c : b) {
    std::snprintf(x, sizeof x, "%02x", c);
    s += x;
  }
  return s;
}

// Where two files first differ, for a short failure message.
std::string first_difference(const Bytes& a, const Bytes& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "same";
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         ", first difference at byte " + std::to_string(i);
}

// A cell as one line, with its whole record.
std::string describe(const host::Cell& c) {
  char head[32];
  std::snprintf(head, sizeof head, "R%uC%u K%u ", c.row, c.column, c.kind);
  return head + hex(c.record);
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/korshen_save_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Bytes formula_code(const std::string& text) {
  uint8_t out[sheet::kParsedFormulaSize];
  uint16_t length = 0;
  std::string error;
  EXPECT_TRUE(sheet::parse_formula(text, out, &length, &error)) << text << ": " << error;
  return Bytes(out, out + length);
}

class WorksheetSave : public ::testing::Test {
 protected:
  WorksheetSave() : session_({&korshen::program()}) {
    EXPECT_TRUE(session_.command("TOLVACALC"));
    EXPECT_TRUE(session_.command("KORSHEN"));
    session_.take_output();
  }
  ~WorksheetSave() override { pc::dos::clear_faults(); }

 public:
  void set(uint16_t field, uint8_t v) { addin::set_settings_byte(session_.settings(), field, v); }
  void set_word(uint16_t field, uint16_t v) {
    addin::set_settings_word(session_.settings(), field, v);
  }

 protected:
  std::vector<std::string> cells() const {
    std::vector<std::string> out;
    for (const host::Cell& c : session_.cells()) out.push_back(describe(c));
    return out;
  }
  Bytes settings() const {
    Bytes b(sheet::kSheetSettingsSize);
    pc::mem::copy_out(b.data(), session_.settings(), b.size());
    return b;
  }
  // The range-name table, header and footer, as the settings block points
  // to them.
  std::string lists() const {
    const pc::FarPtr s = session_.settings();
    const uint16_t table = addin::settings_word(s, f::kSetRangeNames);
    const pc::FarPtr t = pc::far_ptr(s.segment, table);
    const uint16_t size = pc::mem::get16(t);
    std::string out = "names " + hex(Bytes(pc::mem::ptr(t), pc::mem::ptr(t) + 2 + size)) + " ";
    const uint8_t* p = pc::mem::ptr(t.plus(static_cast<uint16_t>(2 + size)));
    while (*p) {
      out += reinterpret_cast<const char*>(p);
      out += ",";
      p += std::strlen(reinterpret_cast<const char*>(p)) + 1;
    }
    for (uint16_t field : {f::kSetHeader, f::kSetFooter}) {
      const uint16_t at = addin::settings_word(s, field);
      out += std::string(" [") + reinterpret_cast<const char*>(pc::mem::ptr(s.segment, at)) + "]";
    }
    return out;
  }

  TempDir dir_;
  host::Session session_;
};

// A file with every settings record that grows the lists: two named ranges,
// the header and the footer.
Bytes lists_file(uint16_t version) {
  const bool wk1 = version == 0x0406;
  auto name = [&](const std::string& n, uint16_t c1, uint16_t r1, uint16_t c2, uint16_t r2) {
    Bytes body = padded(n, 16) + word(c1) + word(r1) + word(c2) + word(r2);
    if (wk1) return record(0x0047, body + Bytes{0xFF});
    return record(0x000B, body);
  };
  return record(0x0000, word(version)) + name("alpha", 0, 0, 1, 1) + name("Beta", 0, 0, 0, 0) +
         record(0x0026, padded("Budget @ page #", 242)) + record(0x0025, padded("100% done", 242)) +
         word(0x0001) + word(0);
}

// Every kind of cell, formulas of every operator and of every function
// with a worksheet form, and settings in every field a record carries.
void fill_sheet(WorksheetSave& t, host::Session& s) {
  ASSERT_TRUE(s.put_label(1, 1, 0, "left"));
  ASSERT_TRUE(s.put_label(1, 2, 1, "right"));
  ASSERT_TRUE(s.put_label(1, 3, 2, "centre"));
  ASSERT_TRUE(s.put_label(1, 4, 3, "-"));
  ASSERT_TRUE(s.put_label(1, 5, 0, ""));
  ASSERT_TRUE(s.put_number(2, 1, "1.5", 2, 0x00));
  ASSERT_TRUE(s.put_number(2, 2, "-2.25E+20", 3, 0x01));
  ASSERT_TRUE(s.put_number(2, 3, "1000", 0, 0x54));
  ASSERT_TRUE(s.put_number(2, 4, "0.125", 1, 0x80));
  ASSERT_TRUE(s.put_number(2, 5, "1234567.5", 2, 0x44));
  ASSERT_TRUE(s.put_number(2, 6, "32874", 15, 0x05));
  ASSERT_TRUE(s.put_number(2, 7, "32874", 15, 0x07));
  ASSERT_TRUE(s.put_number(2, 8, "32874", 15, 0x0B));
  ASSERT_TRUE(s.put_number(2, 9, "7"));
  ASSERT_TRUE(s.put_binary(2, 10, 0.1));
  const char* formulas[] = {
      "A2+B2*C2",
      "(A2-B2)/C2^2",
      "-A2+$B$2-C$2+$D2",
      "A2<B2 AND B2>=C2",
      "A2<>B2 OR A2<=B2",
      "A2=B2",
      "A2>1",
      "#NOT#(A2=1)",
      "SUM(A2..D2,5)",
      "AVG(A2..D2)",
      "COUNT(A2..J2)",
      "MIN(A2..D2)+MAX(A2..D2)",
      "STD(A2..D2)+VAR(A2..D2)",
      "CHOOSE(2,A2,B2,C2)",
      "ROUND(A2)",
      "ROUND(A2,1)",
      "VLOOKUP(1,A2..D3)",
      "HLOOKUP(1,A2..D3,2)",
      "NPV(0.1,A2..D2)",
      "IRR(0.1,A2..D2)",
      "IF(A2>0,1,0)",
      "ABS(B2)+INT(A2)+SQRT(C2)",
      "LOG(C2)+LN(C2)+EXP(1)",
      "SIN(1)+COS(1)+TAN(1)+ATAN(1)+ASIN(0.5)+ACOS(0.5)+ATAN2(1,2)",
      "MOD(7,3)",
      "ISNA(A2)+ISERR(A2)",
      "TRUE+FALSE+PI+RAND",
      "NA",
      "ERR",
      "DATE(90,1,2)",
      "YEAR(F2)+MONTH(F2)+DAY(F2)",
      "TODAY",
      "PMT(1000,0.01,12)+PV(100,0.01,12)+FV(100,0.01,12)",
      "INDEX(A2..D3,1,1)",
      "FN25(A2)",
  };
  uint16_t row = 3;
  for (const char* text : formulas) {
    ASSERT_TRUE(s.put_formula(row++, 1, 1.25, formula_code(text), 2, 0x00)) << text;
  }
  // Settings.
  t.set(f::kSetAutoRecalc, 1);
  t.set_word(f::kSetIterations, 3);
  t.set(f::kSetCursorColumn, 2);
  t.set_word(f::kSetCursorRow, 5);
  t.set(f::kSetDefaultDecimals, 3);
  t.set(f::kSetDefaultFormat, 0x54);
  t.set(f::kSetDefaultWidth, 10);
  t.set(f::kSetLeftColumn, 2);
  t.set_word(f::kSetTopRow, 3);
  t.set_word(f::kSetTitleRow, 1);
  t.set(f::kSetTitleRows, 1);
  t.set(f::kSetTitleColumn, 1);
  t.set(f::kSetTitleColumns, 1);
  t.set(f::kSetDefaultWidth + 1, 14);
  t.set(f::kSetDefaultWidth + 3, 0);
  t.set(f::kSetDefaultWidth + 100, 4);
  t.set_word(f::kSetPrintRange, 1);
  t.set(f::kSetPrintRange + 2, 1);
  t.set_word(f::kSetPrintRange + 4, 40);
  t.set(f::kSetPrintRange + 6, 10);
  t.set_word(f::kSetSortRange, 3);
  t.set(f::kSetSortRange + 2, 1);
  t.set_word(f::kSetSortRange + 4, 40);
  t.set(f::kSetSortRange + 6, 2);
  t.set_word(f::kSetSortKey, 3);
  t.set(f::kSetSortKey + 2, 1);
  t.set_word(f::kSetSecondSortKey, 3);
  t.set(f::kSetSecondSortKey + 2, 2);
  t.set(f::kSetSortOrder, 1);
  t.set(f::kSetProtection, 1);
  t.set(f::kSetLeftMargin, 5);
  t.set(f::kSetRightMargin, 70);
  t.set(f::kSetPageLength, 60);
  t.set(f::kSetTopMargin, 3);
  t.set(f::kSetBottomMargin, 4);
  t.set(f::kSetLabelAlignment, 1);
}

// Settings records on load through the reader: the print-settings record
// and the record after it, protection applied at the end record and not
// carried to the next load, named ranges in either order.
TEST_F(WorksheetSave, SettingsRecordsOnLoad) {
  Bytes print(679, 0);
  const Bytes margins = word(6) + word(70) + word(55) + word(2) + word(3);
  std::memcpy(print.data() + 51, margins.data(), margins.size());
  std::memcpy(print.data() + 101, "Head #", 6);
  std::memcpy(print.data() + 343, "Foot @", 6);
  const Bytes label = record(0x000F, Bytes{0xFF} + word(1) + word(2) + Bytes{'^', 'h', 'i', 0});
  const std::string first = dir_ / "FIRST.WK1";
  write_file(first, record(0x0000, word(0x0406)) + record(0x003E, print) + label +
                        record(0x0024, {1}) + word(0x0001) + word(0));
  ASSERT_TRUE(session_.load(first));
  const pc::FarPtr s = session_.settings();
  EXPECT_EQ(addin::settings_byte(s, f::kSetLeftMargin), 6);
  EXPECT_EQ(addin::settings_byte(s, f::kSetRightMargin), 70);
  EXPECT_EQ(addin::settings_byte(s, f::kSetPageLength), 55);
  EXPECT_EQ(addin::settings_byte(s, f::kSetTopMargin), 2);
  EXPECT_EQ(addin::settings_byte(s, f::kSetBottomMargin), 3);
  EXPECT_EQ(lists().substr(lists().find(" [")), " [Head %P] [Foot %D]");
  ASSERT_EQ(session_.cells().size(), 1u);
  EXPECT_EQ(session_.cells()[0].text(), "hi");
  EXPECT_EQ(session_.cells()[0].kind, 2);
  EXPECT_EQ(addin::settings_byte(s, f::kSetProtection), 1);

  // The next file has no PROTEC record: protection is off.
  auto name = [](const std::string& n, uint16_t c2, uint16_t r2) {
    return record(0x0047, padded(n, 16) + word(0) + word(0) + word(c2) + word(r2) + Bytes{0xFF});
  };
  for (int order = 0; order < 2; ++order) {
    const Bytes a = name("alpha", 1, 1), b = name("Beta", 0, 0);
    const std::string next = dir_ / "NEXT.WK1";
    write_file(next,
               record(0x0000, word(0x0406)) + (order ? b + a : a + b) + word(0x0001) + word(0));
    ASSERT_TRUE(session_.load(next));
    EXPECT_EQ(addin::settings_byte(session_.settings(), f::kSetProtection), 0);
    // Beta (A1..A1) first by range, offset 0; alpha (A1..B2) offset 5; names
    // in descending order.
    EXPECT_EQ(lists().substr(0, lists().find(" [")),
              "names 1000"
              "0100010100010000"
              "0100010200020500"
              " Beta,alpha,")
        << order;
  }
}

// load -> save -> load keeps cells and settings; save -> load -> save keeps
// the bytes.
TEST_F(WorksheetSave, ForeignFilesRoundTrip) {
  const char* files[] = {"write_L1.wks", "write_L2.wk1", "CRLFR9.WK1",
                         "crlfq9.wk1",   "crlfq9.wks",   "crlfw4_2.wks"};
  for (const char* name : files) {
    std::string upper = name;
    for (size_t i = upper.size() - 3; i < upper.size(); ++i)
      upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    const std::string in = dir_ / ("IN_" + upper);
    write_file(in, read_file(std::string(SUITE_SOURCE_DIR) + "/tests/korshen/data/" + name));
    ASSERT_TRUE(session_.load(in)) << name;
    const std::vector<std::string> first = cells();
    const Bytes first_settings = settings();
    const std::string out1 = dir_ / ("ONE_" + upper);
    ASSERT_TRUE(session_.save(out1)) << name;
    ASSERT_TRUE(session_.load(out1)) << name;
    EXPECT_EQ(cells(), first) << name;
    EXPECT_EQ(hex(settings()), hex(first_settings)) << name;
    const std::string out2 = dir_ / ("TWO_" + upper);
    ASSERT_TRUE(session_.save(out2)) << name;
    EXPECT_EQ(first_difference(read_file(out2), read_file(out1)), "same") << name;
  }
}

TEST_F(WorksheetSave, GeneratedSheetRoundTripsBothKinds) {
  for (const char* ext : {".WK1", ".WKS"}) {
    const std::string lists_name = dir_ / (std::string("LISTS") + ext);
    write_file(lists_name, lists_file(std::string(ext) == ".WK1" ? 0x0406 : 0x0404));
    ASSERT_TRUE(session_.load(lists_name));
    EXPECT_EQ(lists().substr(lists().find(' ', 6)),
              " Beta,alpha, [Budget %D page %P] [100%% done]");
    fill_sheet(*this, session_);
    const std::vector<std::string> before = cells();
    const Bytes before_settings = settings();
    const std::string before_lists = lists();

    const std::string one = dir_ / (std::string("ONE") + ext);
    ASSERT_TRUE(session_.save(one));
    ASSERT_TRUE(session_.load(one));
    const std::vector<std::string> after = cells();
    ASSERT_EQ(after.size(), before.size());
    const std::vector<host::Cell> loaded = session_.cells();
    for (size_t i = 0; i < before.size(); ++i) {
      const host::Cell& c = loaded[i];
      if (c.column == 1 && c.row >= 3) continue;                    // formulas: compared below
      if (before[i].find(" K192 ") != std::string::npos) continue;  // binary: loads as text
      EXPECT_EQ(after[i], before[i]) << i;
    }
    EXPECT_EQ(lists(), before_lists) << ext;
    Bytes s = settings();
    for (size_t i = 0; i < s.size(); ++i) {
      if (i == sheet::kSetLoadDone) continue;
      if (std::string(ext) == ".WKS" && i == f::kSetDefaultWidth + 3u) {
        EXPECT_EQ(s[i], 0xFF);  // .WKS files keep no hidden columns
        continue;
      }
      EXPECT_EQ(s[i], before_settings[i]) << ext << " settings byte 0x" << std::hex << i;
    }
    // Formulas come back as formulas where they have a worksheet form (INDEX
    // only in .WK1 files), and as the label otherwise.
    for (const host::Cell& c : session_.cells()) {
      if (c.column != 1 || c.row < 3) continue;
      const bool index = c.row == 3 + 33, no_form = c.row == 3 + 34;
      const bool label = no_form || (index && std::string(ext) == ".WKS");
      EXPECT_EQ(c.is_label(), label) << ext << " row " << c.row;
      if (label) {
        EXPECT_EQ(c.text(), "CANNOT CONVERT");
      }
    }
    // save -> load -> save: the same bytes. The defaults the first save adds
    // to ROUND and the lookups come back as arguments of their own (numbers),
    // so the bytes settle from the second save on.
    const std::string two = dir_ / (std::string("TWO") + ext);
    ASSERT_TRUE(session_.save(two));
    ASSERT_TRUE(session_.load(two));
    const std::string three = dir_ / (std::string("THREE") + ext);
    ASSERT_TRUE(session_.save(three));
    EXPECT_EQ(first_difference(read_file(three), read_file(two)), "same") << ext;
    EXPECT_EQ(read_file(two).size(), read_file(one).size() + 2 * 6) << ext;
  }
}

TEST_F(WorksheetSave, FullDiskFailsEveryRecordAttemptedOldFileKept) {
  for (uint16_t row = 1; row <= 200; ++row) {
    ASSERT_TRUE(session_.put_label(row, 1, 0, "a label long enough to fill the buffer"));
  }
  const std::string target = dir_ / "FULL.WK1";
  const Bytes old_bytes = {'o', 'l', 'd'};
  write_file(target, old_bytes);
  // The first block is written short (the disk is full), the third fails:
  // the writer goes on after the first failure and meets the second.
  pc::dos::inject_short_write(100, 0);
  pc::dos::inject_error(pc::dos::Op::kWrite, 5, 2);
  EXPECT_FALSE(session_.save(target));
  EXPECT_EQ(read_file(target), old_bytes);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(target.substr(0, target.rfind('/')))) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"FULL.WK1"});  // no temporary file left
  // Both faults fired in that save: the next one succeeds.
  EXPECT_TRUE(session_.save(target));
  EXPECT_GT(read_file(target).size(), 200u * 40u);
  // A failure in the very last (flushed) block fails the save too.
  const uintmax_t size = std::filesystem::file_size(on_disk(target));
  pc::dos::inject_error(pc::dos::Op::kWrite, 5, static_cast<int>(size / 512));
  EXPECT_FALSE(session_.save(target));
  EXPECT_EQ(std::filesystem::file_size(on_disk(target)), size);
}

TEST_F(WorksheetSave, CdfToWorksheetThroughTolva) {
  const std::string cdf = dir_ / "BUDGET.CDF";
  write_file(cdf, Bytes{'"', 'x', '"', ',', '1', '.', '5', '\r', '\n', '2', ',', '"', 'y', '"',
                        '\r', '\n'});
  const std::string out = dir_ / "BUDGET.WK1";
  const std::string command =
      std::string(SUITE_BIN_DIR) + "/tolva convert " + cdf + " " + out + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The file holds the two labels and two numbers, and loads back.
  ASSERT_TRUE(session_.load(out));
  std::vector<std::string> got;
  for (const host::Cell& c : session_.cells()) {
    if (c.row > 2) break;
    got.push_back(std::to_string(c.row) + "," + std::to_string(c.column) + ":" + c.text());
  }
  EXPECT_EQ(got, (std::vector<std::string>{"1,1:x", "1,2:1.5", "2,1:2", "2,2:y"}));
}

// --- A peer: libwps's converters (Debian's libwps-tools).

bool have(const char* tool) {
  const std::string command = std::string("command -v ") + tool + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The formulas of a wks2raw listing, one a cell in the listing's order, as
// text: functions by libwps's names, cells as A1 with "$" for absolute parts,
// ranges as A1:B2, numbers in %g form.
std::string column_name(int c) {
  std::string s;
  if (c >= 26) s += static_cast<char>('A' + c / 26 - 1);
  s += static_cast<char>('A' + c % 26);
  return s;
}
std::string field(const std::string& token, const std::string& key) {
  const std::string k = "librevenge:" + key + ": ";
  size_t at = token.find(k);
  if (at == std::string::npos) return "";
  at += k.size();
  size_t end = token.find(", librevenge:", at);
  return token.substr(at, end == std::string::npos ? std::string::npos : end - at);
}
std::string corner(const std::string& token, const std::string& prefix) {
  const int c = std::atoi(field(token, prefix + "column").c_str());
  const int r = std::atoi(field(token, prefix + "row").c_str());
  std::string s;
  if (field(token, prefix + "column-absolute") == "true") s += "$";
  s += column_name(c);
  if (field(token, prefix + "row-absolute") == "true") s += "$";
  return s + std::to_string(r + 1);
}
std::vector<std::string> peer_formulas(const std::string& raw) {
  std::vector<std::string> out;
  const std::string key = "librevenge:formula: (";
  for (size_t at = raw.find(key); at != std::string::npos; at = raw.find(key, at + 1)) {
    const size_t end = raw.find(")), librevenge:", at);
    const std::string list = raw.substr(at + key.size(), end - at - key.size() + 1);
    std::string text;
    const std::string type = "librevenge:type: librevenge-";
    size_t from = 0;
    for (size_t t = list.find(type); t != std::string::npos; t = list.find(type, from)) {
      std::string token = list.substr(from, t - from);
      while (!token.empty() && (token.back() == ' ' || token.back() == ',')) token.pop_back();
      token += ", librevenge:";
      const size_t close = list.find(')', t);
      const std::string kind = list.substr(t + type.size(), close - t - type.size());
      from = close + 1;
      if (kind == "function") {
        text += field(token, "function");
      } else if (kind == "operator") {
        const std::string op = field(token, "operator");
        text += op == ";" ? "," : op;
      } else if (kind == "number") {
        char n[32];
        std::snprintf(n, sizeof n, "%g", std::atof(field(token, "number").c_str()));
        text += n;
      } else if (kind == "cell") {
        text += corner(token, "");
      } else if (kind == "cells") {
        text += corner(token, "start-") + ":" + corner(token, "end-");
      } else {
        text += "<" + kind + ">";
      }
    }
    out.push_back(text);
  }
  return out;
}

TEST_F(WorksheetSave, ReadByLibwps) {
  if (!have("wks2csv") || !have("wks2raw")) GTEST_SKIP() << "libwps-tools is not installed";
  struct Formula {
    const char* text;  // as the spreadsheet holds it
    const char* peer;  // as libwps reads it back
  };
  const Formula formulas[] = {
      {"A1+B1*C1", "A1+B1*C1"},
      {"(A1-B1)/$C$1^2", "(A1-B1)/$C$1^2"},
      {"-A1+$B1-B$1", "-A1+$B1-B$1"},
      {"A1<B1 AND B1>=C1", "And(A1<B1,B1>=C1)"},
      {"A1<>B1 OR A1<=B1", "Or(A1<>B1,A1<=B1)"},
      {"A1=B1", "A1=B1"},
      {"#NOT#(A1>B1)", "Not(A1>B1)"},
      {"SUM(A1..C1,5)", "Sum(A1:C1,5)"},
      {"AVG($A$1..C1)", "Average($A$1:C1)"},
      {"COUNT(A1..C1)+MIN(A1..C1)+MAX(A1..C1)", "COUNT(A1:C1)+Min(A1:C1)+Max(A1:C1)"},
      {"ROUND(B1/A1)", "Round(B1/A1,0)"},
      {"IF(A1>0,1,2)", "IF(A1>0,1,2)"},
      {"VLOOKUP(2,A1..C3)", "VLookUp(2,A1:C3,1)"},
      {"ABS(-A1)+SQRT(B1)+INT(C1)", "Abs(-A1)+Sqrt(B1)+Int(C1)"},
      {"PI", "Pi()"},
      {"INDEX(A1..C3,1,2)", "Index(A1:C3,1,2)"},
  };
  for (const char* ext : {".WK1", ".WKS"}) {
    const bool wk1 = std::string(ext) == ".WK1";
    session_.new_sheet();
    ASSERT_TRUE(session_.put_number(1, 1, "2", 15, 0xFF));
    ASSERT_TRUE(session_.put_number(1, 2, "3", 15, 0xFF));
    ASSERT_TRUE(session_.put_number(1, 3, "4", 15, 0xFF));
    ASSERT_TRUE(session_.put_label(1, 4, 0, "text"));
    uint16_t row = 2;
    for (const Formula& f : formulas) {
      ASSERT_TRUE(session_.put_formula(row++, 2, 1.5, formula_code(f.text), 15, 0xFF));
    }
    set(f::kSetDefaultWidth + 1, 15);
    const std::string file = dir_ / (std::string("PEER") + ext);
    ASSERT_TRUE(session_.save(file));
    const std::string csv = run("wks2csv " + on_disk(file) + " 2>/dev/null");
    EXPECT_NE(csv.find("\"2\",\"3\",\"4\",\"text\""), std::string::npos) << ext << "\n" << csv;
    EXPECT_NE(csv.find("\"\",\"1.5\""), std::string::npos) << ext << "\n" << csv;
    const std::string raw = run("wks2raw " + on_disk(file) + " 2>/dev/null");
    std::vector<std::string> want;
    for (const Formula& f : formulas) {
      if (wk1 || std::string(f.text).rfind("INDEX", 0) != 0) want.push_back(f.peer);
    }
    EXPECT_EQ(peer_formulas(raw), want) << ext;
    if (!wk1) {
      EXPECT_NE(csv.find("CANNOT CONVERT"), std::string::npos) << csv;
    }
    // The first column's own width (15 characters), beside the default.
    EXPECT_NE(raw.find("table:number-columns-repeated"), std::string::npos) << raw.substr(0, 600);
  }
}

// --- A second peer: the npm package xlsx (SheetJS), found through NODE_PATH,
// or in npm's global folder (where install-deps.sh puts it) when that is not
// set.
TEST_F(WorksheetSave, ReadByXlsx) {
  const std::string script = std::string(SUITE_SOURCE_DIR) + "/tests/korshen/save_peer_xlsx.js";
  const std::string node =
      std::getenv("NODE_PATH") ? "node" : "NODE_PATH=\"$(npm root -g 2>/dev/null)\" node";
  if (!have("node") ||
      std::system((node + " -e \"require('xlsx')\" > /dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "node with the npm package xlsx is not installed (set NODE_PATH)";
  }
  // xlsx 0.18 reads no ROUND, IF, lookups or PI in these files (it keeps
  // their values only), and calls AVG, MIN and MAX AVERAGEA, MINA and MAXA.
  const char* formulas[] = {"A1+B1*C1",      "(A1-B1)/$C$1^2", "-A1+$B1-B$1",
                            "SUM(A1..C1,5)", "AVG($A$1..C1)",  "MIN(A1..B1)*MAX(A1,B1)",
                            "A1<>B1"};
  for (const char* ext : {".WK1", ".WKS"}) {
    session_.new_sheet();
    ASSERT_TRUE(session_.put_number(1, 1, "2", 15, 0xFF));
    ASSERT_TRUE(session_.put_number(1, 2, "3.5", 15, 0xFF));
    ASSERT_TRUE(session_.put_label(1, 3, 0, "text"));
    uint16_t row = 2;
    for (const char* text : formulas) {
      ASSERT_TRUE(session_.put_formula(row, 1, row * 1.5, formula_code(text), 15, 0xFF));
      ++row;
    }
    const std::string file = dir_ / (std::string("XLSX") + ext);
    ASSERT_TRUE(session_.save(file));
    const std::string out = run(node + " " + script + " " + on_disk(file) + " 2>/dev/null");
    EXPECT_EQ(out,
              "A1 n 2\nB1 n 3.5\nC1 s text\n"
              "A2 n 3 =A1+B1*C1\n"
              "A3 n 4.5 =(A1-B1)/$C$1^2\n"
              "A4 n 6 =-A1+$B1-B$1\n"
              "A5 n 7.5 =SUM(A1:C1,5)\n"
              "A6 n 9 =AVERAGEA($A$1:C1)\n"
              "A7 n 10.5 =MINA(A1:B1)*MAXA(A1,B1)\n"
              "A8 n 12 =A1<>B1\n")
        << ext;
  }
}

}  // namespace
