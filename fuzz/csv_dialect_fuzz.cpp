// tolva's delimited text in its dialects: byte 0 chooses the delimiter (0
// guessed from the first lines, else one of , ; tab |) and whether the text
// is taken as UTF-8 (checked) or as code page 1252; the rest is the file.
// A file that is not UTF-8 must be refused with a reason, the guess must
// be one of the four from at most the lines it looks at, and the text is
// read with the delimiter. The file taken a piece at a time (the pieces'
// length from the choice byte's top bits), as a file is read, must give the
// same text or the same refusal, and its text read a piece at a time the
// same cells or the same refusal.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tolva/codepage.h"
#include "tolva/csv.h"
#include "tolva/csv_dialect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string text, why;
  const tolva::CodePageInfo* page = (choice & 0x10) ? tolva::find_code_page("cp1252") : nullptr;
  const bool whole = tolva::csv_bytes_to_utf8(bytes, page, &text, &why);
  const size_t piece = 1 + (choice >> 5) * 3;
  tolva::CsvBytesToUtf8 pieces;
  std::string pieced, pieced_why;
  bool ok = pieces.start(page, &pieced_why);
  for (size_t at = 0; ok && (at < bytes.size() || at == 0); at += piece) {
    const std::string_view next = bytes.substr(std::min(at, bytes.size()), piece);
    ok = pieces.take(next, at + piece >= bytes.size(), &pieced, &pieced_why);
  }
  if (ok != whole || (ok && pieced != text) || (!ok && pieced_why != why)) std::abort();
  if (!whole) {
    if (why.empty()) std::abort();
    return 0;
  }
  char delimiter = tolva::kDelimiters[(choice & 0x0F) % 5 == 0 ? 0 : (choice & 0x0F) % 5 - 1];
  if ((choice & 0x0F) % 5 == 0) {
    const tolva::DelimiterGuess guess = tolva::guess_delimiter(text);
    if (std::string_view(",;\t|").find(guess.delimiter) == std::string_view::npos) std::abort();
    if (guess.lines > tolva::kSniffLines) std::abort();
    delimiter = guess.delimiter;
  }
  const tolva::Charset charset;
  tolva::CsvRead read;
  const bool read_whole = tolva::read_csv(text, charset, &read, &why, delimiter);
  size_t at = 0;
  const tolva::CsvPieces text_pieces = [&](std::string* out, bool* last, std::string*) {
    out->assign(std::string_view(text).substr(std::min(at, text.size()), piece));
    at += piece;
    *last = at >= text.size();
    return true;
  };
  tolva::CsvRead read_pieced;
  std::string read_why;
  const bool read_ok = tolva::read_csv(text_pieces, charset, &read_pieced, &read_why, delimiter);
  if (read_ok != read_whole || read_pieced.cells.size() != read.cells.size() ||
      (!read_ok && read_why != why)) {
    std::abort();
  }
  for (size_t i = 0; i < read.cells.size(); ++i) {
    const tolva::CsvCell &a = read.cells[i], &b = read_pieced.cells[i];
    if (a.row != b.row || a.column != b.column || a.text != b.text || a.length != b.length) {
      std::abort();
    }
  }
  return 0;
}
