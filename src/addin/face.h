// An add-in's face in tolva: what tolva knows of the add-in's files beside
// the resident program. Each add-in folder defines one `Face` in its
// library <name>_format (pure format knowledge, nothing of the resident
// program), returned by
//
//   namespace korcelt { const addin::Face& face(); }
//
// and its `Program` points to it. tolva names a file by the faces'
// descriptions of its first bytes, says why a load or save failed through
// the face of the add-in that owns the extension, reports what a load did
// not keep from the `LoadRecord` the load routine left, and asks each
// format which of the spreadsheet's functions it can hold. A new add-in is
// its folder alone: tolva finds every <name>_format at build time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace addin {

// The first bytes of a file and its length, as tolva reads them to name it.
struct FileHead {
  // Enough to see a text file's first line and a table's whole header.
  static constexpr size_t kBytes = 4096;
  uint8_t bytes[kBytes] = {};
  size_t count = 0;             // bytes read (fewer in a short file)
  unsigned long long size = 0;  // the file's length
};

// What a load routine leaves beside its result, for tolva's refusal and
// report (`Context::record`; the runtime keeps the last one of each add-in,
// see last_load()). The meaning of each field is the add-in's own.
struct LoadRecord {
  static constexpr int kNoted = 5;
  uint8_t status = 0;             // how the load ended (KORDAVE: its LoadStatus)
  uint32_t count = 0;             // what it left out in all (KORCELT: fields dropped)
  uint32_t places = 0;            // the places it left something out (KORCELT: lines)
  uint16_t rows[kNoted] = {};     // the first places' rows
  uint32_t amounts[kNoted] = {};  // and what each held (KORCELT: its fields)
  // The cells it kept changed (KORCELT: fields cut to its buffer), the
  // first ones' places and what each held (KORCELT: its characters).
  uint32_t changed = 0;
  uint16_t changed_rows[kNoted] = {};
  uint8_t changed_columns[kNoted] = {};
  uint32_t changed_amounts[kNoted] = {};
};

// A kind of loss in the report's words: after the count 1, after a larger
// count. The report lists the kinds of a load first, those of a save after
// tolva's own.
struct LossKind {
  const char* one;
  const char* many;
  bool of_load;
  const char* key;  // its name in a batch's manifest ("deleted_records")
};

// Where a face puts what a load did not keep.
class LossNotes {
 public:
  virtual ~LossNotes() = default;
  // `count` losses of `kind` at `place` (an empty place adds to the count).
  virtual void add(const LossKind& kind, const std::string& place, size_t count = 1) = 0;
  // Where the output keeps the values a load's file stored for cells the
  // load gave a label in place of ("the .xlsx"); nullptr when
  // it keeps the label alone.
  virtual const char* values_kept_in() const { return nullptr; }
};

// How a saved file holds the sheet's numbers, for a number whose text lies
// beyond a double ("1e400"): in binary (it is saved as its infinity), as
// text (kept), in fields that cannot hold it (a dBASE table: saved as
// stars), or not at all (the add-in does not save).
enum class NumberForm : uint8_t { kNotSaved, kText, kBinary, kFields };

// The family of files tolva itself knows that a format belongs to, so that
// tolva's own code for the family applies to the format's files:
//   kDbaseTable      a dBASE-family table: tolva's table reader takes the
//                    layouts the add-in does not, a load finds the memo
//                    file beside it and the header's language-driver byte,
//                    a save gets that byte and a memo file of the memo texts
//   kLotusWorksheet  a Lotus 1-2-3 worksheet: its cell formats are kept
//                    beside the sheet, a file cut short is refused naming
//                    --salvage (or loaded from a copy of its whole records)
// kNone: the add-in's files alone.
enum class Family : uint8_t { kNone, kDbaseTable, kLotusWorksheet };

// A kind of file the add-in takes, as tolva lists it and reports a save to
// it.
struct FileFormat {
  const char* extension;  // ".CDF"
  const char* description;
  // The files it takes, when not every NAME.EXT: a file of another name
  // with the extension is then not claimed by its name alone.
  const char* names = nullptr;
  // The file of the same name read with each of its files (".KEY"), and
  // what tolva calls such a file it meets alone in a folder ("a key file,
  // read with ..."); nullptr: none.
  const char* companion = nullptr;
  const char* companion_is = nullptr;
  Family family = Family::kNone;
  // A number that does not fit is written as text of a widened field
  // (reported as such) rather than as the text the sheet shows.
  bool widens_numbers = false;
  NumberForm numbers = NumberForm::kNotSaved;
  // The rows the format's own spreadsheet shows (0: all), and the loss of a
  // cell below them.
  uint16_t shown_rows = 0;
  const LossKind* beyond_rows = nullptr;
  // Whether the format holds the spreadsheet's function `code` in a formula
  // (nullptr: formulas are saved as values, the question does not arise),
  // and what tolva says of one it does not.
  bool (*can_hold)(uint8_t code) = nullptr;
  const char* (*lacking)(uint8_t code) = nullptr;
};

// A sheet's cells as a save refusal reads them.
struct CellPlace {
  uint16_t row;
  uint8_t column;
  bool label;
  bool empty;  // an empty label
};
struct SheetPlaces {
  std::span<const CellPlace> cells;  // in row then column order
};

// A file a face takes by its content: its format's extension and what it
// is in a user's words ("comma-delimited text"; nullptr: the words of
// describe).
struct Identified {
  const char* extension = nullptr;
  const char* what = nullptr;
};

struct Face {
  // The kinds of file the add-in takes.
  const FileFormat* formats;
  uint8_t format_count;
  // What the add-in's files are, in a refusal of a file of another kind
  // ("a dBASE table": "..., not a dBASE table"), what such a file is
  // called beside it ("a table") and how it is read ("read as .DBF");
  // nullptr without a describe.
  const char* kind;
  const char* noun;
  const char* read_as;
  // What the first bytes `head` show the file to be, when they are of the
  // add-in's kind ("a dBASE IV table with memos (version byte 0x8B)"); ""
  // otherwise. `named`: the file is named with one of its extensions (a
  // weaker test holds then). nullptr: its files have no signature.
  std::string (*describe)(const FileHead& head, bool named);
  // Why the load failed, from what it left alone; "" when that says
  // nothing more (the file's head is asked next). nullptr: nothing.
  std::string (*load_failure)(const LoadRecord& record);
  // Why a load of the file at `path` (named with one of its extensions)
  // failed, from its head: for a file of its kind when it has `describe`,
  // else for any file; "" when it knows no more than that the add-in could
  // not read it.
  std::string (*refusal)(const std::string& path, const FileHead& head);
  // Why a file named with one of its extensions is of no kind known to
  // any add-in (nullptr: tolva's general words).
  std::string (*stranger)(const FileHead& head);
  // What the load of `path` did not keep, from the record it left; memo
  // texts and the like are kept when `texts_carried`.
  void (*load_notes)(const std::string& path, const LoadRecord& record, bool texts_carried,
                     LossNotes& notes);
  // Why a save of `sheet` to one of its files was refused ("" when the
  // sheet breaks none of its rules).
  std::string (*save_refusal)(const SheetPlaces& sheet);
  // Whether the file at `path` with the first bytes `head` is one the
  // add-in reads, whatever its name: asked of every face by content alone
  // (`by_name` false), then, when none took it, by its name as well (a text
  // format without a signature, a file with another beside it);
  // `described`: some face's describe named the head. nullptr: never.
  Identified (*identify)(const FileHead& head, const std::string& path, bool by_name,
                         bool described);
};

// The format of `face` with `extension` (upper-case, with its dot), or
// nullptr.
const FileFormat* find_format(const Face& face, const std::string& extension);

// The extension of the last part of `path`, upper-cased with its dot
// (".WK1"), or "" when it has none.
std::string extension_of(const std::string& path);
// Whether the first bytes of a file hold no NUL: text.
bool text_head(const FileHead& head);

// For the faces' texts: "12,345", and "0x8B" with `digits` hex digits.
std::string with_commas(unsigned long long n);
std::string hex_text(unsigned value, int digits);

}  // namespace addin
