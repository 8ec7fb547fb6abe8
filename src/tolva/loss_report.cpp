#include "tolva/loss_report.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <string_view>

#include "addin/decimal.h"
#include "host/cell_store.h"
#include "pc/le_bytes.h"
#include "sheet/address.h"
#include "sheet/cell_record.h"
#include "sheet/cell_view.h"
#include "sheet/formula_walk.h"
#include "sheet/number_format.h"
#include "tolva/faces.h"
#include "tolva/jsonl.h"

namespace tolva {
namespace {

struct LossText {
  Loss kind;
  const char* key;   // its name in a manifest
  const char* one;   // the text after the count "1"
  const char* many;  // after a larger count
};

// The report's kinds, in the order the report lists them.
const LossText kLossTexts[] = {
    {Loss::kCharactersReplaced, "characters_replaced",
     "character with no counterpart in the code page, written as \"?\"",
     "characters with no counterpart in the code page, written as \"?\""},
    {Loss::kCannotConvert, "cannot_convert", "formula saved as \"CANNOT CONVERT\"",
     "formulas saved as \"CANNOT CONVERT\""},
    {Loss::kFormulaValues, "formula_values", "formula saved as its value",
     "formulas saved as their values"},
    {Loss::kLabelsCut, "labels_cut", "label cut to the format's length",
     "labels cut to the format's length"},
    {Loss::kStars, "stars", "number too wide for its field, saved as stars",
     "numbers too wide for their field, saved as stars"},
    {Loss::kNumbersAsText, "numbers_as_text", "number saved as text (a field widened to type C)",
     "numbers saved as text (a field widened to type C)"},
    {Loss::kNumbersAsLabels, "numbers_as_labels", "number saved as text", "numbers saved as text"},
    {Loss::kNumbersChanged, "numbers_changed", "number saved as another value",
     "numbers saved as another value"},
    {Loss::kNumbersShortened, "numbers_shortened",
     "value saved with fewer digits than the sheet holds",
     "values saved with fewer digits than the sheet holds"},
    {Loss::kNumbersAsInfinity, "numbers_as_infinity",
     "number beyond the range of a double, saved as an infinity",
     "numbers beyond the range of a double, saved as infinities"},
    {Loss::kNumbersBeyondDouble, "numbers_beyond_double",
     "number beyond the range of a double, saved as its text (readers take it as an infinity "
     "or refuse it)",
     "numbers beyond the range of a double, saved as their text (readers take them as "
     "infinities or refuse them)"},
    {Loss::kNumbersBeyondField, "numbers_beyond_field",
     "number beyond the range of a double, which no dBASE field holds",
     "numbers beyond the range of a double, which no dBASE field holds"},
    {Loss::kLabelsAsNumbers, "labels_as_numbers", "label read back as a number",
     "labels read back as numbers"},
    {Loss::kCellsDropped, "cells_dropped", "cell not saved", "cells not saved"},
    {Loss::kCellsChanged, "cells_changed", "cell read back changed", "cells read back changed"},
    {Loss::kFormatsNotKept, "formats_not_kept",
     "cell format of the worksheet with no counterpart in the sheet, not saved",
     "cell formats of the worksheet with no counterpart in the sheet, not saved"},
    {Loss::kValuesNotFinite, "values_not_finite",
     "value that is not a finite number, saved as an error value",
     "values that are not finite numbers, saved as error values"},
    {Loss::kNamesChanged, "names_changed",
     "range name saved under another name (Excel's rules for names)",
     "range names saved under other names (Excel's rules for names)"},
    {Loss::kNamesDropped, "names_dropped", "range name not saved", "range names not saved"},
    {Loss::kHeadersCut, "headers_cut", "header or footer cut to Excel's 255 characters or left out",
     "headers or footers cut to Excel's 255 characters or left out"},
};

using sheet::CellView;

std::string place_of(const CellView& c) {
  return sheet::cell_name(c.row(), c.column());
}

uint32_t key_of(const host::Cell& c) {
  return host::cell_key(c.row, c.column);
}

// A copy of a cell's record with its place and kind (the Cell's own
// fields) written into its head.
std::vector<uint8_t> framed(const host::Cell& c) {
  std::vector<uint8_t> r = c.record;
  if (r.size() < sheet::kCellFrame) r.resize(sheet::kCellFrame, 0);
  pc::put_le16(&r[sheet::kCellRow], c.row);
  r[sheet::kCellColumn] = c.column;
  r[sheet::kCellKind] = c.kind;
  return r;
}

std::string_view without_trailing_blanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

double number_of(const CellView& c) {
  if (!c.is_number_text()) return c.value();
  double v = 0;
  const std::string text(c.text());
  addin::TextToReal(text.c_str(), &v);
  return v;
}

// Two number texts of the same bytes hold the same number (no need to read
// them).
bool same_number_text(const CellView& a, const CellView& b) {
  return a.is_number_text() && b.is_number_text() && a.text() == b.text();
}

bool same_number(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// The value of one unit in the last digit of a number's text ("0.04":
// 0.01, "1.2345678901234E+14": 10, "12": 1), or 0 when the text holds no
// digit.
double last_digit_unit(std::string_view text) {
  int decimals = 0, exponent = 0;
  bool point = false, digit = false;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch >= '0' && ch <= '9') {
      digit = true;
      if (point) ++decimals;
    } else if (ch == '.') {
      point = true;
    } else if (ch == 'E' || ch == 'e') {
      exponent = std::atoi(std::string(text.substr(i + 1)).c_str());
      break;
    }
  }
  return digit ? std::pow(10.0, exponent - decimals) : 0;
}

// The shortest text that reads back as `v`, for the report.
std::string exact_text(double v) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

// A number read back with another value: within one unit of the last digit
// its text holds it is the sheet's value written with fewer digits (a .CDF
// holds 14 significant digits, a .DBF field its decimals), else another
// value.
void note_number_change(const CellView& before, const CellView& after, const std::string& place,
                        LossReport* report) {
  const double was = number_of(before), now = number_of(after);
  if (same_number(was, now)) return;
  const std::string was_text = before.is_number_text() ? std::string(before.text())
                               : std::isfinite(was)    ? exact_text(was)
                                                       : "";
  const std::string now_text = after.is_number_text() ? std::string(after.text()) : "";
  const std::string detail = was_text.empty() || now_text.empty()
                                 ? place
                                 : place + " (" + was_text + " to " + now_text + ")";
  const double unit = after.is_number_text() ? last_digit_unit(after.text()) : 0;
  if (std::isfinite(was) && unit > 0 && std::fabs(was - now) < unit) {
    report->add(Loss::kNumbersShortened, detail);
  } else {
    report->add(Loss::kNumbersChanged, detail);
  }
}

// Finds, over the formula walk, the first function the format has no
// counterpart for (its face's can_hold).
class FunctionFinder : public sheet::WalkVisitor {
 public:
  explicit FunctionFinder(const addin::FileFormat* format) : format_(format) {}

  // The host code of that function in `code`, or -1 when every function
  // has one.
  int find(std::span<const uint8_t> code) {
    int terminator = 0;
    size_t at = 0;
    sheet::walk_formula(code.data(), code.size(), sheet::WalkBounds::kStrict, kMaxNesting, *this,
                        &terminator, &at);
    return found_;
  }

  // The visitor of the walk: it stops at that function.
  bool function(uint8_t code, const sheet::Function* f, bool) {
    if (f == nullptr || (format_ && format_->can_hold && !format_->can_hold(code))) {
      found_ = code;
      return false;
    }
    return true;
  }

 private:
  static constexpr int kMaxNesting = 64;
  const addin::FileFormat* format_;
  int found_ = -1;
};

// Why the worksheet writer could not express the formula of `c`: the first
// function without a counterpart in the format, else its length.
std::string cannot_convert_reason(const CellView& c, const addin::FileFormat* format) {
  const int code = FunctionFinder(format).find(c.code());
  if (code < 0) return "too long for the format";
  const sheet::Function* f = sheet::find_function(static_cast<uint8_t>(code));
  char name[32];
  std::snprintf(name, sizeof name, "function 0x%02X", static_cast<unsigned>(code & 0xFF));
  const char* lacking =
      format && format->lacking ? format->lacking(static_cast<uint8_t>(code)) : "no counterpart";
  return std::string(f ? f->name : name) + ": " + lacking;
}

// A field too narrow for its number shows stars.
bool stars(const CellView& c) {
  const std::string_view text = c.text();
  return !text.empty() && text.find_first_not_of("* ") == std::string::npos &&
         text.find('*') != std::string::npos;
}

// A number that comes back as a label: a save that widens its field (a
// .DBF's to type C); any other format holds the text the sheet showed for
// it (ERR for a value that is not finite in a .CDF).
Loss as_text(const addin::FileFormat* format) {
  return format && format->widens_numbers ? Loss::kNumbersAsText : Loss::kNumbersAsLabels;
}

// One saved cell against the one read back.
void compare_cell(const CellView& before, const CellView* after, const addin::FileFormat* format,
                  LossReport* report) {
  // The place is written out only for a loss.
  const auto place = [&] { return place_of(before); };
  if (!after) {
    report->add(Loss::kCellsDropped, place());
    return;
  }
  if (before.is_formula()) {
    if (stars(*after)) {
      report->add(Loss::kStars, place());
    } else if (after->is_label()) {
      if (after->text() == "CANNOT CONVERT") {
        report->add(Loss::kCannotConvert,
                    place() + " (" + cannot_convert_reason(before, format) + ")");
      } else {
        report->add(as_text(format), place());
      }
    } else if (!after->is_formula()) {
      report->add(Loss::kFormulaValues, place());
      note_number_change(before, *after, place(), report);
    }
    return;
  }
  if (!before.is_label()) {
    if (stars(*after)) {
      report->add(Loss::kStars, place());
    } else if (after->is_label()) {
      report->add(as_text(format), place());
    } else if (!same_number_text(before, *after)) {
      note_number_change(before, *after, place(), report);
    }
    return;
  }
  if (!after->is_label()) {
    report->add(Loss::kLabelsAsNumbers, place());
    return;
  }
  const std::string_view was = without_trailing_blanks(before.text());
  const std::string_view now = without_trailing_blanks(after->text());
  if (was == now) return;
  if (now.size() < was.size() && was.compare(0, now.size(), now) == 0) {
    report->add(Loss::kLabelsCut, place() + " (" + std::to_string(was.size()) + " to " +
                                      std::to_string(after->text().size()) + " characters)");
    return;
  }
  report->add(Loss::kCellsChanged, place());
}

// The losses of one saved cell, `after` the cell read back at its place
// (nullptr when none was).
void note_saved_cell(const CellView& c, const CellView* after, const addin::FileFormat* format,
                     LossReport* report) {
  // An empty label holds nothing to lose (a .DBF field left blank reads
  // back as blanks or 0, a .CDF field as an empty label).
  if (c.is_label() && c.text().empty()) return;
  compare_cell(c, after, format, report);
  // Below the rows the format's own spreadsheet shows.
  if (format && format->shown_rows && c.row() > format->shown_rows && format->beyond_rows) {
    report->add(*format->beyond_rows, place_of(c));
  }
}

}  // namespace

LossReport::Entry& LossReport::entry(Loss kind, const addin::LossKind* face_kind) {
  for (Entry& e : entries_) {
    if (e.face_kind == face_kind && (face_kind != nullptr || e.kind == kind)) return e;
  }
  entries_.push_back(Entry{kind, face_kind, 0, 0, {}});
  return entries_.back();
}

void LossReport::add(Loss kind, const std::string& place, size_t count) {
  Entry& e = entry(kind, nullptr);
  e.count += count;
  ++e.added;
  if (!place.empty() && e.places.size() < kPlacesShown) e.places.push_back(place);
}

void LossReport::add(const addin::LossKind& kind, const std::string& place, size_t count) {
  Entry& e = entry(Loss{}, &kind);
  e.count += count;
  ++e.added;
  if (!place.empty() && e.places.size() < kPlacesShown) e.places.push_back(place);
}

void LossReport::add(const LossReport& other) {
  for (const Entry& from : other.entries_) {
    Entry& e = entry(from.kind, from.face_kind);
    e.count += from.count;
    e.added += from.added;
    for (const std::string& place : from.places) {
      if (e.places.size() < kPlacesShown) e.places.push_back(place);
    }
  }
}

std::string LossReport::line(const Entry& e, const char* one, const char* many) const {
  std::string line = std::to_string(e.count) + " " + (e.count == 1 ? one : many) + ": ";
  for (size_t i = 0; i < e.places.size(); ++i) line += (i ? ", " : "") + e.places[i];
  if (e.added > e.places.size()) line += ", ...";
  return line;
}

std::vector<LossReport::Kind> LossReport::kinds() const {
  std::vector<Kind> out;
  const auto kind = [&](const Entry& e, const char* key, const char* one, const char* many) {
    out.push_back(Kind{key ? key : "", e.count, e.places, line(e, one, many)});
  };
  const auto face_kinds = [&](bool of_load) {
    for (const Entry& e : entries_) {
      if (e.face_kind && e.face_kind->of_load == of_load) {
        kind(e, e.face_kind->key, e.face_kind->one, e.face_kind->many);
      }
    }
  };
  face_kinds(true);
  for (const LossText& t : kLossTexts) {
    for (const Entry& e : entries_) {
      if (!e.face_kind && e.kind == t.kind) kind(e, t.key, t.one, t.many);
    }
  }
  face_kinds(false);
  return out;
}

std::vector<std::string> LossReport::lines() const {
  std::vector<std::string> out;
  for (const Kind& k : kinds()) out.push_back(k.line);
  return out;
}

void note_kept_formats(const host::SheetView& view, LossReport* report) {
  for (const auto& [key, byte] : view.kept_formats()) {
    const size_t at = view.lower_bound(static_cast<uint16_t>(key >> 8), key & 0xFF);
    if (at == view.size() || view.key(at) != key) continue;
    const CellView c = view.cell(at);
    if (view.own_format(c) == 0) continue;
    report->add(Loss::kFormatsNotKept,
                place_of(c) + " (" + sheet::worksheet_format_name(byte) + ")");
  }
}

void compare_saved(const std::vector<host::Cell>& before, const std::vector<host::Cell>& after,
                   const std::string& ext, LossReport* report) {
  // The cells read back by their place: the sheet gives them in row and
  // column order, so a search of the list finds them; any other order goes
  // through a map (the last of two cells at one place wins, as there).
  const auto by_key = [](const host::Cell& a, const host::Cell& b) {
    return key_of(a) < key_of(b);
  };
  const bool in_order =
      std::adjacent_find(after.begin(), after.end(), [&](const host::Cell& a, const host::Cell& b) {
        return !by_key(a, b);
      }) == after.end();
  std::map<uint32_t, const host::Cell*> back;
  if (!in_order) {
    for (const host::Cell& c : after) back[key_of(c)] = &c;
  }
  const auto find_back = [&](const host::Cell& c) -> const host::Cell* {
    if (!in_order) {
      const auto it = back.find(key_of(c));
      return it == back.end() ? nullptr : it->second;
    }
    const auto it =
        std::lower_bound(after.begin(), after.end(), key_of(c),
                         [](const host::Cell& a, uint32_t key) { return key_of(a) < key; });
    return it != after.end() && key_of(*it) == key_of(c) ? &*it : nullptr;
  };
  const addin::FileFormat* format = format_for(ext);
  for (const host::Cell& c : before) {
    const host::Cell* back_cell = find_back(c);
    const std::vector<uint8_t> saved = framed(c);
    const std::vector<uint8_t> read_back = back_cell ? framed(*back_cell) : std::vector<uint8_t>();
    const CellView after_view(read_back);
    note_saved_cell(CellView(saved), back_cell ? &after_view : nullptr, format, report);
  }
}

SavedComparison::SavedComparison(const host::CellStore& before, const std::string& ext)
    : before_(before), format_(format_for(ext)) {}

void SavedComparison::take(uint32_t key, std::span<const uint8_t> record) {
  if (!exact_) return;
  if (any_ && key <= last_) {
    exact_ = false;
    return;
  }
  any_ = true;
  last_ = key;
  // The saved cells before this place were not read back.
  for (; next_ < before_.count() && before_.key_at(next_) < key; ++next_) {
    note_saved_cell(CellView(before_.record_at(next_)), nullptr, format_, &losses_);
  }
  if (next_ < before_.count() && before_.key_at(next_) == key) {
    const CellView back(record);
    note_saved_cell(CellView(before_.record_at(next_)), &back, format_, &losses_);
    ++next_;
  }
}

void SavedComparison::finish(LossReport* report) {
  for (; next_ < before_.count(); ++next_) {
    note_saved_cell(CellView(before_.record_at(next_)), nullptr, format_, &losses_);
  }
  report->add(losses_);
}

void compare_saved(const host::CellStore& before, const host::CellStore& after,
                   const std::string& ext, LossReport* report) {
  // Both stores hold their cells sorted by place, one cell a place, so one
  // walk through both in step pairs each saved cell with the one read back.
  const addin::FileFormat* format = format_for(ext);
  const size_t back_count = after.count();
  size_t j = 0;
  for (size_t i = 0; i < before.count(); ++i) {
    const uint32_t key = before.key_at(i);
    while (j < back_count && after.key_at(j) < key) ++j;
    CellView back;
    const bool found = j < back_count && after.key_at(j) == key;
    if (found) back = CellView(after.record_at(j));
    note_saved_cell(CellView(before.record_at(i)), found ? &back : nullptr, format, report);
  }
}

}  // namespace tolva
