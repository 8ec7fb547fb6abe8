// CSV, tolva's own interchange text beside JSON Lines (RFC 4180, UTF-8):
// fields separated by commas, a field quoted with double quotes when it
// holds a comma, a double quote (doubled inside) or a line end, records
// ended by LF or CR LF.
//
// Writing: one line per row from the first to the last used row, fields
// from the first to the last used column of the sheet; numbers unquoted as
// the sheet holds their text, formulas and binary numbers as their values
// (ERR where not finite, as the sheet shows them) or the formula text,
// labels in UTF-8 through the code page, quoted only when they must be: for
// the characters above and when they would read back as a number. An empty
// label is an empty field, as no cell is. No ^Z and no empty row at the end.
//
// Reading: an unquoted field that is a number by the delimited-text rule
// (blanks, sign, digits with one point, exponent) becomes a number cell;
// any other field a label; an empty unquoted field no cell at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/session.h"
#include "host/sheet_view.h"
#include "host/standin.h"
#include "tolva/codepage.h"

namespace tolva {

struct CsvOptions {
  bool crlf = false;                       // CR LF line ends instead of LF
  bool formula_text = false;               // formulas as their text instead of their value
  char delimiter = ',';                    // between fields (tolva/csv_dialect.h)
  const CodePageInfo* encoding = nullptr;  // of the text written (nullptr: UTF-8)
};

// The sheet as CSV, the memo texts kept beside it in place of their labels,
// the values kept for formulas loaded as labels (host::CellValues) in place
// of theirs.
std::string sheet_csv(const host::SheetView& view, const Charset& charset,
                      const CsvOptions& options = {});

// The longest text a cell read from CSV holds (the field buffer of the
// delimited-text add-in); longer ones are cut.
constexpr size_t kCsvFieldMax = 255;
// The sheet's highest row and column.
constexpr uint32_t kCsvMaxRow = 0xFFFF;
constexpr uint32_t kCsvMaxColumn = 254;

struct CsvCell {
  uint16_t row = 0;
  uint8_t column = 0;
  bool number = false;
  std::string text;   // bytes of the code page (a number: its text, trimmed)
  size_t lost = 0;    // characters of it with no byte in the code page
  size_t length = 0;  // bytes before a cut to kCsvFieldMax (0: not cut)
};

struct CsvRead {
  std::vector<CsvCell> cells;
  size_t lost = 0;  // characters with no byte in the code page ("?")
  size_t cut = 0;   // fields cut to kCsvFieldMax bytes
  // What the reading of the file says beside its cells (a delimiter
  // guessed without certainty), one line each.
  std::vector<std::string> warnings;
};

// Reads CSV text (a UTF-8 byte order mark and a final ^Z are skipped, and
// NUL characters dropped, as a cell's text cannot hold them), its fields
// separated by `delimiter`.
// False, with the line and the reason in `error`, for more fields in a
// record than the sheet has columns, more records than it has rows, or a
// quote opened and never closed.
bool read_csv(std::string_view text, const Charset& charset, CsvRead* out, std::string* error,
              char delimiter = ',');

// The same for a text given a piece at a time: `pieces` puts the next
// UTF-8 text in `*piece` and sets `*last` with the last one, or returns
// false with the reason. The reader holds one piece and one field (at most
// four times kCsvFieldMax bytes: the characters past them are counted for
// the report, not kept), so a file is read through a fixed buffer whatever
// its size. A quote still open at the end of the text is refused with the
// line it opened on.
using CsvPieces = std::function<bool(std::string* piece, bool* last, std::string* why)>;
bool read_csv(const CsvPieces& pieces, const Charset& charset, CsvRead* out, std::string* error,
              char delimiter = ',');

// Puts the cells read into the session's sheet, each checked as StoreCell
// checks it: labels of kind 7 (no alignment of their own), numbers as
// their text with the sheet's default decimals and format, as the
// delimited-text add-in stores them. False (naming the cell) at the first
// refused one.
bool store_csv(host::Session& session, const CsvRead& read, std::string* error);

// True when the text is a number by the delimited-text rule.
bool csv_is_number(std::string_view text);

}  // namespace tolva
