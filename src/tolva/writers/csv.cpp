// The CSV writer: tolva's own, every cell, formulas as their values unless
// their text is asked for, the memo texts of a table in place of their
// labels.
#include <span>

#include "pc/le_bytes.h"
#include "tolva/interchange.h"
#include "tolva/jsonl.h"
#include "tolva/loss_report.h"
#include "tolva/writers.h"

namespace tolva {
namespace {

bool write_csv(const WriteRequest& request, LossReport* losses, WriteResult* result) {
  const host::Session& s = *request.session;
  const CsvOptions options = request.text ? request.text->csv : CsvOptions{};
  if (request.path.empty()) {
    if (!write_standard_output(csv_text(s, options), result)) return false;
  } else if (!save_csv_file(s, request.path, options, &result->why)) {
    return false;
  }
  result->saved = s.cell_count();
  if (!request.reporting || options.formula_text) return true;
  const host::CellStore& cells = *s.cell_store();
  for (size_t i = 0; i < cells.count(); ++i) {
    const std::span<const uint8_t> r = cells.record_at(i);
    if ((r[5] & 0xC1) == 0x81) {  // a formula
      losses->add(Loss::kFormulaValues, column_name(r[4]) + std::to_string(pc::le16(&r[2])));
    }
  }
  return true;
}

}  // namespace

extern const Writer kCsvWriter;
const Writer kCsvWriter = {
    "csv", ".CSV",    "CSV text in UTF-8 (RFC 4180), by tolva itself", true, nullptr, nullptr,
    true,  write_csv,
};

}  // namespace tolva
