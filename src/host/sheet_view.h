// `SheetView`: the stand-in's current sheet as every reader above the
// stand-in sees it, got from host::Session::view(): the cells walked in row
// then column order (each a sheet::CellView of its record in the store, no
// copy), the settings block as named fields, the range names, header and
// footer behind it, and the texts kept beside the sheet (the memo texts of
// a database, the worksheet's own format bytes the sheet has no code for,
// the values a worksheet stored for formulas the load could not convert).
//
// A view reads the sheet in place: it stands while the sheet is not
// changed (a store, a load, a new sheet make a new one needed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/sheet_lists.h"
#include "host/standin.h"
#include "sheet/cell_view.h"
#include "sheet/number_format.h"
#include "sheet/settings_block.h"

namespace host {

// A cell field of the settings block: a row and a column (0: not set).
struct CellField {
  uint16_t row = 0;
  uint8_t column = 0;
};

// The settings block (sheet/settings_block.h), its fields by name.
class SettingsView {
 public:
  // `block`: sheet::kSheetSettingsSize bytes (nullptr: every field 0).
  explicit SettingsView(const uint8_t* block);

  std::span<const uint8_t> bytes() const { return {block_, sheet::kSheetSettingsSize}; }
  uint8_t byte(uint16_t offset) const { return block_[offset]; }
  uint16_t word(uint16_t offset) const {
    return static_cast<uint16_t>(block_[offset] | (block_[offset + 1] << 8));
  }

  uint8_t label_alignment() const { return byte(sheet::kSetLabelAlignment); }
  uint8_t default_decimals() const { return byte(sheet::kSetDefaultDecimals); }
  uint8_t default_format() const { return byte(sheet::kSetDefaultFormat); }
  bool protection() const { return byte(sheet::kSetProtection) != 0; }
  uint16_t title_row() const { return word(sheet::kSetTitleRow); }
  uint8_t title_rows() const { return byte(sheet::kSetTitleRows); }
  uint8_t title_column() const { return byte(sheet::kSetTitleColumn); }
  uint8_t title_columns() const { return byte(sheet::kSetTitleColumns); }
  uint8_t default_width() const { return byte(sheet::kSetDefaultWidth); }
  // Of column 1 to 254: 0 hidden, 0xFF the default width.
  uint8_t column_width(uint8_t column) const { return byte(sheet::column_width_offset(column)); }
  // The width a column shows at: its own, or the default.
  uint8_t shown_width(uint8_t column) const {
    const uint8_t w = column_width(column);
    return w == sheet::kWidthDefault ? default_width() : w;
  }
  uint8_t sort_order() const { return byte(sheet::kSetSortOrder); }
  CellField sort_key() const { return field(sheet::kSetSortKey); }
  CellField second_sort_key() const { return field(sheet::kSetSecondSortKey); }
  uint8_t right_margin() const { return byte(sheet::kSetRightMargin); }
  uint8_t page_length() const { return byte(sheet::kSetPageLength); }
  uint8_t top_margin() const { return byte(sheet::kSetTopMargin); }
  uint8_t bottom_margin() const { return byte(sheet::kSetBottomMargin); }
  uint8_t left_margin() const { return byte(sheet::kSetLeftMargin); }
  CellField print_first() const { return field(sheet::kSetPrintRange); }
  CellField print_last() const { return field(sheet::kSetPrintRange + sheet::kCellFieldSize); }
  CellField sort_first() const { return field(sheet::kSetSortRange); }
  CellField sort_last() const { return field(sheet::kSetSortRange + sheet::kCellFieldSize); }
  uint16_t cursor_row() const { return word(sheet::kSetCursorRow); }
  uint8_t cursor_column() const { return byte(sheet::kSetCursorColumn); }
  uint16_t top_row() const { return word(sheet::kSetTopRow); }
  uint8_t left_column() const { return byte(sheet::kSetLeftColumn); }
  bool auto_recalc() const { return byte(sheet::kSetAutoRecalc) != 0; }
  uint16_t iterations() const { return word(sheet::kSetIterations); }
  bool load_done() const { return byte(sheet::kSetLoadDone) != 0; }
  uint8_t language_driver() const { return byte(sheet::kSetLanguageDriver); }

 private:
  CellField field(uint16_t offset) const {
    return {word(offset + sheet::kCellFieldRow), byte(offset + sheet::kCellFieldColumn)};
  }

  const uint8_t* block_;
};

class SheetView {
 public:
  // No spreadsheet: no cells, every setting 0, no lists or texts.
  SheetView() = default;
  explicit SheetView(const Sheet& sheet) : sheet_(&sheet) {}

  bool resident() const { return sheet_ != nullptr; }

  // The cells, in row then column order.
  size_t size() const { return sheet_ ? sheet_->cells.count() : 0; }
  bool empty() const { return size() == 0; }
  sheet::CellView cell(size_t i) const { return sheet::CellView(sheet_->cells.record_at(i)); }
  uint32_t key(size_t i) const { return sheet_->cells.key_at(i); }
  // The first position at or after (row, column) (size() when none).
  size_t lower_bound(uint16_t row, uint8_t column) const {
    return sheet_ ? sheet_->cells.lower_bound(cell_key(row, column)) : 0;
  }

  class Iterator {
   public:
    Iterator(const CellStore* store, size_t i) : store_(store), i_(i) {}
    sheet::CellView operator*() const { return sheet::CellView(store_->record_at(i_)); }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return i_ != other.i_; }
    bool operator==(const Iterator& other) const { return i_ == other.i_; }
    size_t position() const { return i_; }

   private:
    const CellStore* store_;
    size_t i_;
  };
  Iterator begin() const { return {sheet_ ? &sheet_->cells : nullptr, 0}; }
  Iterator end() const { return {sheet_ ? &sheet_->cells : nullptr, size()}; }
  Iterator from(size_t position) const { return {sheet_ ? &sheet_->cells : nullptr, position}; }

  // The store itself (nullptr without the spreadsheet).
  const CellStore* store() const { return sheet_ ? &sheet_->cells : nullptr; }

  SettingsView settings() const;
  // The range names, header and footer (read from behind the block).
  Lists lists() const;
  // The memo texts shown beside (dump) or in place of (CSV) their labels.
  const CellTexts& memos() const;
  // The worksheet's own format bytes of the cells whose format the sheet
  // has no code for (see CellFormats).
  const CellFormats& kept_formats() const;
  // The stored values of formulas a load gave labels in place of (see
  // CellValues).
  const CellValues& kept_values() const;
  // Whether a stored value is kept for cell `c`, a label (the one the load
  // gave), and then the value in `value`.
  bool kept_value(const sheet::CellView& c, double* value) const;
  // The kept format byte of the cell at (row, column), or 0 for none.
  uint8_t kept_format(uint16_t row, uint8_t column) const;
  // The worksheet's own format byte in effect for cell `c` (0: none): the
  // one kept for its place, while the cell still holds what the load gave
  // it (a value cell the sheet's default format, a label a hidden format).
  uint8_t own_format(const sheet::CellView& c) const;
  // How cell `c` shows: the worksheet's own format kept for it (hidden, a
  // time, a month/day/year date...) while the cell still holds the sheet's
  // default format a load gave it, else the one mapping of its decimals and
  // format code against the sheet's defaults (sheet/number_format.h). Of a
  // label only a kept hidden format means anything.
  sheet::DisplayFormat display_format(const sheet::CellView& c) const;

 private:
  const Sheet* sheet_ = nullptr;
};

}  // namespace host
