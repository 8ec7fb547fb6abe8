// The worksheet reader end to end through the add-in runtime and the
// spreadsheet stand-in: file bytes in, cells and the load's result out.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "addin/sheet_settings.h"
#include "host/session.h"
#include "korshen/program.h"
#include "pc/dos.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Cells = std::vector<std::string>;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes word(uint16_t w) {
  return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
}
Bytes real_bytes(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  Bytes b;
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return b;
}
Bytes text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

Bytes record(uint16_t type, const Bytes& body) {
  return word(type) + word(static_cast<uint16_t>(body.size())) + body;
}
Bytes bof(uint16_t version = 0x0406) {
  return record(0x0000, word(version));
}
const Bytes kEof = word(0x0001) + word(0);
Bytes integer_cell(uint16_t col, uint16_t row, int16_t v, uint8_t fmt = 0xFF) {
  return record(0x000D, Bytes{fmt} + word(col) + word(row) + word(static_cast<uint16_t>(v)));
}
Bytes number_cell(uint16_t col, uint16_t row, double v, uint8_t fmt = 0xFF) {
  return record(0x000E, Bytes{fmt} + word(col) + word(row) + real_bytes(v));
}
Bytes label_cell(uint16_t col, uint16_t row, const std::string& body_text) {
  return record(0x000F, Bytes{0xFF} + word(col) + word(row) + text(body_text) + Bytes{0});
}
Bytes formula_cell(uint16_t col, uint16_t row, double v, const Bytes& code, uint8_t fmt = 0xFF) {
  return record(0x0010, Bytes{fmt} + word(col) + word(row) + real_bytes(v) +
                            word(static_cast<uint16_t>(code.size())) + code);
}
Bytes ref(uint16_t col, uint16_t row) {
  return Bytes{0x01} + word(col) + word(row);
}

std::string hex(const std::vector<uint8_t>& b) {
  std::string s;
  char x[4];
  for (uint8_t c : b) {
    std::snprintf(x, sizeof x, "%02x", c);
    s += x;
  }
  return s;
}

// A cell as one line: R<row>C<column>, then L<kind> 'text' for a label,
// N<decimals>/<format> 'text' for a number, B<decimals>/<format> <value> for
// a binary number, F<decimals>/<format> <value> <code in hex> for a formula.
std::string describe(const host::Cell& c) {
  char head[64];
  std::snprintf(head, sizeof head, "R%uC%u ", c.row, c.column);
  if (c.is_label()) return head + ("L" + std::to_string(c.kind) + " '" + c.text() + "'");
  char value[64];
  std::snprintf(value, sizeof value, "%u/%u", c.decimals(), c.format());
  if (c.is_formula()) {
    char v[32];
    std::snprintf(v, sizeof v, " %g ", c.value());
    return head + ("F" + std::string(value) + v + hex(c.code()));
  }
  if (c.is_binary()) {
    char v[40];
    std::snprintf(v, sizeof v, " %.17g", c.value());
    return head + ("B" + std::string(value) + v);
  }
  return head + ("N" + std::string(value) + " '" + c.text() + "'");
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/korshen_test_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string write(const std::string& name, const Bytes& bytes) const {
    const std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class Reader : public ::testing::Test {
 protected:
  Reader() : session_({&korshen::program()}) {
    EXPECT_TRUE(session_.command("TOLVACALC"));
    EXPECT_TRUE(session_.command("KORSHEN"));
    session_.take_output();
  }
  bool load(const Bytes& file, const char* name = "SHEET.WK1") {
    session_.new_sheet();
    return session_.load(dir_.write(name, file));
  }
  Cells cells() const {
    Cells out;
    for (const host::Cell& c : session_.cells()) out.push_back(describe(c));
    return out;
  }
  uint8_t load_done() const {
    return addin::settings_byte(session_.settings(), sheet::kSetLoadDone);
  }
  TempDir dir_;
  host::Session session_;
};

struct Case {
  const char* what;
  Bytes file;
  bool ok;
  Cells cells;
};

TEST_F(Reader, Table) {
  const Bytes a1_plus_b1 = ref(0, 0) + ref(1, 0) + Bytes{0x09, 0x03};
  const Case cases[] = {
      {"integers, numbers and labels",
       bof() + integer_cell(0, 0, 5) + integer_cell(1, 0, -32768) + number_cell(2, 0, 123.45) +
           number_cell(3, 0, 1e14) + label_cell(0, 1, "'left") + label_cell(1, 1, "\"right") +
           label_cell(2, 1, "^centre") + label_cell(3, 1, "\\-") + label_cell(4, 1, "|bar") + kEof,
       true,
       {"R1C1 N15/255 '5'", "R1C2 N15/255 '-32768'", "R1C3 N15/255 '123.45'",
        "R1C4 N15/255 '1E+14'", "R2C1 L0 'left'", "R2C2 L1 'right'", "R2C3 L2 'centre'",
        "R2C4 L3 '-'", "R2C5 L7 'bar'"}},
      {"numbers whose 14-digit text reads back as another double keep their bytes",
       bof() + number_cell(0, 0, 123456789012345.0) + number_cell(1, 0, 0.1 + 0.2) +
           number_cell(2, 0, 12345678901234.0) + number_cell(3, 0, 0.043406878805424154) +
           number_cell(4, 0, -0.0) + number_cell(5, 0, 4.9e-324) + number_cell(6, 0, 0.1) + kEof,
       true,
       {"R1C1 B15/255 123456789012345", "R1C2 B15/255 0.30000000000000004",
        "R1C3 N15/255 '12345678901234'", "R1C4 B15/255 0.043406878805424154", "R1C5 B15/255 -0",
        "R1C6 B15/255 4.9406564584124654e-324", "R1C7 N15/255 '0.1'"}},
      {"version 0x0404", bof(0x0404) + integer_cell(0, 0, 1) + kEof, true, {"R1C1 N15/255 '1'"}},
      {"version 0x0405", bof(0x0405) + integer_cell(0, 0, 1) + kEof, true, {"R1C1 N15/255 '1'"}},
      {"version 0x0500", bof(0x0500) + integer_cell(0, 0, 1) + kEof, false, {}},
      {"first word not 0", record(0x0001, word(0x0406)) + kEof, false, {}},
      {"first record of length 3", record(0x0000, Bytes{6, 4, 0}) + kEof, false, {}},
      {"formats",
       bof() + number_cell(0, 0, 1.5, 0x02) + number_cell(1, 0, 1.5, 0x93) +
           number_cell(2, 0, 1.5, 0x23) + number_cell(3, 0, 1.5, 0x31) +
           number_cell(4, 0, 1.5, 0x42) + number_cell(5, 0, 1.5, 0x72) +
           number_cell(6, 0, 1.5, 0x73) + number_cell(7, 0, 1.5, 0x74) +
           number_cell(8, 0, 1.5, 0x75) + number_cell(9, 0, 1.5, 0x51) +
           number_cell(10, 0, 1.5, 0xC4) + kEof,
       true,
       {"R1C1 N2/0 '1.5'", "R1C2 N3/1 '1.5'", "R1C3 N3/84 '1.5'", "R1C4 N1/128 '1.5'",
        "R1C5 N2/68 '1.5'", "R1C6 N15/5 '1.5'", "R1C7 N15/7 '1.5'", "R1C8 N15/11 '1.5'",
        "R1C9 N15/255 '1.5'", "R1C10 N15/255 '1.5'", "R1C11 N4/68 '1.5'"}},
      {"columns 253, 254 and 255",
       bof() + integer_cell(253, 0, 1) + integer_cell(254, 0, 2) + label_cell(255, 0, "'dropped") +
           integer_cell(0, 1, 3) + kEof,
       true,
       {"R1C254 N15/255 '1'", "R2C1 N15/255 '3'"}},
      {"a blank cell record and unknown types are skipped",
       bof() + record(0x000C, Bytes{0xFF, 0, 0, 0, 0}) + record(0x5405, Bytes(40, 0x0F)) +
           integer_cell(0, 0, 7) + kEof,
       true,
       {"R1C1 N15/255 '7'"}},
      {"formula A1+B1",
       bof() + formula_cell(2, 0, 3.0, a1_plus_b1, 0x02) + kEof,
       true,
       {"R1C3 F2/0 3 80010001038101000203"}},
      {"formula with a string constant",
       bof() + formula_cell(0, 0, 0, Bytes{0x06, 'a', 0, 0x03}) + integer_cell(1, 0, 9) + kEof,
       true,
       {"R1C1 L0 'CANNOT CONVERT'", "R1C2 N15/255 '9'"}},
      {"formula code past its record",
       bof() + formula_cell(0, 0, 0, ref(0, 0)) + integer_cell(1, 0, 9) + kEof,
       true,
       {"R1C1 L0 'CANNOT CONVERT'", "R1C2 N15/255 '9'"}},
      {"formula in column 254 is dropped",
       bof() + formula_cell(254, 0, 0, a1_plus_b1) + kEof,
       true,
       {}},
      {"formula out of room",
       bof() +
           formula_cell(0, 0, 0,
                        [] {
                          Bytes c;
                          for (int i = 0; i < 110; ++i) c = c + ref(0, 0);
                          for (int i = 0; i < 109; ++i) c = c + Bytes{0x09};
                          return c + Bytes{0x03};
                        }()) +
           kEof,
       false,
       {}},
      {"record 0x004B fails",
       bof() + integer_cell(0, 0, 1) + record(0x004B, {}) + integer_cell(1, 0, 2) + kEof,
       false,
       {"R1C1 N15/255 '1'"}},
      {"ends after the end record's type",
       bof() + integer_cell(0, 0, 1) + word(0x0001),
       true,
       {"R1C1 N15/255 '1'"}},
      {"ends before the end record", bof() + integer_cell(0, 0, 1), false, {"R1C1 N15/255 '1'"}},
      {"ends inside a record",
       bof() + integer_cell(0, 0, 1) + word(0x000D) + word(7) + Bytes{0xFF},
       false,
       {"R1C1 N15/255 '1'"}},
      {"empty file", {}, false, {}},
      {"a short number record is dropped",
       bof() + record(0x000E, Bytes{0xFF, 0, 0, 0, 0, 1, 2}) + integer_cell(0, 1, 4) + kEof,
       true,
       {"R2C1 N15/255 '4'"}},
      {"a longer number record is read by its length",
       bof() + record(0x000D, Bytes{0xFF, 0, 0, 0, 0, 1, 0, 0xEE, 0xEE}) + integer_cell(0, 1, 4) +
           kEof,
       true,
       {"R1C1 N15/255 '1'", "R2C1 N15/255 '4'"}},
      {"an empty label",
       bof() + record(0x000F, Bytes{0xFF, 0, 0, 0, 0, 0x27, 0}) + kEof,
       true,
       {"R1C1 L0 ''"}},
      {"a label without its NUL",
       bof() + record(0x000F, Bytes{0xFF, 0, 0, 0, 0, 0x27, 'a', 'b'}) + kEof,
       true,
       {"R1C1 L0 'ab'"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load(c.file), c.ok) << c.what;
    EXPECT_EQ(cells(), c.cells) << c.what;
    EXPECT_EQ(load_done(), c.ok ? 1 : 0) << c.what;
  }
}

TEST_F(Reader, LowerCaseExtensionIsNotTaken) {
  const Bytes file = bof() + integer_cell(0, 0, 1) + kEof;
  const size_t before = session_.host_requests().size();
  load(file, "LOWER.wk1");
  EXPECT_TRUE(session_.cells().empty());
  EXPECT_EQ(session_.host_requests().size(), before + 1);
}

TEST_F(Reader, WorksheetKindComesFromTheName) {
  // A relative reference one row above row 0 wraps by the kind of the name.
  const Bytes code = Bytes{0x01} + word(0x8000) + word(0xBFFF) + Bytes{0x03};
  const Bytes file = bof(0x0406) + formula_cell(0, 0, 0, code) + kEof;
  ASSERT_TRUE(load(file, "ROWS.WKS"));
  EXPECT_EQ(cells(), Cells{"R1C1 F15/255 0 8000080100"});
  ASSERT_TRUE(load(file, "ROWS.WK1"));
  EXPECT_EQ(cells(), Cells{"R1C1 F15/255 0 8000200100"});
}

TEST_F(Reader, RefusedLabelsGoOnRefusedNumbersFail) {
  session_.set_limit(1);
  EXPECT_TRUE(load(bof() + label_cell(0, 0, "'a") + label_cell(1, 0, "'b") +
                   label_cell(2, 0, "'c") + kEof));
  EXPECT_EQ(cells(), Cells{"R1C1 L0 'a'"});
  EXPECT_FALSE(
      load(bof() + integer_cell(0, 0, 1) + integer_cell(1, 0, 2) + label_cell(2, 0, "'c") + kEof));
  EXPECT_EQ(cells(), Cells{"R1C1 N15/255 '1'"});
  EXPECT_FALSE(
      load(bof() + integer_cell(0, 0, 1) + formula_cell(1, 0, 0, Bytes{0x06, 0, 0x03}) + kEof));
}

TEST_F(Reader, LongLabelIsCutToTheTextBuffer) {
  const std::string long_text(700, 'x');
  ASSERT_TRUE(load(bof() + label_cell(0, 0, "'" + long_text) + integer_cell(1, 0, 2) + kEof));
  const std::vector<host::Cell> got = session_.cells();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text(), std::string(511, 'x'));
  EXPECT_EQ(describe(got[1]), "R1C2 N15/255 '2'");
}

TEST_F(Reader, FailedReadFailsTheLoad) {
  // The second 512-byte refill fails: the cells of the first block stay,
  // the load fails without taking a cell from stale bytes.
  Bytes file = bof();
  for (int i = 0; i < 200; ++i) file = file + integer_cell(0, static_cast<uint16_t>(i), 1);
  file = file + kEof;
  pc::dos::inject_error(pc::dos::Op::kRead, pc::dos::kAccessDenied, 1);
  EXPECT_FALSE(load(file));
  pc::dos::clear_faults();
  EXPECT_EQ(load_done(), 0);
  EXPECT_EQ(session_.cell_count(), (512u - 6) / 11);
  // A cell record cut by the failing refill is not stored either.
  file =
      bof() + integer_cell(0, 0, 1) + record(0x0000, Bytes(487, 0)) + integer_cell(1, 0, 2) + kEof;
  pc::dos::inject_error(pc::dos::Op::kRead, pc::dos::kAccessDenied, 1);
  EXPECT_FALSE(load(file));
  pc::dos::clear_faults();
  EXPECT_EQ(cells(), Cells{"R1C1 N15/255 '1'"});
}

TEST_F(Reader, FailedLoadEmptiesTheName) {
  std::string after;
  session_.new_sheet();
  EXPECT_FALSE(session_.load(dir_.write("BAD.WK1", bof(0x0500) + kEof), &after));
  EXPECT_TRUE(after.empty());
}

// Files written by other spreadsheet programs.
std::string data(const char* name) {
  return std::string(SUITE_SOURCE_DIR) + "/tests/korshen/data/" + name;
}

TEST_F(Reader, ForeignFiles) {
  struct Foreign {
    const char* name;
    bool ok;
    Cells cells;
  };
  const Cells sheetjs = {
      "R1C1 N15/255 '1'",     "R1C2 N15/255 '2'",
      "R1C3 N15/255 '3'",     "R2C1 F15/255 1 a000",
      "R2C2 F15/255 0 a001",  "R2C4 L0 'sheetjs'",
      "R3C1 L0 'foo'",        "R3C2 L0 'bar'",
      "R3C3 N15/255 '41689'", "R3C4 B15/255 0.30000000000000004",
      "R4C1 L0 'baz'",        "R4C3 L0 'qux'",
  };
  const Foreign files[] = {
      {"write_L1.wks", true, sheetjs},
      {"write_L2.wk1", true, sheetjs},
      {"CRLFR9.WK1",
       true,
       {"R1C1 L0 'Normal'", "R1C2 L0 'abcdef'", "R2C1 L0 'Formula'", "R2C2 L0 'CANNOT CONVERT'"}},
      {"crlfq9.wk1",
       true,
       {"R1C1 L0 'Normal'", "R1C2 L0 'abcdef'", "R2C1 L0 'Formula'", "R2C2 L0 'CANNOT CONVERT'",
        "R3C1 L0 'Test'"}},
      {"crlfq9.wks",
       true,
       {"R1C1 L0 'Normal'", "R1C2 L0 'abcdef'", "R2C1 L0 'Formula'", "R2C2 L0 'abc\r\ndef'",
        "R3C1 L0 'Test'"}},
      {"crlfw4_2.wks", true, {"R1C1 L0 'Normal'", "R1C2 L0 'abc\r\ndef'", "R2C1 L0 'Formula'"}},
      {"crlfw4_3.wks", false, {}},
      {"crlfw4_4.wks", false, {}},
  };
  for (const Foreign& f : files) {
    // The runtime takes names by their upper-case extension.
    std::string name = f.name;
    for (size_t i = name.size() - 3; i < name.size(); ++i)
      name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    std::ifstream in(data(f.name), std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << f.name;
    EXPECT_EQ(load(bytes, name.c_str()), f.ok) << f.name;
    EXPECT_EQ(cells(), f.cells) << f.name;
  }
}

// Truncations and bit flips of real files: every load ends, stays inside its
// buffers (the sanitizer build checks that) and, when it fails, says so.
TEST_F(Reader, HostileFilesNeverHang) {
  std::vector<Bytes> seeds;
  for (const char* name : {"write_L2.wk1", "CRLFR9.WK1", "crlfq9.wks"}) {
    std::ifstream in(data(name), std::ios::binary);
    seeds.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::mt19937 rng(11);
  for (const Bytes& seed : seeds) {
    for (size_t cut = 0; cut < seed.size(); cut += 7) {
      const Bytes file(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_FALSE(load(file)) << cut;
    }
  }
  for (int i = 0; i < 1500; ++i) {
    Bytes file = seeds[static_cast<size_t>(i) % seeds.size()];
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < flips; ++k)
      file[rng() % file.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    load(file);
  }
}

}  // namespace
