#include "tolva/xlsx/layout.h"

#include <utility>

namespace xlsx {

Layout read_layout(const host::SheetView& view) {
  const host::SettingsView set = view.settings();
  Layout l;
  l.label_alignment = set.label_alignment();
  l.default_decimals = set.default_decimals();
  l.default_format = set.default_format();
  l.default_width = set.default_width();
  for (unsigned c = 1; c < l.widths.size(); ++c) {
    l.widths[c] = set.column_width(static_cast<uint8_t>(c));
  }
  l.title_row = set.title_row();
  l.title_rows = set.title_rows();
  l.title_column = set.title_column();
  l.title_columns = set.title_columns();
  l.cursor_row = set.cursor_row();
  l.cursor_column = set.cursor_column();
  l.top_row = set.top_row();
  l.left_column = set.left_column();
  l.protection = set.protection();
  l.left_margin = set.left_margin();
  l.right_margin = set.right_margin();
  l.top_margin = set.top_margin();
  l.bottom_margin = set.bottom_margin();
  l.page_length = set.page_length();
  l.print_first_row = set.print_first().row;
  l.print_first_column = set.print_first().column;
  l.print_last_row = set.print_last().row;
  l.print_last_column = set.print_last().column;
  host::Lists lists = view.lists();
  l.names = std::move(lists.names);
  l.header = std::move(lists.header);
  l.footer = std::move(lists.footer);
  return l;
}

}  // namespace xlsx
