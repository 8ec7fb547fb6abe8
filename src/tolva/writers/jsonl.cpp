// The JSON Lines writer of dump: one object a cell, then the settings,
// written line by line as the sheet is walked through the sink's fixed
// buffer; the memo texts of a table beside their labels.
#include <cstdio>

#include "tolva/session_io.h"
#include "tolva/text_files.h"
#include "tolva/text_sink.h"
#include "tolva/writers.h"

namespace tolva {
namespace {

bool write_jsonl(const WriteRequest& request, LossReport*, WriteResult* result) {
  const host::Session& s = *request.session;
  result->saved = s.cell_count();
  if (!request.path.empty()) return write_file_replacing(request.path, dump(s), &result->why);
  FileSink out(stdout);
  if (dump_to(s, out) && out.finish()) return true;
  result->why = "cannot write to standard output";
  return false;
}

}  // namespace

extern const Writer kJsonlWriter;
const Writer kJsonlWriter = {
    .name = "jsonl",
    .extension = ".JSONL",
    .what = "JSON Lines, as dump prints them, by tolva itself",
    .reads = true,
    .available = nullptr,
    .missing = nullptr,
    .carries_memos = true,
    .session_saves = false,
    .write = write_jsonl,
    .keeps_values = "the JSON Lines",
};

}  // namespace tolva
