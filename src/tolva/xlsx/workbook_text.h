// Texts of the sheet's settings in an .xlsx workbook's terms: the header
// and footer codes, and range names as defined names.
#pragma once

#include <string>
#include <string_view>

namespace xlsx {

// Excel's limit on the length of a header or footer.
constexpr size_t kMaxHeaderText = 255;

// A header or footer of the spreadsheet (UTF-8; "|" parts it into a left,
// a centred and a right part; %P the page number, %D the date, %% a percent
// sign, "%" and any other character that character) as Excel's codes
// (&L, &C, &R, &P, &D, && for an ampersand). `*cut` is set when the text
// had to be cut to Excel's 255 characters.
std::string excel_header(std::string_view text, bool* cut);

// A range name (UTF-8) as a defined name Excel takes: letters, digits, "_"
// and "." kept, every other character "_"; "_" put in front of a name
// that does not begin with a letter or "_" or that reads as a cell
// reference (A1, IV65536, R1C1, R, C); at most 255 characters.
std::string excel_name(std::string_view name);

}  // namespace xlsx
