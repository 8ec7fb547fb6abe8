// Exact number texts for a workbook libxlsxwriter writes.
//
// libxlsxwriter writes every number with 16 significant digits ("%.16G"),
// and some doubles need 17 to read back as themselves (0.1 + 0.2 is
// 0.30000000000000004, written as 0.3); the packaged library has no option
// for more. The writer notes each such number by its cell, and the copy of
// the finished package (package.h) puts the shortest text that reads back
// as the same double in that cell's <v> element.
#pragma once

#include <map>
#include <string>

namespace xlsx {

// Cells ("D3") and the text each one's <v> element is to hold.
using ExactTexts = std::map<std::string, std::string>;

// Whether the library's 16-digit text of `value` reads back as another
// double; if so `exact` receives the shortest text that reads back as it.
bool needs_exact_text(double value, std::string* exact);

}  // namespace xlsx
