// The settings of the sheet that an .xlsx workbook can carry, read through
// its view: the settings block's fields and the lists behind it (the
// range-name table, the header and the footer).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/sheet_lists.h"
#include "host/sheet_view.h"

namespace xlsx {

struct Layout {
  uint8_t label_alignment = 0;  // 0 left, 1 right, 2 centred
  uint8_t default_decimals = 2;
  uint8_t default_format = 0xFF;
  uint8_t default_width = 9;
  std::array<uint8_t, 255> widths{};  // columns 1 to 254: 0 hidden, 0xFF the default
  uint16_t title_row = 1;
  uint8_t title_rows = 0;
  uint8_t title_column = 1;
  uint8_t title_columns = 0;
  uint16_t cursor_row = 1;
  uint8_t cursor_column = 1;
  uint16_t top_row = 1;
  uint8_t left_column = 1;
  bool protection = false;
  // Print margins: left and right in characters from the paper's left edge
  // (the right margin is the last column printed), top and bottom in lines,
  // the page length in lines.
  uint8_t left_margin = 4, right_margin = 76, top_margin = 2, bottom_margin = 2;
  uint8_t page_length = 66;
  // The print range: rows and columns from 1, 0 where not set; a last
  // column of 0xFF or a last row of 0xFFFF stands for the cursor's.
  uint16_t print_first_row = 0, print_last_row = 0;
  uint8_t print_first_column = 0, print_last_column = 0;
  std::vector<host::RangeName> names;  // in the table's order
  std::string header, footer;          // in the sheet's code page, with %P %D %% codes
};

Layout read_layout(const host::SheetView& view);

}  // namespace xlsx
