// Round trips of generated tables of every field type, in both layouts:
// load -> save -> load gives the same cells, and save -> load -> save the
// same bytes.
#include <gtest/gtest.h>

#include <random>

#include "fake_ports.h"
#include "kordave/dbf_reader.h"
#include "kordave/dbf_writer.h"

namespace kordave_test {
namespace {

struct Loaded {
  bool ok;
  std::vector<std::string> cells;
  std::vector<SheetCell> sheet;
};

Loaded load(const Bytes& file) {
  BufferLoadPort port(file);
  Loaded result{kordave::load_database(port), port.cells, {}};
  for (const std::vector<uint8_t>& record : port.records) {
    result.sheet.push_back({kordave::get_word(record.data() + 2), record[4], record});
  }
  return result;
}

Bytes save(const std::vector<SheetCell>& sheet, int version) {
  BufferSavePort port(sheet);
  EXPECT_TRUE(kordave::save_database(port, version));
  return port.out;
}

// A generated file with fields of every type and values that keep their
// type when written back (a text field never holds only one logical
// character or, in version 3, only eight digits).
Bytes generate(int version, unsigned seed, int field_count, int record_count) {
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const char types[] = {'C', 'N', 'L', 'D', 'M'};
  std::vector<FieldDef> fields;
  for (int k = 0; k < field_count; ++k) {
    char type = types[pick(version == 3 ? 5 : 3)];
    FieldDef f{"F" + std::to_string(k) + std::string(size_t(pick(8)), 'X'), type, 1, 0};
    if (type == 'C') f.length = 2 + pick(30);
    if (type == 'N') {
      f.length = 4 + pick(12);
      f.decimals = pick(f.length - 2);
    }
    if (type == 'D') f.length = 8;
    if (type == 'M') f.length = 10;
    fields.push_back(f);
  }
  const char text_chars[] = "abcXYZ 019-.,/&";
  std::vector<Bytes> records;
  for (int r = 0; r < record_count; ++r) {
    Bytes record = " ";
    for (const FieldDef& f : fields) {
      Bytes value;
      switch (f.type) {
        case 'C':
          value.push_back('a' + char(pick(26)));  // never one logical character alone
          while (int(value.size()) < f.length) value.push_back(text_chars[pick(15)]);
          break;
        case 'N': {
          std::string digits = std::to_string(pick(100000));
          if (f.decimals > 0) {
            digits = std::to_string(pick(1000)) + "." + std::string(size_t(f.decimals), '7');
          }
          if (pick(3) == 0) digits = "-" + digits;
          if (int(digits.size()) > f.length) digits = digits.substr(0, size_t(f.length));
          if (digits == "-") digits = "0";
          value = std::string(size_t(f.length) - digits.size(), ' ') + digits;
          break;
        }
        case 'L':
          value = std::string(1, "TtFfYyNn?"[pick(9)]);
          break;
        case 'D':
          value = std::to_string(19000101 + pick(1000000));
          break;
        case 'M':
          value = pick(2) ? "          " : std::string(9, ' ') + char('1' + pick(9));
          break;
      }
      record += value;
    }
    records.push_back(record);
  }
  return version == 3 ? dbf3(fields, records) : dbf2(fields, records);
}

class RoundTrip : public ::testing::TestWithParam<std::tuple<int, unsigned>> {};

TEST_P(RoundTrip, KeepsCellsAndBytes) {
  const auto [version, seed] = GetParam();
  const int fields = version == 3 ? 1 + int(seed * 7 % 128) : 1 + int(seed * 5 % 32);
  const Bytes original = generate(version, seed, fields, 1 + int(seed % 40));
  const Loaded first = load(original);
  ASSERT_TRUE(first.ok);
  const Bytes saved = save(first.sheet, version);
  const Loaded second = load(saved);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(first.cells, second.cells);
  const Bytes saved_again = save(second.sheet, version);
  EXPECT_EQ(saved, saved_again);
}

INSTANTIATE_TEST_SUITE_P(Generated, RoundTrip,
                         ::testing::Combine(::testing::Values(2, 3), ::testing::Range(1u, 21u)));

TEST(RoundTrip, DeletedRecordsComeBackAsBlankRecords) {
  const Bytes file = dbf3({{"A", 'C', 2}, {"N", 'N', 3}}, {" ab  1", "*cd  2", " ef  3"});
  const Loaded first = load(file);
  ASSERT_TRUE(first.ok);
  const Bytes saved = save(first.sheet, 3);
  // The empty row is a blank record in its place; the rows stay aligned.
  EXPECT_EQ(saved.substr(saved.size() - 1 - 3 * 4),
            " ab1"
            "    "
            " ef3\x1A");
}

}  // namespace
}  // namespace kordave_test
