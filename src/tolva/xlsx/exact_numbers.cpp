// Exact number texts for a workbook libxlsxwriter writes (see
// exact_numbers.h).
#include "tolva/xlsx/exact_numbers.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace xlsx {

bool needs_exact_text(double value, std::string* exact) {
  char text[64];
  std::snprintf(text, sizeof text, "%.16G", value);
  if (std::strtod(text, nullptr) == value) return false;
  const auto r = std::to_chars(text, text + sizeof text, value);
  exact->assign(text, r.ptr);
  return true;
}

}  // namespace xlsx
