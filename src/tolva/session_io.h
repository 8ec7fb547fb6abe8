// The sheet of a session in and out of tolva's own formats: JSON Lines
// dumped and imported, and a save checked against the sheet it saved.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/cell_store.h"
#include "host/session.h"
#include "tolva/text_sink.h"

namespace tolva {

class LossReport;

// JSON Lines of the sheet (empty without the spreadsheet), and the same into
// `sink` as the sheet is walked (false when the sink refused).
std::string dump(const host::Session& session);
bool dump_to(const host::Session& session, TextSink& sink);
// Puts the cells and settings of JSON Lines text in the sheet; the keys of
// the formulas given without a value into `valueless` when given.
// The same for a text read a piece at a time by `read` (the bytes read
// into the buffer given, 0 at the end, -1 for a read error), held a line at
// a time (see SheetImport in tolva/jsonl.h).
bool import_from(host::Session& session, const std::function<long(char*, size_t)>& read,
                 std::string* error, std::vector<uint32_t>* valueless = nullptr);
bool import(host::Session& session, std::string_view jsonl, std::string* error,
            std::vector<uint32_t>* valueless = nullptr);

// save_path, then the saved file loaded back and compared with the sheet:
// `losses` gets the report's lines (see tolva/loss_report.h); the sheet is
// put back as it was.
bool save_reporting(host::Session& session, const std::string& path, std::string* name_after,
                    std::vector<std::string>* losses);
// Loads back the file the last save put at `path` (the file that save
// wrote, held open since: never the name, which another run may have
// replaced meanwhile; see Session::load_saved) and compares it with
// `saved`, the sheet that was saved (see compare_saved in
// tolva/loss_report.h), the losses into `report`; the file's cells are
// compared as the load stores them and not kept, so the sheet is left
// without cells. False when the load failed (nothing compared).
bool compare_with_saved(host::Session& session, const std::string& path,
                        const host::CellStore& saved, LossReport* report);

}  // namespace tolva
