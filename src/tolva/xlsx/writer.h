// tolva's .xlsx writer: the session's sheet (its host::SheetView) as an Office Open XML
// workbook of one worksheet, "Sheet1", written through libxlsxwriter in its
// constant-memory mode (the sheet's cells come in row-then-column order, so
// each row is written out as soon as the next begins).
//
// Every cell at its row and column: labels as strings (their text from the
// sheet's code page to UTF-8, their alignment prefix as the cell's
// alignment; a line break in one, CR LF or a lone CR, as the LF a cell
// holds, the cell wrapping its text), numbers as numbers, formulas as Excel
// formulas (formula.h) with the value the sheet holds cached; a label
// loaded in place of a formula the worksheet reader could not convert, as
// the number the worksheet stored for it where one is kept
// (host::CellValues). A formula
// with no counterpart is written as its value. A value that is not a
// finite number (the sheet's ERR and NA, infinities) is an error value,
// cached as such: #N/A for NaN (the formula NA()), #NUM! for an infinity
// (a formula that overflows). The settings: column widths (hidden
// columns hidden), the cells' formats and the default format as number
// formats, range names as defined names, title rows and columns as frozen
// panes, the print range, the margins, header and footer, the cursor as
// the active cell, protection.
//
// libxlsxwriter writes the workbook and its own temporary files in the
// user's TMPDIR (else /tmp); the workbook is read back from there, checked
// part by part and copied into a temporary file beside the target
// (package.h), which replaces the target only when the whole workbook was
// written. Any write that failed on the way fails the save, the target
// untouched.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "host/sheet_view.h"

namespace xlsx {

// What a workbook does not carry as the sheet had it.
enum class Loss {
  kFormulaAsValue,  // no counterpart (detail: the function), too long, malformed
  kNotFinite,       // a value that is no finite number, written as an error value
  kNameChanged,     // a range name written under another name
  kNameDropped,     // a range name Excel does not take (a duplicate, no range)
  kHeaderCut,       // a header or footer cut to 255 characters
  kTextCut,         // a memo text cut to Excel's 32,767 characters
};

struct WriteOptions {
  // The sheet's text (labels, names, header and footer) as UTF-8.
  std::function<std::string(std::string_view)> to_utf8;
  // Called for each loss: `place` the cell ("B7") or the name, `detail` why.
  std::function<void(Loss, const std::string& place, const std::string& detail)> loss;
  // Texts kept beside labels (the memo texts of a table, by row << 8 |
  // column): written in place of the label.
  const std::map<uint32_t, std::string>* texts = nullptr;
};

struct WriteResult {
  bool ok = false;
  std::string error;  // why, when not ok
  size_t cells = 0;   // cells written
};

// Whether this build has the writer (libxlsxwriter was found when it was
// configured); without it write_workbook refuses with a reason.
bool writer_available();

WriteResult write_workbook(const host::SheetView& view, const std::string& path,
                           const WriteOptions& options);

}  // namespace xlsx
