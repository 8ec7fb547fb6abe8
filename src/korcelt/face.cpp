#include "korcelt/face.h"

#include <cstdio>

#include "sheet/address.h"

namespace korcelt {
namespace {

constexpr unsigned long long kSheetRows = 65535;  // rows 1 to 65535
constexpr uint32_t kLastColumn = 254;

const addin::FileFormat kFormats[] = {
    {.extension = ".CDF",
     .description = "comma-delimited text",
     .numbers = addin::NumberForm::kText},
};

// The rows of a delimited-text file as the load counts them: a CR, or a LF
// that follows no CR, ends one; ^Z ends the data.
unsigned long long text_rows(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  unsigned long long rows = 1;
  int previous = 0, c;
  while ((c = std::fgetc(f)) != EOF && c != 0x1A) {
    if (c == '\r' || (c == '\n' && previous != '\r')) ++rows;
    previous = c;
  }
  std::fclose(f);
  return rows;
}

std::string refusal(const std::string& path, const addin::FileHead&) {
  const unsigned long long rows = text_rows(path);
  if (rows <= kSheetRows) return "";
  return addin::with_commas(rows) + " rows: the sheet holds " + addin::with_commas(kSheetRows);
}

void load_notes(const std::string&, const addin::LoadRecord& d, bool, addin::LossNotes& notes) {
  uint32_t counted = 0;
  for (uint32_t i = 0; i < d.places && i < addin::LoadRecord::kNoted; ++i) {
    const uint32_t dropped = d.amounts[i] - kLastColumn;
    notes.add(kFieldsDropped,
              "row " + std::to_string(d.rows[i]) + " (" + std::to_string(d.amounts[i]) + " fields)",
              dropped);
    counted += dropped;
  }
  // The lines past the noted ones.
  if (d.count > counted) notes.add(kFieldsDropped, "", d.count - counted);
  uint32_t noted = 0;
  for (; noted < d.changed && noted < addin::LoadRecord::kNoted; ++noted) {
    notes.add(kFieldsCut, sheet::cell_name(d.changed_rows[noted], d.changed_columns[noted]) + " (" +
                              std::to_string(d.changed_amounts[noted]) + " characters)");
  }
  if (d.changed > noted) notes.add(kFieldsCut, "", d.changed - noted);
}

// Comma-delimited text has no signature: a file named .CDF whose first
// bytes are text and of no other kind.
addin::Identified identify(const addin::FileHead& h, const std::string& path, bool by_name,
                           bool described) {
  if (!by_name || described || addin::extension_of(path) != ".CDF" || !addin::text_head(h)) {
    return {};
  }
  return {".CDF", "comma-delimited text"};
}

const addin::Face kFace = {
    .formats = kFormats,
    .format_count = 1,
    .kind = nullptr,
    .noun = nullptr,
    .read_as = nullptr,
    .describe = nullptr,
    .load_failure = nullptr,
    .refusal = refusal,
    .stranger = nullptr,
    .load_notes = load_notes,
    .save_refusal = nullptr,
    .identify = identify,
};

}  // namespace

const addin::LossKind kFieldsDropped = {"field beyond column 254 (IT) dropped",
                                        "fields beyond column 254 (IT) dropped", true,
                                        "fields_dropped"};
const addin::LossKind kFieldsCut = {
    "field longer than 255 characters cut to a label of its first 255",
    "fields longer than 255 characters cut to labels of their first 255", true, "fields_cut"};

const addin::Face& face() {
  return kFace;
}

}  // namespace korcelt
