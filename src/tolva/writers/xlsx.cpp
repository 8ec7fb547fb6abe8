// The .xlsx writer: tolva's own Excel workbook, where this build has
// libxlsxwriter; the sheet stays as it is in the stand-in.
#include "tolva/writers.h"
#include "tolva/xlsx/writer.h"
#include "tolva/xlsx_save.h"

namespace tolva {
namespace {

bool write_xlsx(const WriteRequest& request, LossReport* losses, WriteResult* result) {
  return save_xlsx(*request.session, request.path, losses, &result->saved, &result->why);
}

}  // namespace

extern const Writer kXlsxWriter;
const Writer kXlsxWriter = {
    .name = "xlsx",
    .extension = ".XLSX",
    .what = "Excel workbook, by tolva itself",
    .reads = false,
    .available = xlsx::writer_available,
    .missing = "(This tolva was built without libxlsxwriter: it writes no .xlsx files.)",
    .carries_memos = true,
    .session_saves = true,
    .write = write_xlsx,
    .keeps_values = "the .xlsx",
};

}  // namespace tolva
