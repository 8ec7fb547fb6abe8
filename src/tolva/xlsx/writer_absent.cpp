// The .xlsx writer of a build without libxlsxwriter.
#include "tolva/xlsx/writer.h"

namespace xlsx {

bool writer_available() {
  return false;
}

WriteResult write_workbook(const host::SheetView&, const std::string&, const WriteOptions&) {
  WriteResult r;
  r.error = "this tolva was built without libxlsxwriter, so it writes no .xlsx files";
  return r;
}

}  // namespace xlsx
