// The dialects of delimited text tolva reads and writes: the delimiter
// (comma, semicolon, tab or bar: given, taken from the extension .tsv, or
// found from the file's first lines) and the file's own encoding (UTF-8
// with or without a byte order mark, or a code page named with
// --csv-encoding).
//
// The delimiter is guessed from up to kSniffLines lines outside quotes: the
// candidate that appears the same number of times (at least once) on the
// most lines wins, ties going to the one that appears more often, then to
// the order comma, semicolon, tab, bar. The guess is sure when the winner
// splits every line read the same way and no other candidate does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tolva/codepage.h"

namespace tolva {

constexpr char kDelimiters[] = ",;\t|";
constexpr size_t kSniffLines = 20;

struct DelimiterGuess {
  char delimiter = ',';
  bool sure = true;  // false: the lines would be split differently by another
  size_t lines = 0;  // lines looked at
};

// Guesses the delimiter of UTF-8 (or any ASCII-compatible) text.
DelimiterGuess guess_delimiter(std::string_view text);

// "," ";" "tab" "|" as the user names them ("\t", "tab", "semicolon", ...);
// 0 when `name` names none.
char delimiter_named(std::string_view name);
// The delimiter's name in messages: "comma", "semicolon", "tab", "bar".
const char* delimiter_name(char delimiter);

// The file's bytes as UTF-8: without a byte order mark, through `encoding`
// when one is given, else checked as UTF-8. False with the first place
// that is not UTF-8 (line, column and byte offset, the bytes) and the
// pointer to --csv-encoding.
bool csv_bytes_to_utf8(std::string_view bytes, const CodePageInfo* encoding, std::string* utf8,
                       std::string* why);

// The same for a file given a piece at a time: each piece's bytes as UTF-8
// (a character cut by the piece's end waits for the next piece), the
// places of the message counted from the file's start.
class CsvBytesToUtf8 {
 public:
  // False with the reason when `encoding` cannot be loaded.
  bool start(const CodePageInfo* encoding, std::string* why);
  // The next `bytes` (`last`: the file ends with them) appended to `*utf8`.
  bool take(std::string_view bytes, bool last, std::string* utf8, std::string* why);

 private:
  bool converting_ = false;
  Charset charset_;
  bool first_ = true;
  std::string carry_;  // a character's first bytes, cut by a piece's end
  size_t line_ = 1, column_ = 1, offset_ = 0;
};

// The first place where `text` is not valid UTF-8 (its byte offset), or
// npos.
size_t first_bad_utf8(std::string_view text);

}  // namespace tolva
