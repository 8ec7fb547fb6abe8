// A sheet for the engine's tests, written by hand: cells by name ("B12"),
// numbers, labels ("'text") and formulas ("=SUM(A1..A3)", read by the
// formula parser into formula code).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/engine.h"
#include "sheet/formula_parse.h"

namespace calc_test {

struct Position {
  uint16_t row;
  uint8_t column;
};

inline Position at(const std::string& name) {
  size_t i = 0;
  unsigned column = 0;
  while (i < name.size() && name[i] >= 'A' && name[i] <= 'Z')
    column = column * 26 + (name[i++] - 'A' + 1);
  return {static_cast<uint16_t>(std::stoul(name.substr(i))), static_cast<uint8_t>(column)};
}

inline std::vector<uint8_t> code_of(const std::string& formula) {
  std::vector<uint8_t> code;
  std::string error;
  EXPECT_TRUE(sheet::parse_formula(formula, &code, &error)) << formula << ": " << error;
  code.push_back(0);
  return code;
}

// Adds the cell `content` describes at `name`: "'..." a label, "=..." a
// formula (stored value `stored`), anything else a number.
inline void put(calc::Engine& e, const std::string& name, const std::string& content,
                calc::Value stored = calc::Value::of(0.0)) {
  const Position p = at(name);
  if (content.empty() || content[0] == '\'') {
    e.add_label(p.row, p.column);
  } else if (content[0] == '=') {
    const std::vector<uint8_t> code = code_of(content.substr(1));
    e.add_formula(p.row, p.column, code.data(), code.size(), stored);
  } else {
    e.add_number(p.row, p.column, calc::Value::of(std::stod(content)));
  }
}

inline std::string shown(calc::Value v) {
  if (v.kind == calc::ValueKind::kErr) return "ERR";
  if (v.kind == calc::ValueKind::kNa) return "NA";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v.number);
  return text;
}

// Whether `v` is `want` (within 1e-12 of it, relative).
inline ::testing::AssertionResult same(calc::Value v, calc::Value want) {
  if (v.kind != want.kind)
    return ::testing::AssertionFailure() << shown(v) << " not " << shown(want);
  if (!v.is_number()) return ::testing::AssertionSuccess();
  const double d = std::fabs(v.number - want.number);
  if (d <= 1e-12 * std::fmax(1.0, std::fabs(want.number))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << shown(v) << " not " << shown(want);
}

}  // namespace calc_test
