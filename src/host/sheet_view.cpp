#include "host/sheet_view.h"

#include "pc/memory.h"

namespace host {
namespace {

const uint8_t kNoSettings[sheet::kSheetSettingsSize] = {};
const CellTexts kNoTexts;
const CellFormats kNoFormats;
const CellValues kNoValues;

}  // namespace

SettingsView::SettingsView(const uint8_t* block) : block_(block ? block : kNoSettings) {}

SettingsView SheetView::settings() const {
  // The block lies whole inside the stand-in's stack segment.
  return SettingsView(sheet_ ? pc::mem::ptr(sheet_->settings()) : nullptr);
}

Lists SheetView::lists() const {
  return sheet_ ? read_lists(*sheet_) : Lists();
}

const CellTexts& SheetView::memos() const {
  return sheet_ ? sheet_->memos : kNoTexts;
}

const CellFormats& SheetView::kept_formats() const {
  return sheet_ ? sheet_->formats : kNoFormats;
}

const CellValues& SheetView::kept_values() const {
  return sheet_ ? sheet_->values : kNoValues;
}

bool SheetView::kept_value(const sheet::CellView& c, double* value) const {
  if (!sheet_ || sheet_->values.empty() || !c.is_label()) return false;
  const auto it = sheet_->values.find(c.key());
  if (it == sheet_->values.end()) return false;
  *value = it->second;
  return true;
}

uint8_t SheetView::kept_format(uint16_t row, uint8_t column) const {
  if (!sheet_ || sheet_->formats.empty()) return 0;
  const auto it = sheet_->formats.find(cell_key(row, column));
  return it == sheet_->formats.end() ? 0 : it->second;
}

uint8_t SheetView::own_format(const sheet::CellView& c) const {
  const uint8_t kept = kept_format(c.row(), c.column());
  if (kept == 0) return 0;
  const bool as_loaded = c.is_label() || ((c.decimals() & 0x0F) == sheet::kDecimalsDefault &&
                                          c.format() == sheet::kFormatDefault);
  return as_loaded ? kept : 0;
}

sheet::DisplayFormat SheetView::display_format(const sheet::CellView& c) const {
  const uint8_t kept = own_format(c);
  sheet::DisplayFormat own;
  if (kept != 0 && sheet::worksheet_own_format(kept, &own)) return own;
  const SettingsView s = settings();
  return sheet::display_format(c.decimals(), c.format(), s.default_decimals(), s.default_format());
}

}  // namespace host
