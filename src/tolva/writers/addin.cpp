// The add-ins' saves: the sheet saved through the add-in that takes the
// target's name (with the language-driver byte of the table it came from),
// then, when its losses are looked for, the saved file loaded back and
// compared with the sheet (moved aside, not copied).
#include "tolva/dbase/memo_writer.h"
#include "tolva/faces.h"
#include "tolva/file_probe.h"
#include "tolva/interchange.h"
#include "tolva/loss_report.h"
#include "tolva/refusals.h"
#include "tolva/session_io.h"
#include "tolva/text_files.h"
#include "tolva/writers.h"

namespace tolva {
namespace {

bool write_through_addin(const WriteRequest& request, LossReport* losses, WriteResult* result) {
  host::Session& s = *request.session;
  before_save(s, request.path, request.text ? *request.text : TextSettings{},
              request.source_driver);
  // A table's memo texts go into a memo file beside the saved table, its
  // memo labels renumbered to the blocks there.
  const bool table = family_of(extension_of(request.path)) == addin::Family::kDbaseTable;
  const MemoFileWrite memo = table ? prepare_memo_file(s) : MemoFileWrite{};
  const size_t before = s.host_requests().size();
  if (!s.save_path(request.path)) {
    // A save reads the sheet and leaves it as it was.
    result->why = save_failure(s, request.path, before);
    return false;
  }
  result->saved = s.cells_walked();
  if (memo.texts > 0) {
    const std::string memo_path = memo_file_name(request.path);
    std::string why;
    if (!write_file_replacing(memo_path, memo.bytes, &why)) {
      result->why = "the memo file " + memo_path + ": " + why;
      return false;
    }
    if (request.reporting && memo.cut > 0) {
      losses->add(Loss::kLabelsCut, memo_path + " (" + std::to_string(memo.cut) +
                                        " memo texts cut at a 0x1A they held)");
    }
  }
  if (request.reporting) {
    note_kept_formats(s.view(), losses);
    const host::CellStore kept = s.take_cells();
    compare_with_saved(s, request.path, kept, losses);
  }
  return true;
}

}  // namespace

extern const Writer kAddinWriter;
const Writer kAddinWriter = {
    .name = "addin",
    .extension = nullptr,
    .what = "through the add-in that takes the name",
    .reads = false,
    .available = nullptr,
    .missing = nullptr,
    .carries_memos = false,
    .session_saves = false,
    .write = write_through_addin,
};

}  // namespace tolva
