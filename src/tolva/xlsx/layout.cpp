#include "tolva/xlsx/layout.h"

#include <utility>

#include "addin/sheet_settings.h"

namespace xlsx {

Layout read_layout(const host::Sheet& s) {
  const pc::FarPtr set = s.settings();
  auto byte = [&](uint16_t offset) { return addin::settings_byte(set, offset); };
  auto word = [&](uint16_t offset) { return addin::settings_word(set, offset); };
  Layout l;
  l.label_alignment = byte(sheet::kSetLabelAlignment);
  l.default_decimals = byte(sheet::kSetDefaultDecimals);
  l.default_format = byte(sheet::kSetDefaultFormat);
  l.default_width = byte(sheet::kSetDefaultWidth);
  for (unsigned c = 1; c < l.widths.size(); ++c) {
    l.widths[c] = byte(sheet::column_width_offset(static_cast<uint8_t>(c)));
  }
  l.title_row = word(sheet::kSetTitleRow);
  l.title_rows = byte(sheet::kSetTitleRows);
  l.title_column = byte(sheet::kSetTitleColumn);
  l.title_columns = byte(sheet::kSetTitleColumns);
  l.cursor_row = word(sheet::kSetCursorRow);
  l.cursor_column = byte(sheet::kSetCursorColumn);
  l.top_row = word(sheet::kSetTopRow);
  l.left_column = byte(sheet::kSetLeftColumn);
  l.protection = byte(sheet::kSetProtection) != 0;
  l.left_margin = byte(sheet::kSetLeftMargin);
  l.right_margin = byte(sheet::kSetRightMargin);
  l.top_margin = byte(sheet::kSetTopMargin);
  l.bottom_margin = byte(sheet::kSetBottomMargin);
  l.page_length = byte(sheet::kSetPageLength);
  l.print_first_row = word(sheet::kSetPrintRange + sheet::kCellFieldRow);
  l.print_first_column = byte(sheet::kSetPrintRange + sheet::kCellFieldColumn);
  l.print_last_row = word(sheet::kSetPrintRange + sheet::kCellFieldSize + sheet::kCellFieldRow);
  l.print_last_column =
      byte(sheet::kSetPrintRange + sheet::kCellFieldSize + sheet::kCellFieldColumn);
  host::Lists lists = host::read_lists(s);
  l.names = std::move(lists.names);
  l.header = std::move(lists.header);
  l.footer = std::move(lists.footer);
  return l;
}

}  // namespace xlsx
