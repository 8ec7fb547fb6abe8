// The add-ins' saves: the sheet saved through the add-in that takes the
// target's name (with the language-driver byte of the table it came from),
// then, when its losses are looked for, the saved file loaded back and
// compared with the sheet (moved aside, not copied).
#include "tolva/file_probe.h"
#include "tolva/formats.h"
#include "tolva/interchange.h"
#include "tolva/session_io.h"
#include "tolva/writers.h"

namespace tolva {
namespace {

bool write_through_addin(const WriteRequest& request, LossReport* losses, WriteResult* result) {
  host::Session& s = *request.session;
  before_save(s, request.path, request.text ? *request.text : TextSettings{},
              request.source_driver);
  const size_t before = s.host_requests().size();
  if (!s.save_path(request.path)) {
    // A save reads the sheet and leaves it as it was.
    result->why = s.host_requests().size() > before ? no_addin(s.programs(), request.path, false)
                                                    : save_refusal(request.path, s.view());
    return false;
  }
  result->saved = s.cells_walked();
  if (request.reporting) {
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
