// The grid of show: the sheet as the spreadsheet showed it, on standard
// output, no wider than the request's width; the columns left out for
// that are a note.
#include "tolva/show.h"

#include "tolva/codepage.h"
#include "tolva/writers.h"

namespace tolva {
namespace {

bool write_show(const WriteRequest& request, LossReport*, WriteResult* result) {
  const host::Session& s = *request.session;
  const ShowRange range = request.range ? *request.range : ShowRange{};
  const ShowResult shown = show_sheet(s.view(), text_charset(), range, request.width);
  if (!write_standard_output(shown.grid, result)) return false;
  result->saved = s.cell_count();
  if (!shown.left_out.empty()) {
    const bool one = shown.left_out.find_first_of(".,") == std::string::npos;
    result->notes.push_back(std::string(one ? "column " : "columns ") + shown.left_out +
                            " left out, wider than the terminal (a range shows " +
                            (one ? "it)" : "them)"));
  }
  return true;
}

}  // namespace

extern const Writer kShowWriter;
const Writer kShowWriter = {
    .name = "show",
    .extension = nullptr,
    .what = "the sheet as a grid of text, as show prints it",
    .reads = false,
    .available = nullptr,
    .missing = nullptr,
    .carries_memos = false,
    .session_saves = false,
    .write = write_show,
};

}  // namespace tolva
