// tolva's CSV reader: byte 0 chooses the code page (mod the number of them),
// the rest is the CSV text. What it reads is put into a sheet with the
// spreadsheet resident, written as CSV again and read back: the second read
// must give the same cells as the first, moved to start at row 1 and
// column 1 (the written text starts at the first used row and column),
// without the empty labels (written as empty fields). The sheet is then
// shown as a grid and saved through KORCELT.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "addin_support.h"
#include "fuzz_support.h"
#include "korcelt/program.h"
#include "tolva/codepage_table.h"
#include "tolva/csv.h"
#include "tolva/show.h"

namespace {

bool same(tolva::CsvRead a, const tolva::CsvRead& b) {
  std::erase_if(a.cells, [](const tolva::CsvCell& c) { return !c.number && c.text.empty(); });
  if (a.cells.size() != b.cells.size()) return false;
  if (a.cells.empty()) return true;
  int top = 0xFFFF, left = 0xFF;
  for (const tolva::CsvCell& c : a.cells) {
    top = std::min<int>(top, c.row);
    left = std::min<int>(left, c.column);
  }
  for (size_t i = 0; i < a.cells.size(); ++i) {
    const tolva::CsvCell &x = a.cells[i], &y = b.cells[i];
    if (x.row - top + 1 != y.row || x.column - left + 1 != y.column || x.number != y.number ||
        x.text != y.text) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::work_dir();
  {
    tolva::Charset charset;
    if (!charset.load(tolva::kCodePages[data[0] % tolva::kCodePageCount], nullptr)) std::abort();
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    tolva::CsvRead first;
    std::string error;
    if (tolva::read_csv(text, charset, &first, &error)) {
      auto s = fuzz::start_session(korcelt::program(), "KORCELT");
      fuzz::ChainGuard guard(*s);
      if (!tolva::store_csv(*s, first, &error)) std::abort();
      const std::string again = tolva::sheet_csv(s->view(), charset);
      tolva::CsvRead second;
      if (!tolva::read_csv(again, charset, &second, &error) || !same(first, second)) std::abort();
      (void)tolva::show_sheet(s->view(), charset, {}, 80);
      (void)s->save("OUT.CDF");
      guard.check();
    }
  }
  fuzz::clear_work_dir();
  return 0;
}
