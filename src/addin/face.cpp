#include "addin/face.h"

#include <cstdio>

namespace addin {

const FileFormat* find_format(const Face& face, const std::string& extension) {
  for (uint8_t i = 0; i < face.format_count; ++i) {
    if (extension == face.formats[i].extension) return &face.formats[i];
  }
  return nullptr;
}

std::string with_commas(unsigned long long n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string hex_text(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

}  // namespace addin
