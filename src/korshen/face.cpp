#include "korshen/face.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "korshen/encoder_tables.h"
#include "korshen/signatures.h"
#include "pc/le_bytes.h"
#include "sheet/address.h"

namespace korshen {
namespace {

constexpr uint16_t kEndRecord = 0x0001;
constexpr uint16_t kFormulaRecord = 0x0010;
constexpr uint8_t kTextConstant = 0x06;  // the worksheet code of a text in a formula

bool wks_holds(uint8_t code) {
  const WorksheetFunction* w = find_worksheet_function(code);
  return w != nullptr && !w->wk1_only;
}

bool wk1_holds(uint8_t code) {
  return find_worksheet_function(code) != nullptr;
}

const char* lacking(uint8_t code) {
  return find_worksheet_function(code) ? "no counterpart in a .WKS file" : "no counterpart";
}

const addin::LossKind kBeyondRelease1A = {
    "cell beyond row 2048, where Lotus 1-2-3 release 1A stops (it does not show it)",
    "cells beyond row 2048, where Lotus 1-2-3 release 1A stops (it does not show them)", false,
    "rows_beyond_release_1a"};
const addin::LossKind kBeyondRelease2 = {
    "cell beyond row 8192, where Lotus 1-2-3 release 2 stops (it does not show it)",
    "cells beyond row 8192, where Lotus 1-2-3 release 2 stops (it does not show them)", false,
    "rows_beyond_release_2"};

const addin::FileFormat kFormats[] = {
    {.extension = ".WKS",
     .description = "Lotus 1-2-3 release 1A worksheet",
     .family = addin::Family::kLotusWorksheet,
     .numbers = addin::NumberForm::kBinary,
     .shown_rows = 2048,
     .beyond_rows = &kBeyondRelease1A,
     .can_hold = wks_holds,
     .lacking = lacking},
    {.extension = ".WK1",
     .description = "Lotus 1-2-3 release 2 worksheet",
     .family = addin::Family::kLotusWorksheet,
     .numbers = addin::NumberForm::kBinary,
     .shown_rows = 8192,
     .beyond_rows = &kBeyondRelease2,
     .can_hold = wk1_holds,
     .lacking = lacking},
};

const WorksheetSignature* worksheet_signature(uint16_t version) {
  for (size_t i = 0; i < kWorksheetSignatureCount; ++i) {
    if (kWorksheetSignatures[i].version == version) return &kWorksheetSignatures[i];
  }
  return nullptr;
}

// A worksheet's first record: type 0 (or 0x00FF in Works files), the body
// length 2 (26 from release 3 on) and the version word.
bool worksheet_head(const addin::FileHead& h, uint16_t* version) {
  if (h.count < 6) return false;
  const uint16_t type = pc::le16(h.bytes);
  const uint16_t length = pc::le16(h.bytes + 2);
  if ((type != 0x0000 && type != 0x00FF) || (length != 2 && length != 26)) return false;
  *version = pc::le16(h.bytes + 4);
  return true;
}

// Microsoft Works begins its worksheets with a record of type 0x00FF where
// Lotus has the beginning-of-file record.
bool works_head(const addin::FileHead& h) {
  return h.count >= 2 && pc::le16(h.bytes) == 0x00FF;
}

std::string worksheet_what(const addin::FileHead& h, uint16_t version) {
  if (works_head(h)) {
    return "a Microsoft Works worksheet (version " + addin::hex_text(version, 4) + ")";
  }
  const WorksheetSignature* sig = worksheet_signature(version);
  if (sig) return std::string(sig->what) + " (version " + addin::hex_text(version, 4) + ")";
  return "a worksheet of an unknown release (version " + addin::hex_text(version, 4) + ")";
}

std::string describe(const addin::FileHead& h, bool) {
  uint16_t version = 0;
  return worksheet_head(h, &version) ? worksheet_what(h, version) : "";
}

std::string refusal(const std::string&, const addin::FileHead& h) {
  uint16_t version = 0;
  if (!worksheet_head(h, &version)) return "";
  if ((version >> 8) == 0x04 && !works_head(h)) {
    return worksheet_what(h, version) + " that could not be read (damaged or cut short?)";
  }
  return worksheet_what(h, version) +
         "; only Lotus release 1A and 2 worksheets (.WKS, .WK1) are read";
}

// A worksheet of the releases read: the beginning-of-file record (type 0,
// length 2) with version 0x0404 (release 1A) or 0x0406 (release 2).
addin::Identified identify(const addin::FileHead& h, const std::string&, bool by_name, bool) {
  if (by_name || h.count < 6 || pc::le16(h.bytes) != 0 || pc::le16(h.bytes + 2) != 2) return {};
  const uint16_t version = pc::le16(h.bytes + 4);
  if (version == 0x0404) return {".WKS", nullptr};
  if (version == 0x0406) return {".WK1", nullptr};
  return {};
}

std::string stranger(const addin::FileHead&) {
  return "not a worksheet: the first record is not a beginning-of-file record";
}

// The computed value the FORMULA record of the cell at `row`, `column` (from
// 1) holds in the worksheet at `path`: the records are walked from the
// first (type, length, body; the end record 0x0001 stops the walk).
bool stored_value(const std::string& path, uint16_t row, uint8_t column, double* value) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bool found = false;
  uint8_t head[4];
  while (!found && std::fread(head, 1, 4, f) == 4) {
    const uint16_t type = pc::le16(head), length = pc::le16(head + 2);
    if (type == kEndRecord) break;
    uint8_t body[13];
    if (type == kFormulaRecord && length >= sizeof body) {
      if (std::fread(body, 1, sizeof body, f) != sizeof body) break;
      if (pc::le16(body + 1) + 1u == column && pc::le16(body + 3) + 1u == row) {
        std::memcpy(value, body + 5, 8);
        found = true;
      }
      if (std::fseek(f, length - static_cast<long>(sizeof body), SEEK_CUR) != 0) break;
    } else if (std::fseek(f, length, SEEK_CUR) != 0) {
      break;
    }
  }
  std::fclose(f);
  return found;
}

// A value as the report writes it: the shortest text that reads back as it.
std::string value_text(double v) {
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

// The formulas the load could not convert, from its record (face.h), with
// each noted cell's code and the value the worksheet held for it.
void load_notes(const std::string& path, const addin::LoadRecord& r, bool,
                addin::LossNotes& notes) {
  const uint32_t noted = std::min<uint32_t>(r.places, addin::LoadRecord::kNoted);
  for (uint32_t i = 0; i < noted; ++i) {
    const uint8_t column = static_cast<uint8_t>(r.amounts[i]);
    const uint8_t code = static_cast<uint8_t>(r.amounts[i] >> 8);
    std::string place = sheet::cell_name(r.rows[i], column) + " (";
    place += (r.amounts[i] & kCodePastRecord) ? std::string("its code runs past its record")
                                              : "code " + addin::hex_text(code, 2);
    if (code == kTextConstant && !(r.amounts[i] & kCodePastRecord)) place += ", a text";
    double value = 0;
    // A formula of text has no number for its value (a not-a-number). The
    // outputs that keep a value beside the label keep a finite one
    // (tolva/worksheet_values.h).
    if (stored_value(path, r.rows[i], column, &value) && !std::isnan(value)) {
      const char* kept = std::isfinite(value) ? notes.values_kept_in() : nullptr;
      place += "; its value " + value_text(value) +
               (kept ? std::string(" kept in ") + kept : std::string(" not kept"));
    }
    notes.add(kCannotConvertOnLoad, place + ")");
  }
  if (r.count > noted) notes.add(kCannotConvertOnLoad, "", r.count - noted);
}

const addin::Face kFace = {
    .formats = kFormats,
    .format_count = 2,
    .kind = "a worksheet",
    .noun = "a worksheet",
    .read_as = "read with its own extension",
    .describe = describe,
    .load_failure = nullptr,
    .refusal = refusal,
    .stranger = stranger,
    .load_notes = load_notes,
    .save_refusal = nullptr,
    .identify = identify,
};

}  // namespace

const addin::LossKind kCannotConvertOnLoad = {
    "formula with a code the sheet lacks loaded as the label \"CANNOT CONVERT\"",
    "formulas with codes the sheet lacks loaded as the label \"CANNOT CONVERT\"", true,
    "cannot_convert_on_load"};

const addin::Face& face() {
  return kFace;
}

}  // namespace korshen
