// A1 names of the sheet's cells, both ways: columns as letters ("A" to "Z",
// "AA" to "IT" for columns 1 to 254; the same rule goes on past 254, as a
// formula may name a column the sheet does not have), rows as decimal
// numbers from 1. The one writer and reader of these names for formula
// text, dumps, reports, the grid and the workbooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sheet {

// Writes the letters of `column` (1 to 702) into `out`; returns how many
// (1 or 2).
size_t put_column_letters(unsigned column, char out[2]);
// The letters as a string, and a cell's name ("B12").
std::string column_letters(unsigned column);
std::string cell_name(unsigned row, unsigned column);

// Reads column letters of either case at `text[at]`, at most `max_letters`
// of them; returns how many were read (0: none) and the column they name in
// `*column` ("A" 1, "AA" 27; a long run of letters gives a number beyond
// every column, never one that wrapped round).
size_t read_column_letters(std::string_view text, size_t at, size_t max_letters, unsigned* column);
// Reads decimal digits at `text[at]`, at most `max_digits` of them; returns
// how many were read and their number in `*value` (held at `cap` once it
// passes it).
size_t read_row_digits(std::string_view text, size_t at, size_t max_digits, unsigned long cap,
                       unsigned long* value);

// A cell name at `text[*at]`: letters (at most 2) then digits (at most 6),
// naming a column from 1 to 254 and a row from 1 to 65535. On success
// `*at` moves past it; false for anything else.
bool read_cell_name(std::string_view text, size_t* at, uint16_t* row, uint8_t* column);

}  // namespace sheet
