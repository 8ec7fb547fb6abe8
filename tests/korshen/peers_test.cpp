// A second opinion on formula references: libwps's wks2raw (Debian's
// libwps-tools) decodes the same generated worksheet, and the cell
// references of every formula must come out the same, relative ones with
// negative offsets included; and the worksheets KORSHEN saves are read
// right by wks2raw and by gnumeric's ssconvert. Each is skipped when its
// peer is not installed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/session.h"
#include "korshen/program.h"
#include "sheet/formula_text.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put_word(Bytes& b, uint16_t w) {
  b.push_back(static_cast<uint8_t>(w));
  b.push_back(static_cast<uint8_t>(w >> 8));
}

void record(Bytes& file, uint16_t type, const Bytes& body) {
  put_word(file, type);
  put_word(file, static_cast<uint16_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
}

// One reference word: absolute, or relative to the formula's own position.
uint16_t word_for(int position, int own, bool absolute) {
  return absolute ? static_cast<uint16_t>(position)
                  : static_cast<uint16_t>(0x8000 | ((position - own) & 0x3FFF));
}

std::string column_name(int c) {  // from 0
  std::string s;
  if (c >= 26) s += static_cast<char>('A' + c / 26 - 1);
  s += static_cast<char>('A' + c % 26);
  return s;
}

std::string ref_text(int col, bool col_abs, int row, bool row_abs) {
  return (col_abs ? "$" : "") + column_name(col) + (row_abs ? "$" : "") + std::to_string(row + 1);
}

// Formulas (A + B) * SUM(C..D) over references near the formula's cell.
Bytes generated_sheet() {
  std::mt19937 rng(3);
  Bytes file;
  record(file, 0x0000, {0x06, 0x04});
  for (int n = 0; n < 300; ++n) {
    const int col = 10 + n % 20, row = 100 + n;
    Bytes code;
    auto ref = [&](uint8_t op) {
      const int c = col + static_cast<int>(rng() % 19) - 9,
                r = row + static_cast<int>(rng() % 19) - 9;
      code.push_back(op);
      put_word(code, word_for(c, col, rng() % 3 == 0));
      put_word(code, word_for(r, row, rng() % 3 == 0));
      return std::pair{c, r};
    };
    ref(0x01);
    ref(0x01);
    code.push_back(0x09);
    code.push_back(0x02);
    const int c1 = col - static_cast<int>(rng() % 9), r1 = row - static_cast<int>(rng() % 9);
    const int c2 = c1 + static_cast<int>(rng() % 5), r2 = r1 + static_cast<int>(rng() % 5);
    put_word(code, word_for(c1, col, rng() % 2 == 0));
    put_word(code, word_for(r1, row, rng() % 2 == 0));
    put_word(code, word_for(c2, col, rng() % 2 == 0));
    put_word(code, word_for(r2, row, rng() % 2 == 0));
    code.insert(code.end(), {0x50, 0x01, 0x0B, 0x03});
    Bytes body{0xFF};
    put_word(body, static_cast<uint16_t>(col));
    put_word(body, static_cast<uint16_t>(row));
    for (int i = 0; i < 8; ++i) body.push_back(0);
    put_word(body, static_cast<uint16_t>(code.size()));
    body.insert(body.end(), code.begin(), code.end());
    record(file, 0x0010, body);
  }
  put_word(file, 0x0001);
  put_word(file, 0);
  return file;
}

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The value after `key` in `text` from `from` on, or "" when it is not there.
std::string value_after(const std::string& text, const std::string& key, size_t from = 0) {
  const size_t at = text.find(key, from);
  if (at == std::string::npos) return "";
  const size_t start = at + key.size();
  return text.substr(start, text.find_first_of(",)", start) - start);
}

int number_after(const std::string& text, const std::string& key) {
  const std::string v = value_after(text, key);
  return v.empty() ? -1 : std::stoi(v);
}

// One reference of a wks2raw token: `prefix` is "" for a cell, "start-" or
// "end-" for a range corner.
std::string token_reference(const std::string& token, const std::string& prefix) {
  const std::string k = "librevenge:" + prefix;
  return ref_text(
      number_after(token, k + "column: "), value_after(token, k + "column-absolute: ") == "true",
      number_after(token, k + "row: "), value_after(token, k + "row-absolute: ") == "true");
}

// The references of each formula cell as wks2raw lists them, by "col,row".
std::map<std::string, std::vector<std::string>> peer_references(const std::string& raw) {
  std::map<std::string, std::vector<std::string>> out;
  const std::string cell_type = "librevenge:type: librevenge-cell";
  std::istringstream in(raw);
  for (std::string line; std::getline(in, line);) {
    const size_t formula = line.find("librevenge:formula: ");
    if (line.find("openSheetCell(") == std::string::npos || formula == std::string::npos) continue;
    const size_t row_at = line.rfind("librevenge:row: ");
    const std::string key = value_after(line.substr(0, formula), "librevenge:column: ") + "," +
                            value_after(line, "librevenge:row: ", row_at);
    std::vector<std::string>& refs = out[key];
    for (size_t at = line.find(cell_type, formula); at != std::string::npos;
         at = line.find(cell_type, at + 1)) {
      const size_t open = line.rfind('(', at);
      const std::string token = line.substr(open, at - open);
      if (line.compare(at + cell_type.size(), 1, "s") == 0) {
        refs.push_back(token_reference(token, "start-"));
        refs.push_back(token_reference(token, "end-"));
      } else {
        refs.push_back(token_reference(token, ""));
      }
    }
  }
  return out;
}

// The references in a readable formula: [$]letters[$]digits standing alone.
std::vector<std::string> text_references(const std::string& text) {
  std::vector<std::string> out;
  auto upper = [&](size_t i) { return i < text.size() && text[i] >= 'A' && text[i] <= 'Z'; };
  auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  for (size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && (upper(i - 1) || text[i - 1] == '$')) continue;
    size_t j = i;
    if (j < text.size() && text[j] == '$') ++j;
    const size_t letters = j;
    while (upper(j)) ++j;
    if (j == letters || j - letters > 2) continue;
    if (j < text.size() && text[j] == '$') ++j;
    const size_t digits = j;
    while (digit(j)) ++j;
    if (j == digits) continue;
    out.push_back(text.substr(i, j - i));
    i = j - 1;
  }
  return out;
}

TEST(Peers, FormulaReferencesAgreeWithWks2raw) {
  if (run("command -v wks2raw").empty()) GTEST_SKIP() << "wks2raw (libwps-tools) not installed";
  char pattern[] = "/tmp/korshen_peer_XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string path = dir + "/REFS.WK1";
  const Bytes file = generated_sheet();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const auto peer = peer_references(run("wks2raw " + path + " 2>/dev/null"));

  host::Session s({&korshen::program()});
  ASSERT_TRUE(s.command("TOLVACALC"));
  ASSERT_TRUE(s.command("KORSHEN"));
  ASSERT_TRUE(s.load(path));
  size_t compared = 0;
  for (const host::Cell& c : s.cells()) {
    ASSERT_TRUE(c.is_formula());
    const std::vector<uint8_t> code = c.code();
    const std::string text = sheet::formula_text(code.data(), code.size());
    const std::vector<std::string> ours = text_references(text);
    const auto found = peer.find(std::to_string(c.column - 1) + "," + std::to_string(c.row - 1));
    ASSERT_NE(found, peer.end()) << text;
    EXPECT_EQ(ours, found->second) << text;
    ++compared;
  }
  EXPECT_EQ(compared, 300u);
  std::filesystem::remove_all(dir);
}

// The generated sheet saved by KORSHEN: wks2raw finds the same references
// in the saved file as in the one it came from.
TEST(Peers, SavedReferencesAgreeWithWks2raw) {
  if (run("command -v wks2raw").empty()) GTEST_SKIP() << "wks2raw (libwps-tools) not installed";
  char pattern[] = "/tmp/korshen_peer_XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const Bytes file = generated_sheet();
  std::ofstream(dir + "/REFS.WK1", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  host::Session s({&korshen::program()});
  ASSERT_TRUE(s.command("TOLVACALC"));
  ASSERT_TRUE(s.command("KORSHEN"));
  ASSERT_TRUE(s.load_path(dir + "/REFS.WK1"));
  ASSERT_TRUE(s.save_path(dir + "/SAVED.WK1"));
  const auto before = peer_references(run("wks2raw " + dir + "/REFS.WK1 2>/dev/null"));
  const auto after = peer_references(run("wks2raw " + dir + "/SAVED.WK1 2>/dev/null"));
  EXPECT_EQ(before.size(), 300u);
  EXPECT_EQ(after, before);
  std::filesystem::remove_all(dir);
}

// Column offsets to the left, in both forms files hold them (the offset's
// low 8 bits, and 14 bits), load alike and are saved in the 8-bit form,
// which gnumeric reads as the cells meant (it takes 14 bits of a negative
// column offset as a far column). Row offsets stay 14 bits: gnumeric reads
// a relative row as a sign bit (bit 12) and a magnitude, where LibreOffice,
// libwps and KORSHEN read two's complement, so no row form serves both; the
// formulas here look only at their own row and the rows below.
TEST(Peers, SavedColumnOffsetsReadRightByGnumeric) {
  if (run("command -v ssconvert").empty()) GTEST_SKIP() << "ssconvert (gnumeric) not installed";
  char pattern[] = "/tmp/korshen_peer_XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string in = std::string(SUITE_SOURCE_DIR) + "/tests/korshen/data/LEFTREFS.WKS";
  host::Session s({&korshen::program()});
  ASSERT_TRUE(s.command("TOLVACALC"));
  ASSERT_TRUE(s.command("KORSHEN"));
  ASSERT_TRUE(s.load_path(in));
  ASSERT_TRUE(s.save_path(dir + "/SAVED.WKS"));
  std::ifstream saved(dir + "/SAVED.WKS", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(saved)),
                          std::istreambuf_iterator<char>());
  // C2: A2*B2, written as two columns left and one column left.
  EXPECT_NE(bytes.find(std::string("\x01\xFE\x80\x00\x80\x01\xFF\x80\x00\x80\x0B", 11)),
            std::string::npos);
  EXPECT_EQ(bytes.find(std::string("\xFE\xBF", 2)), std::string::npos);
  const std::string csv =
      run("cd " + dir + " && ssconvert --recalc SAVED.WKS out.csv >/dev/null 2>&1 && cat out.csv");
  EXPECT_EQ(csv, "a,b,c,d\n3,4,12,24\n5,6,30,24\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
