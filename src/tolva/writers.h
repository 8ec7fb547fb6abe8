// tolva's outputs as modules: each output is one file of src/tolva/writers/
// that defines a `Writer` (what the output is, whether this build has it,
// and its write function), and one entry of the table in writers.cpp.
// convert picks the writer by the target's extension, the add-ins' saves
// being one entry ("through the add-in") that takes every other name; dump
// and show pick theirs by name. The table of formats and the help text
// list the writers that have an extension.
//
//   const tolva::Writer& w = tolva::writer_for("OUT.CSV");
//   tolva::WriteRequest request;
//   request.session = &session;
//   request.path = "OUT.CSV";
//   tolva::WriteResult result;
//   if (!w.write(request, &losses, &result)) ... result.why
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/session.h"

namespace tolva {

class LossReport;
struct ShowRange;
struct TextSettings;

// One write of the session's sheet.
struct WriteRequest {
  host::Session* session = nullptr;
  std::string path;                    // a Linux path as typed; "" for standard output
  const TextSettings* text = nullptr;  // the code page, CSV line ends and formula text
  uint8_t source_driver = 0;           // the language-driver byte of the table loaded
  bool reporting = true;               // whether the losses of the write are looked for
  const ShowRange* range = nullptr;    // show: the cells shown (nullptr: all)
  size_t width = 0;                    // show: the widest grid (0: no limit)
};

struct WriteResult {
  size_t saved = 0;                // the cells written
  std::string why;                 // why the write failed
  std::vector<std::string> notes;  // said beside the output (show's columns left out)
};

struct Writer {
  const char* name;       // "csv": how tolva's commands ask for it
  const char* extension;  // ".CSV": the files convert writes with it; nullptr: none
  const char* what;       // the table of formats' text
  bool reads;             // tolva reads such files too (the table's "load")
  bool (*available)();    // whether this build has it (nullptr: always)
  const char* missing;    // the help's line when this build lacks it
  bool carries_memos;     // the memo texts of a table loaded are read for it
  bool session_saves;     // a session's "save NAME.EXT" writes through it
  // Writes the sheet as `request` asks; the losses of the write into
  // `losses` (when request.reporting). False with result->why.
  bool (*write)(const WriteRequest& request, LossReport* losses, WriteResult* result);
  // How the load's report names this output where it keeps the value a
  // worksheet stored for a formula loaded as a label (host::CellValues):
  // ("the .xlsx"); nullptr where it keeps the label alone.
  const char* keeps_values = nullptr;
};

// Every writer, in the order the table of formats lists them.
std::span<const Writer* const> writers();
// The writer named `name`, or nullptr.
const Writer* find_writer(const std::string& name);
// The writer convert uses for `path`: the one of its extension, else the
// add-ins' saves.
const Writer& writer_for(const std::string& path);
// Whether `writer` is in this build.
bool writer_available(const Writer& writer);

// A session's "save NAME" through `writer`: the sheet written to NAME as
// typed, "ok" printed, or "failed" and the reason; with `report` ("report
// on") the losses follow "ok" as warnings, as the session's own saves print
// them. Whether the save succeeded.
bool session_save(host::Session& session, const Writer& writer, const std::string& name,
                  bool report);

// For the writers: `text` on standard output, false with result->why when
// it could not be written whole.
bool write_standard_output(const std::string& text, WriteResult* result);

}  // namespace tolva
