// The one view of the sheet that everything above the stand-in reads: the
// cells in order as records in place, the settings block by name, the lists
// and the texts and formats kept beside the sheet.
#include "host/sheet_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/session.h"
#include "pc/memory.h"
#include "sheet/settings_block.h"

namespace {

TEST(SheetView, WithoutTheSpreadsheetIsEmpty) {
  host::Session s({});
  const host::SheetView v = s.view();
  EXPECT_FALSE(v.resident());
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.begin(), v.end());
  EXPECT_EQ(v.settings().default_width(), 0);
  EXPECT_TRUE(v.lists().names.empty());
  EXPECT_TRUE(v.memos().empty());
  EXPECT_TRUE(v.kept_formats().empty());
}

TEST(SheetView, WalksTheCellsInOrderInPlace) {
  host::Session s({});
  ASSERT_TRUE(s.start_host());
  // Stored out of order: the view gives them by row, then column.
  s.put_label(3, 1, 0, "c");
  s.put_number(1, 200, "2.5", 2, sheet::kFormatCurrency);
  s.put_label(1, 2, 7, "a");
  s.put_formula(2, 254, 7.0, {0x80, 1, 0, 1, 0});
  const host::SheetView v = s.view();
  ASSERT_EQ(v.size(), 4u);
  std::vector<std::string> seen;
  for (const sheet::CellView c : v) {
    seen.push_back(std::to_string(c.row()) + ":" + std::to_string(c.column()) + " " +
                   (c.is_formula() ? std::to_string(c.value()) : std::string(c.text())));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1:2 a", "1:200 2.5", "2:254 7.000000", "3:1 c"}));
  // The records are the store's own bytes, not copies.
  EXPECT_EQ(v.cell(0).bytes().data(), s.cell_store()->record_at(0).data());
  EXPECT_EQ(v.lower_bound(2, 0), 2u);
  EXPECT_EQ(v.lower_bound(3, 2), 4u);
  EXPECT_EQ(v.cell(1).format(), sheet::kFormatCurrency);
}

TEST(SheetView, SettingsByName) {
  host::Session s({});
  ASSERT_TRUE(s.start_host());
  const pc::FarPtr set = s.settings();
  pc::mem::set8(set.plus(sheet::column_width_offset(3)), 0);
  pc::mem::set8(set.plus(sheet::column_width_offset(4)), 17);
  pc::mem::set16(set.plus(sheet::kSetPrintRange + sheet::kCellFieldSize), 300);
  pc::mem::set8(set.plus(sheet::kSetPrintRange + sheet::kCellFieldSize + sheet::kCellFieldColumn),
                9);
  pc::mem::set16(set.plus(sheet::kSetCursorRow), 4321);
  pc::mem::set8(set.plus(sheet::kSetLanguageDriver), 0x57);
  const host::SettingsView v = s.view().settings();
  EXPECT_EQ(v.default_width(), 9);  // a new sheet's
  EXPECT_EQ(v.default_decimals(), 2);
  EXPECT_EQ(v.default_format(), sheet::kFormatDefault);
  EXPECT_EQ(v.shown_width(1), 9);
  EXPECT_EQ(v.shown_width(3), sheet::kWidthHidden);
  EXPECT_EQ(v.shown_width(4), 17);
  EXPECT_EQ(v.print_last().row, 300);
  EXPECT_EQ(v.print_last().column, 9);
  EXPECT_EQ(v.cursor_row(), 4321);
  EXPECT_EQ(v.language_driver(), 0x57);
  EXPECT_EQ(v.bytes().size(), sheet::kSheetSettingsSize);
}

TEST(SheetView, KeptFormatsApplyWhileTheCellIsAsLoaded) {
  host::Session s({});
  ASSERT_TRUE(s.start_host());
  s.put_number(1, 1, "35249");                          // as a load leaves it
  s.put_number(1, 2, "35249", 2, sheet::kFormatFixed);  // stored anew since
  s.put_label(1, 3, 0, "x");
  s.set_kept_formats(
      {{host::cell_key(1, 1), 0xF9}, {host::cell_key(1, 2), 0xF9}, {host::cell_key(1, 3), 0xF6}});
  s.set_memos({{host::cell_key(1, 3), "memo"}});
  const host::SheetView v = s.view();
  EXPECT_EQ(v.display_format(v.cell(0)).style, sheet::NumberStyle::kDateMdy);
  EXPECT_EQ(v.own_format(v.cell(1)), 0);
  EXPECT_EQ(v.display_format(v.cell(1)).style, sheet::NumberStyle::kFixed);
  EXPECT_EQ(v.display_format(v.cell(1)).decimals, 2);
  EXPECT_EQ(v.display_format(v.cell(2)).style, sheet::NumberStyle::kHidden);
  EXPECT_EQ(v.memos().at(host::cell_key(1, 3)), "memo");
  // A new sheet empties what was kept beside the old one.
  s.new_sheet();
  EXPECT_TRUE(s.view().kept_formats().empty());
  EXPECT_TRUE(s.view().memos().empty());
}

}  // namespace
