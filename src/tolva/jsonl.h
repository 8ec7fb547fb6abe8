// The sheet as JSON Lines: one object a cell, in row then column order, then
// one settings object. Text in the code page (437 unless set) is written as
// UTF-8; a label with a memo text beside it has it as "memo", one loaded in
// place of a formula with the value the worksheet stored for it as "value"
// (host::CellValues; import keeps it beside the label again), and a cell
// with a worksheet's own format byte kept beside it (host::CellFormats, in
// effect for it: SheetView::own_format) has it as "own_fmt".
//   {"cell":"A1","row":1,"col":1,"kind":7,"label":"text"}
//   {"cell":"B2","row":2,"col":2,"kind":0,"label":"CANNOT CONVERT","value":12.5}
//   {"cell":"B1","row":1,"col":2,"kind":128,"dec":15,"fmt":255,"number":"1.5"}
//   {"cell":"C1","row":1,"col":3,"kind":129,"dec":2,"fmt":0,"value":3.0,"code":"80010001008101000200",
//    "formula":"A1+B1"}
//   {"cell":"D1","row":1,"col":4,"kind":192,"dec":2,"fmt":0,"value":1.5}
//   {"cell":"E1","row":1,"col":5,"kind":128,"dec":15,"fmt":255,"own_fmt":249,"number":"35249"}
//   {"settings":{"raw":"<hex of the block>","load_done":1,...}}
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/sheet_view.h"
#include "host/standin.h"
#include "tolva/text_sink.h"

namespace tolva {

// "A" to "Z", "AA" to "IT" for columns 1 to 254.
std::string column_name(uint8_t column);

std::string dump_sheet(const host::SheetView& view);
// The same, line by line into `sink`; false when the sink refused a line.
bool dump_sheet(const host::SheetView& view, TextSink& sink);
// Puts the cells and settings of such a text into the sheet, each cell
// checked as StoreCell checks it; everything dump_sheet writes is read back
// (the range names, header and footer given replace the sheet's; a cell's
// "memo" and "own_fmt" are kept beside it, and a cell given without them
// takes away those of the cell it replaces). A formula
// cell takes its host code from "code" in hex or, where there is no "code",
// from the readable "formula" text. False with a message naming the line on
// the first line that cannot be taken. `valueless`, when given, receives the
// keys (row << 8 | column) of the formula cells given without a "value".
bool import_sheet(host::Sheet& sheet, std::string_view text, std::string* error,
                  std::vector<uint32_t>* valueless = nullptr);

// The longest line taken: more than any line dump_sheet writes (a label
// with its memo text, the settings with every range name, stay well below
// one megabyte); a longer one is refused as soon as it passes this.
constexpr size_t kMaxJsonLine = 4u << 20;

// The same for a text given a piece at a time (a file read through a fixed
// buffer): each line is held only until its end, and refused as soon as it
// is longer than kMaxJsonLine.
class SheetImport {
 public:
  explicit SheetImport(host::Sheet& sheet, std::vector<uint32_t>* valueless = nullptr)
      : sheet_(sheet), valueless_(valueless) {}
  // The next bytes of the text; false with the message (naming the line)
  // at the first line that cannot be taken.
  bool take(std::string_view bytes, std::string* error);
  // The text has ended: its last line, when it has no LF of its own.
  bool finish(std::string* error);

 private:
  bool line(std::string_view line, std::string* error);
  host::Sheet& sheet_;
  std::vector<uint32_t>* valueless_;
  std::string pending_;  // the line so far, while it has not ended
  size_t line_no_ = 0;   // lines taken
};

}  // namespace tolva
