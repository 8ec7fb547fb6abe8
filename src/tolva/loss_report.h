// What a conversion did not carry over, for tolva's report after a save: the
// losses of the load (fields beyond the sheet's last column, deleted
// records, memo texts) and of the save, found by loading the saved file back
// and comparing it with the sheet that was saved (formulas that became
// "CANNOT CONVERT" or their values, labels cut, numbers shown as stars or
// written as another value, numbers turned into text, cells not saved), and
// the rows of a worksheet that older readers do not show. Each kind of loss
// is counted, with its first few places.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "addin/face.h"
#include "host/cell_store.h"
#include "host/session.h"
#include "host/sheet_view.h"

namespace tolva {

// tolva's own kinds; the add-ins' faces have theirs (addin::LossKind).
enum class Loss {
  kCharactersReplaced,
  kCannotConvert,
  kFormulaValues,
  kLabelsCut,
  kStars,
  kNumbersAsText,    // into a .DBF field widened to type C
  kNumbersAsLabels,  // into any other format: the text the sheet shows
  kNumbersChanged,
  kNumbersShortened,     // written with fewer digits than the sheet holds
  kNumbersAsInfinity,    // beyond a double, into a worksheet: an infinity
  kNumbersBeyondDouble,  // beyond a double, into a text format: the text
  kNumbersBeyondField,   // beyond a double, into a .DBF (saved as stars)
  kLabelsAsNumbers,
  kCellsDropped,
  kCellsChanged,
  kFormatsNotKept,  // the worksheet's own formats kept beside the sheet
  // Of an .xlsx workbook.
  kValuesNotFinite,
  kNamesChanged,
  kNamesDropped,
  kHeadersCut,
};

class LossReport : public addin::LossNotes {
 public:
  static constexpr size_t kPlacesShown = 5;

  // `count` losses of `kind` at `place` ("B7", "row 3 (256 fields)"; an
  // empty place adds to the count only).
  void add(Loss kind, const std::string& place, size_t count = 1);
  // The same for a kind of an add-in's face: those of a load are listed
  // before tolva's own, the others after them, each in the order first
  // added.
  void add(const addin::LossKind& kind, const std::string& place, size_t count = 1) override;
  // Every loss of `other`, as if added here one by one after these.
  void add(const LossReport& other);
  // The output's words for where it keeps the stored values of formulas a
  // load gave labels in place of (Writer::keeps_values; nullptr: nowhere).
  void keep_values_in(const char* output) { values_kept_in_ = output; }
  const char* values_kept_in() const override { return values_kept_in_; }
  bool empty() const { return entries_.empty(); }
  // One line a kind, in a fixed order: "2 labels cut to the format's length:
  // A1 (300 to 239 characters), A4 (250 to 239 characters)".
  std::vector<std::string> lines() const;
  // The same kinds, each with its name for a manifest ("labels_cut"), its
  // count, its first places and its line.
  struct Kind {
    const char* key;
    size_t count;
    std::vector<std::string> places;
    std::string line;
  };
  std::vector<Kind> kinds() const;

 private:
  struct Entry {
    Loss kind;
    const addin::LossKind* face_kind;  // an add-in's kind, else nullptr
    size_t count = 0;
    size_t added = 0;  // calls of add, with or without a place
    std::vector<std::string> places;
  };
  Entry& entry(Loss kind, const addin::LossKind* face_kind);
  std::string line(const Entry& e, const char* one, const char* many) const;
  std::vector<Entry> entries_;
  const char* values_kept_in_ = nullptr;
};

// The worksheet's own formats kept beside the sheet of `view` (see
// host::CellFormats): an add-in's save writes what the sheet holds, so
// none of them is saved.
void note_kept_formats(const host::SheetView& view, LossReport* report);

// The losses of saving `before` to a file with extension `ext` (".WK1"),
// given `after`, the saved file loaded back.
void compare_saved(const std::vector<host::Cell>& before, const std::vector<host::Cell>& after,
                   const std::string& ext, LossReport* report);
// The same for two sheets' stores: `before` the sheet saved, `after` the
// saved file loaded back into a store of its own.
void compare_saved(const host::CellStore& before, const host::CellStore& after,
                   const std::string& ext, LossReport* report);

// The same comparison made while the saved file is loaded back, cell by cell
// as the load stores them, so that the cells read back are never held. It
// stands while the load stores its cells in key order, each place once, and
// reads nothing of the sheet; otherwise finish() says so and the stores are
// compared instead.
class SavedComparison : public host::CellReceiver {
 public:
  SavedComparison(const host::CellStore& before, const std::string& ext);
  void take(uint32_t key, std::span<const uint8_t> record) override;
  void spoil() override { exact_ = false; }
  // Whether the comparison stands (see above).
  bool stands() const { return exact_; }
  // After a load that succeeded: the saved cells past the last one read
  // back, then every loss into `report`.
  void finish(LossReport* report);

 private:
  const host::CellStore& before_;
  const addin::FileFormat* format_;  // the saved file's, nullptr when no add-in's
  LossReport losses_;
  size_t next_ = 0;  // the first cell of `before_` not compared yet
  uint32_t last_ = 0;
  bool any_ = false;
  bool exact_ = true;
};

}  // namespace tolva
