#include "tolva/csv_dialect.h"

#include <cstdio>
#include <cstring>

namespace tolva {
namespace {

constexpr size_t kCandidates = sizeof kDelimiters - 1;

struct DelimiterName {
  char delimiter;
  const char* name;
  const char* aliases;  // other names, separated by blanks
};
const DelimiterName kDelimiterNames[] = {
    {',', "comma", ", comma"},
    {';', "semicolon", "; semicolon"},
    {'\t', "tab", "\\t tab"},
    {'|', "bar", "| bar pipe"},
};

// The counts of each candidate on each of the first lines, outside quotes.
size_t count_lines(std::string_view text, size_t counts[kSniffLines][kCandidates]) {
  size_t line = 0;
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size() && line < kSniffLines; ++i) {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == '\n' || c == '\r')) {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (any) ++line;
      any = false;
    } else {
      any = true;
      if (quoted) continue;
      const char* at = std::strchr(kDelimiters, c);
      if (c != '\0' && at != nullptr) ++counts[line][at - kDelimiters];
    }
  }
  if (any && line < kSniffLines) ++line;
  return line;
}

}  // namespace

DelimiterGuess guess_delimiter(std::string_view text) {
  size_t counts[kSniffLines][kCandidates] = {};
  DelimiterGuess guess;
  guess.lines = count_lines(text, counts);
  if (guess.lines == 0) return guess;
  // For each candidate: the count most lines share, and on how many.
  size_t agree[kCandidates] = {}, total[kCandidates] = {};
  bool even[kCandidates] = {};
  for (size_t d = 0; d < kCandidates; ++d) {
    size_t best_lines = 0, best_count = 0;
    for (size_t l = 0; l < guess.lines; ++l) {
      total[d] += counts[l][d];
      if (counts[l][d] == 0) continue;
      size_t same = 0;
      for (size_t m = 0; m < guess.lines; ++m) same += counts[m][d] == counts[l][d];
      if (same > best_lines || (same == best_lines && counts[l][d] > best_count)) {
        best_lines = same;
        best_count = counts[l][d];
      }
    }
    agree[d] = best_lines;
    even[d] = best_lines == guess.lines;
  }
  size_t winner = kCandidates;
  for (size_t d = 0; d < kCandidates; ++d) {
    if (agree[d] == 0) continue;
    if (winner == kCandidates || agree[d] > agree[winner] ||
        (agree[d] == agree[winner] && total[d] > total[winner])) {
      winner = d;
    }
  }
  if (winner == kCandidates) return guess;  // one column: a comma is as good as any
  guess.delimiter = kDelimiters[winner];
  guess.sure = even[winner];
  for (size_t d = 0; d < kCandidates && guess.sure; ++d) {
    if (d != winner && even[d]) guess.sure = false;
  }
  // A single line splits evenly by whatever it holds: sure only when one
  // candidate appears.
  if (guess.lines == 1) {
    size_t present = 0;
    for (size_t d = 0; d < kCandidates; ++d) present += total[d] > 0;
    guess.sure = present == 1;
  }
  return guess;
}

char delimiter_named(std::string_view name) {
  if (name.size() == 1 && std::strchr(kDelimiters, name[0]) && name[0] != '\0') return name[0];
  for (const DelimiterName& d : kDelimiterNames) {
    std::string_view aliases = d.aliases;
    while (!aliases.empty()) {
      const size_t blank = aliases.find(' ');
      if (aliases.substr(0, blank) == name) return d.delimiter;
      aliases = blank == std::string_view::npos ? "" : aliases.substr(blank + 1);
    }
  }
  return 0;
}

const char* delimiter_name(char delimiter) {
  for (const DelimiterName& d : kDelimiterNames) {
    if (d.delimiter == delimiter) return d.name;
  }
  return "comma";
}

size_t first_bad_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const size_t at = i;
    if (next_utf8(text, i) == 0xFFFD) {
      // U+FFFD itself, written out, is valid.
      if (!(i - at == 3 && text.substr(at, 3) == "\xEF\xBF\xBD")) return at;
    }
  }
  return std::string_view::npos;
}

bool CsvBytesToUtf8::start(const CodePageInfo* encoding, std::string* why) {
  converting_ = encoding != nullptr;
  return !converting_ || charset_.load(*encoding, why);
}

bool CsvBytesToUtf8::take(std::string_view piece, bool last, std::string* utf8, std::string* why) {
  std::string joined;
  std::string_view bytes = piece;
  if (!carry_.empty()) {
    joined = carry_ + std::string(piece);
    carry_.clear();
    bytes = joined;
  }
  if (first_) {
    // The byte order mark, once its three bytes are at hand.
    if (!last && bytes.size() < 3 && std::string_view("\xEF\xBB\xBF").starts_with(bytes)) {
      carry_.assign(bytes);
      return true;
    }
    first_ = false;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
      bytes.remove_prefix(3);
    }
  }
  if (converting_) {
    *utf8 += charset_.to_utf8(bytes);
    return true;
  }
  // A character whose bytes go on in the next piece waits for them.
  if (!last) {
    size_t lead = bytes.size();
    for (size_t k = 0; k < 3 && lead > 0; ++k) {
      --lead;
      if ((uint8_t(bytes[lead]) & 0xC0) != 0x80) break;
    }
    if (lead < bytes.size()) {
      const uint8_t b = uint8_t(bytes[lead]);
      const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (lead + length > bytes.size()) {
        carry_.assign(bytes.substr(lead));
        bytes = bytes.substr(0, lead);
      }
    }
  }
  const size_t bad = first_bad_utf8(bytes);
  const size_t counted = bad == std::string_view::npos ? bytes.size() : bad;
  for (size_t i = 0; i < counted; ++i) {
    if (bytes[i] == '\n') {
      ++line_;
      column_ = 1;
    } else if ((uint8_t(bytes[i]) & 0xC0) != 0x80) {
      ++column_;
    }
  }
  if (bad == std::string_view::npos) {
    offset_ += bytes.size();
    utf8->append(bytes);
    return true;
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%02X", unsigned(uint8_t(bytes[bad])));
  *why = "not UTF-8: line " + std::to_string(line_) + ", column " + std::to_string(column_) +
         " (byte " + std::to_string(offset_ + bad) + ") holds " + hex +
         "; --csv-encoding names the file's code page (latin1, cp1252, cp850 ...)";
  return false;
}

bool csv_bytes_to_utf8(std::string_view bytes, const CodePageInfo* encoding, std::string* utf8,
                       std::string* why) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (encoding != nullptr) {
    Charset charset;
    if (!charset.load(*encoding, why)) return false;
    *utf8 = charset.to_utf8(bytes);
    return true;
  }
  const size_t bad = first_bad_utf8(bytes);
  if (bad == std::string_view::npos) {
    utf8->assign(bytes);
    return true;
  }
  size_t line = 1, column = 1;
  for (size_t i = 0; i < bad; ++i) {
    if (bytes[i] == '\n') {
      ++line;
      column = 1;
    } else if ((uint8_t(bytes[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%02X", unsigned(uint8_t(bytes[bad])));
  *why = "not UTF-8: line " + std::to_string(line) + ", column " + std::to_string(column) +
         " (byte " + std::to_string(bad) + ") holds " + hex +
         "; --csv-encoding names the file's code page (latin1, cp1252, cp850 ...)";
  return false;
}

}  // namespace tolva
