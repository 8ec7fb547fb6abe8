// The last step of an .xlsx save: the workbook that libxlsxwriter wrote (a
// zip package) is read back whole and copied to the file that takes the
// target's place, so that a workbook is never put in place unless every
// part of it reads back as it was written.
//
// The package is read from its central directory: each entry's local
// header must stand where the directory says, its data must inflate to the
// size and check sum the directory gives, ending where its compressed size
// ends, and each XML part must end with the end tag of the element it
// begins with. The sheet part must hold as many cells as were written. Any
// write libxlsxwriter could not make (a temporary file of its own cut short
// by a full disk or a file-size limit, the package itself cut) shows here.
//
// The copy is the same package, entry by entry, with two fix-ups of the
// sheet part: cells whose formula's cached value is an error (written by the
// library as a string result, t="str") get the error type (t="e"), so that
// readers that do not recalculate show the error and not a text; and cells
// whose number the library's 16 digits do not hold get their exact text
// (exact_numbers.h).
#pragma once

#include <cstddef>
#include <string>

#include "tolva/xlsx/exact_numbers.h"

namespace xlsx {

struct PackageCheck {
  const char* sheet_part = "xl/worksheets/sheet1.xml";
  std::string written_in;                   // the folder it was written in, for the reasons
  size_t cells = 0;                         // cell elements the sheet part holds
  bool error_values = false;                // cached string results are error values
  const ExactTexts* exact_texts = nullptr;  // cells whose <v> text is replaced
};

// Reads the package from the file descriptor `in` (open for reading),
// checks it and writes the copy to `out` (an empty file open for writing).
// False with the reason in `*why`.
bool copy_checked_package(int in, int out, const PackageCheck& check, std::string* why);

}  // namespace xlsx
