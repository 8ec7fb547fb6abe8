// End to end through tolva: an inventory file whose keys are out of order
// is imported and sorted by key; each quantity formula (its value divided by
// the Fraction cell of its own row) still points at its own row afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/support.h"
#include "fixture_files.h"
#include "korbalt/layouts.h"
#include "sheet/formula_text.h"
#include "tolva/jsonl.h"

namespace {

using korbalt::fixture::Entry;
using korbalt::fixture::ExpectedCell;

const std::string kBin = SUITE_BIN_DIR;

std::string hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

// The dump line of an expected cell (its texts are plain ASCII), a
// formula with its code and its readable text.
std::string dump_line(const ExpectedCell& c) {
  std::string s = "{\"cell\":\"" + tolva::column_name(c.column) + std::to_string(c.row) +
                  "\",\"row\":" + std::to_string(c.row) + ",\"col\":" + std::to_string(c.column) +
                  ",\"kind\":" + std::to_string(c.kind);
  if ((c.kind & 0x80) == 0) return s + ",\"label\":\"" + c.text + "\"}\n";
  s += ",\"dec\":" + std::to_string(c.decimals) + ",\"fmt\":" + std::to_string(c.format);
  if (c.kind == 0x81) {
    std::vector<uint8_t> code = c.code;
    code.push_back(0);
    return s + ",\"value\":0.0,\"code\":\"" + hex(c.code) + "\",\"formula\":\"" +
           sheet::formula_text(code.data(), code.size()) + "\"}\n";
  }
  return s + ",\"number\":\"" + c.text + "\"}\n";
}

TEST(KorbaltSort, QuantityFormulasPointAtTheirOwnRowAfterTheSort) {
  // Both releases of the inventory file.
  for (int layout : {3, 9}) {
    const std::string name = korbalt::kNames[layout];
    SCOPED_TRACE(name);
    // Keys C, A, (deleted), D, B: the rows come out A, B, C, D.
    const std::vector<Entry> unsorted = {
        {'1', "C-30", 0}, {'1', "A-10", 1}, {'0', "E-50", 2}, {'1', "D-40", 2}, {'1', "B-20", 0}};
    const std::vector<Entry> sorted = {
        {'1', "A-10", 1}, {'1', "B-20", 0}, {'1', "C-30", 0}, {'1', "D-40", 2}};
    const korbalt::fixture::Files files = korbalt::fixture::make_files(layout, unsorted);
    testing_support::TempDir dir;
    std::string key_name = name;
    key_name.replace(key_name.size() - 3, 3, "KEY");
    testing_support::write_file(dir.file(name), files.data);
    testing_support::write_file(dir.file(key_name), files.keys);

    // What an import of the keys in order gives: every quantity formula
    // refers to column 5 of its own row.
    std::string expected;
    size_t quantities = 0;
    for (const ExpectedCell& c : korbalt::fixture::heading_cells(layout)) expected += dump_line(c);
    for (const ExpectedCell& c : korbalt::fixture::make_files(layout, sorted).cells) {
      expected += dump_line(c);
      if (c.kind == 0x81 && c.code.size() >= 5 && c.code[c.code.size() - 5] == 0x84) {
        EXPECT_EQ(c.code[c.code.size() - 4] | (c.code[c.code.size() - 3] << 8), c.row);
        ++quantities;
      }
    }
    EXPECT_EQ(quantities, 4u * 10);  // ten quantity fields a record

    const testing_support::RunResult r =
        testing_support::run(dir.path(), kBin + "/tolva dump --no-recalc " + name);
    EXPECT_EQ(r.status, 0);
    const size_t settings = r.out.find("{\"settings\":");
    ASSERT_NE(settings, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(0, settings), expected);
  }
}

}  // namespace
