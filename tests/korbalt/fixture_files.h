// Generated key and data files of the accounting package, for any of the
// thirteen layouts, with the cells an import must give for them. Every field
// of a record takes one of three sample values of its conversion (the edge
// values: 0xFFFF, -1, the dates 890315, 50115 and 0, the character 3, the
// type flag "1", the double 0, texts with and without their NUL), chosen by
// the entry and the field, so three live entries give every field all three.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korbalt::fixture {

struct ExpectedCell {
  uint16_t row = 0;
  uint8_t column = 0;
  uint8_t kind = 0;
  uint8_t decimals = 0;       // value cells
  uint8_t format = 0;         // value cells
  std::string text;           // label or number text
  std::vector<uint8_t> code;  // formula code without its NUL
};

struct Entry {
  uint8_t status;   // '1' live
  std::string key;  // the key text (a key filling the whole entry has no NUL)
  int variant;      // which sample values its fields take
};

struct Files {
  std::string keys;
  std::string data;
  // Rows 4 on: the cells of the live entries, in entry order from row 4.
  std::vector<ExpectedCell> cells;
};

Files make_files(int layout, const std::vector<Entry>& entries);

// Rows 1 and 3: the title and the headings.
std::vector<ExpectedCell> heading_cells(int layout);

// A whole file's bytes (empty when it cannot be read), and a file written.
std::string slurp(const std::string& path);
void spit(const std::string& path, const std::string& data);

// The three entries most tests use: two live ones around a deleted one,
// then a third live one and one of another status, keys in sorted order.
std::vector<Entry> standard_entries();

}  // namespace korbalt::fixture
