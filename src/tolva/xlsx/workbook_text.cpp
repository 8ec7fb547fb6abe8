#include "tolva/xlsx/workbook_text.h"

#include <cctype>

namespace xlsx {
namespace {

constexpr size_t kMaxName = 255;

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Letters then digits (A1 style), or R, C, R1C1 style forms.
bool reads_as_reference(const std::string& n) {
  size_t i = 0;
  while (i < n.size() && is_ascii_letter(n[i])) ++i;
  if (i > 0 && i <= 3 && i < n.size()) {
    size_t j = i;
    while (j < n.size() && is_digit(n[j])) ++j;
    if (j == n.size()) return true;
  }
  std::string u;
  for (char c : n) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (u == "R" || u == "C") return true;
  if (u.empty() || (u[0] != 'R' && u[0] != 'C')) return false;
  // R<digits>C<digits>, R<digits>, C<digits>.
  size_t k = 0;
  auto part = [&](char letter) {
    if (k < u.size() && u[k] == letter) {
      ++k;
      while (k < u.size() && is_digit(u[k])) ++k;
      return true;
    }
    return false;
  };
  part('R');
  part('C');
  return k == u.size();
}

}  // namespace

std::string excel_header(std::string_view text, bool* cut) {
  *cut = false;
  std::string parts[3];
  int part = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '|') {
      if (part < 2) ++part;
      continue;
    }
    std::string& out = parts[part];
    if (c == '%' && i + 1 < text.size()) {
      const char n = text[++i];
      if (n == 'P' || n == 'p') {
        out += "&P";
      } else if (n == 'D' || n == 'd') {
        out += "&D";
      } else if (n == '&') {
        out += "&&";
      } else {
        out += n;
      }
    } else if (c == '%') {
      // A percent sign that ends the text stands for nothing.
    } else if (c == '&') {
      out += "&&";
    } else {
      out += c;
    }
  }
  static const char* const kCodes[3] = {"&L", "&C", "&R"};
  std::string header;
  for (int p = 0; p < 3; ++p) {
    if (parts[p].empty()) continue;
    const std::string piece = kCodes[p] + parts[p];
    // Cut before a character (a UTF-8 lead byte) and never inside an "&"
    // code, so that what is kept stays whole.
    size_t keep = piece.size();
    if (header.size() + keep > kMaxHeaderText) {
      *cut = true;
      keep = kMaxHeaderText > header.size() ? kMaxHeaderText - header.size() : 0;
      while (keep > 0 && (static_cast<unsigned char>(piece[keep]) & 0xC0) == 0x80) --keep;
      size_t amps = 0;
      for (size_t k = keep; k > 0 && piece[k - 1] == '&'; --k) ++amps;
      if (amps % 2 == 1) --keep;
      if (keep <= 2) keep = 0;
    }
    header += piece.substr(0, keep);
    if (*cut) break;
  }
  return header;
}

std::string excel_name(std::string_view name) {
  std::string n;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (is_ascii_letter(c) || is_digit(c) || c == '_' || c == '.') {
      n += c;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      n += '_';  // one "_" for each character, not for each byte
    }
  }
  if (n.empty() || !(is_ascii_letter(n[0]) || n[0] == '_') || reads_as_reference(n)) {
    n = "_" + n;
  }
  if (n.size() > kMaxName) n.resize(kMaxName);
  return n;
}

}  // namespace xlsx
