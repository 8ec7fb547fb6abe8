#include "addin/face.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace addin {

const FileFormat* find_format(const Face& face, const std::string& extension) {
  for (uint8_t i = 0; i < face.format_count; ++i) {
    if (extension == face.formats[i].extension) return &face.formats[i];
  }
  return nullptr;
}

std::string extension_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

bool text_head(const FileHead& head) {
  return std::memchr(head.bytes, 0, head.count) == nullptr;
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
