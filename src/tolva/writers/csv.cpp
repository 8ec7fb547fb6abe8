// The CSV and TSV writers: tolva's own, every cell, formulas as their values unless
// their text is asked for, the memo texts of a table in place of their
// labels.
#include "sheet/address.h"
#include "sheet/cell_view.h"
#include "tolva/interchange.h"
#include "tolva/loss_report.h"
#include "tolva/writers.h"

namespace tolva {
namespace {

// Writes with `delimiter` unless one was given.
bool write_delimited(const WriteRequest& request, char delimiter, LossReport* losses,
                     WriteResult* result) {
  const host::Session& s = *request.session;
  CsvOptions options = request.text ? request.text->csv : CsvOptions{};
  if (request.text == nullptr || request.text->delimiter == 0) options.delimiter = delimiter;
  if (request.path.empty()) {
    if (!write_standard_output(csv_text(s, options), result)) return false;
  } else if (!save_csv_file(s, request.path, options, &result->why)) {
    return false;
  }
  result->saved = s.cell_count();
  if (!request.reporting || options.formula_text) return true;
  for (const sheet::CellView c : s.view()) {
    if (c.is_formula()) losses->add(Loss::kFormulaValues, sheet::cell_name(c.row(), c.column()));
  }
  return true;
}

bool write_csv(const WriteRequest& request, LossReport* losses, WriteResult* result) {
  return write_delimited(request, ',', losses, result);
}

bool write_tsv(const WriteRequest& request, LossReport* losses, WriteResult* result) {
  return write_delimited(request, '\t', losses, result);
}

}  // namespace

extern const Writer kCsvWriter;
const Writer kCsvWriter = {
    .name = "csv",
    .extension = ".CSV",
    .what = "CSV text in UTF-8 (RFC 4180), by tolva itself",
    .reads = true,
    .available = nullptr,
    .missing = nullptr,
    .carries_memos = true,
    .session_saves = false,
    .write = write_csv,
    .keeps_values = "the CSV",
};

}  // namespace tolva

namespace tolva {

extern const Writer kTsvWriter;
const Writer kTsvWriter = {
    .name = "tsv",
    .extension = ".TSV",
    .what = "tab-separated text in UTF-8, by tolva itself",
    .reads = true,
    .available = nullptr,
    .missing = nullptr,
    .carries_memos = true,
    .session_saves = false,
    .write = write_tsv,
    .keeps_values = "the TSV",
};

}  // namespace tolva
