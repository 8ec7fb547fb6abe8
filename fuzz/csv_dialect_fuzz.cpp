// tolva's delimited text in its dialects: byte 0 chooses the delimiter (0
// guessed from the first lines, else one of , ; tab |) and whether the text
// is taken as UTF-8 (checked) or as code page 1252; the rest is the file.
// A file that is not UTF-8 must be refused with a reason, the guess must
// be one of the four from at most the lines it looks at, and the text is
// read with the delimiter.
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
  if (!tolva::csv_bytes_to_utf8(bytes, page, &text, &why)) {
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
  (void)tolva::read_csv(text, charset, &read, &why, delimiter);
  return 0;
}
