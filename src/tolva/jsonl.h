// The sheet as JSON Lines: one object a cell, in row then column order, then
// one settings object. Text in the code page (437 unless set) is written as
// UTF-8; a label with a memo text beside it has it as "memo".
//   {"cell":"A1","row":1,"col":1,"kind":7,"label":"text"}
//   {"cell":"B1","row":1,"col":2,"kind":128,"dec":15,"fmt":255,"number":"1.5"}
//   {"cell":"C1","row":1,"col":3,"kind":129,"dec":2,"fmt":0,"value":3.0,"code":"80010001008101000200",
//    "formula":"A1+B1"}
//   {"cell":"D1","row":1,"col":4,"kind":192,"dec":2,"fmt":0,"value":1.5}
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
// (the range names, header and footer given replace the sheet's). A formula
// cell takes its host code from "code" in hex or, where there is no "code",
// from the readable "formula" text. False with a message naming the line on
// the first line that cannot be taken. `valueless`, when given, receives the
// keys (row << 8 | column) of the formula cells given without a "value".
bool import_sheet(host::Sheet& sheet, std::string_view text, std::string* error,
                  std::vector<uint32_t>* valueless = nullptr);

}  // namespace tolva
