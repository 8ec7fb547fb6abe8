// Moving a formula cell to another row, as a sort does: the spreadsheet's
// formula code holds every reference resolved, with flags for an absolute
// row (bit 0) and an absolute column (bit 1). A relative reference keeps its
// place relative to its own cell, so when the cell moves by d rows each
// relative row (of a cell reference or of a range corner) moves by d too;
// absolute rows stay.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Moves the relative rows of the formula code at `code` by `delta`. `size`
// counts the code with its final NUL (the code of a formula CellRecord runs
// from offset 16 to the byte before the trailing length word). The code is
// walked operand by operand: cell references, ranges, numbers, function
// calls with their arguments and the bare ranges of the functions that take
// one. A reference moved off the sheet (above row 1 or below row 65535)
// becomes the invalid reference (row 0, column 0, flags 0), both corners of a
// range so moved too; a range whose first row comes below its last gets its
// rows swapped, each with its absolute-row flag. The invalid reference stays
// as it is. Returns false, with the code unchanged, when it cannot be walked
// (a byte that is no type byte where an operand begins, an operand that runs
// into the final NUL, an argument not ended by "," or ")", bytes after the
// formula's end).
bool move_relative_rows(uint8_t* code, size_t size, int32_t delta);

}  // namespace host
