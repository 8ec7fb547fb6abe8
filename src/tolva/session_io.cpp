#include "tolva/session_io.h"

#include "host/standin.h"
#include "pc/memory.h"
#include "tolva/file_probe.h"
#include "tolva/jsonl.h"
#include "tolva/loss_report.h"

namespace tolva {

namespace mem = pc::mem;

std::string dump(const host::Session& session) {
  return session.host_resident() ? dump_sheet(session.view()) : std::string();
}

bool dump_to(const host::Session& session, TextSink& sink) {
  return session.host_resident() ? dump_sheet(session.view(), sink) : true;
}

bool import(host::Session& session, std::string_view jsonl, std::string* error,
            std::vector<uint32_t>* valueless) {
  host::Sheet* s = session.sheet();
  if (!s) {
    if (error) *error = "Tolvacalc is not resident";
    return false;
  }
  return import_sheet(*s, jsonl, error, valueless);
}

bool import_from(host::Session& session, const std::function<long(char*, size_t)>& read,
                 std::string* error, std::vector<uint32_t>* valueless) {
  host::Sheet* s = session.sheet();
  if (!s) {
    if (error) *error = "Tolvacalc is not resident";
    return false;
  }
  SheetImport import(*s, valueless);
  char buffer[65536];
  for (;;) {
    const long n = read(buffer, sizeof buffer);
    if (n < 0) {
      if (error) *error = "the file cannot be read";
      return false;
    }
    if (n == 0) return import.finish(error);
    if (!import.take(std::string_view(buffer, static_cast<size_t>(n)), error)) return false;
  }
}

bool save_reporting(host::Session& session, const std::string& path, std::string* name_after,
                    std::vector<std::string>* losses) {
  host::Sheet* s = session.sheet();
  if (!s) return false;
  // The stack segment with the settings and the lists behind them, to put
  // back afterwards.
  const uint16_t kept_lists_end = s->lists_end;
  std::vector<uint8_t> kept_stack(host::kStackSize);
  mem::copy_out(kept_stack.data(), pc::far_ptr(s->ss, 0), host::kStackSize);
  if (!session.save_path(path, name_after)) return false;
  // The sheet's cells are set aside (moved, not copied) while the saved file
  // is loaded back into the sheet, compared with them and put back.
  LossReport report;
  note_kept_formats(session.view(), &report);
  // The texts, formats and values kept beside the sheet go aside with it
  // (the load back empties them).
  host::CellTexts memos = std::move(s->memos);
  host::CellFormats formats = std::move(s->formats);
  host::CellValues values = std::move(s->values);
  host::CellStore kept = session.take_cells();
  compare_with_saved(session, path, kept, &report);
  s->cells = std::move(kept);
  s->memos = std::move(memos);
  s->formats = std::move(formats);
  s->values = std::move(values);
  s->lists_end = kept_lists_end;
  s->walking = false;
  mem::copy_in(pc::far_ptr(s->ss, 0), kept_stack.data(), host::kStackSize);
  *losses = report.lines();
  return true;
}

bool compare_with_saved(host::Session& session, const std::string& path,
                        const host::CellStore& saved, LossReport* report) {
  host::Sheet* s = session.sheet();
  if (!s) return false;
  const std::string ext = extension_of(path);
  SavedComparison comparison(saved, ext);
  s->receiver = &comparison;
  s->received = 0;
  const bool loaded = session.load_saved(path);
  s->receiver = nullptr;
  s->received = 0;
  if (comparison.stands()) {
    if (loaded) comparison.finish(report);
    return loaded;
  }
  // The load stored out of order or read the sheet as it loaded: the file is
  // loaded again into the sheet and the two stores are compared.
  if (!session.load_saved(path)) return false;
  compare_saved(saved, s->cells, ext, report);
  return true;
}

}  // namespace tolva
