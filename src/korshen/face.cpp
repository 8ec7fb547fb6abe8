#include "korshen/face.h"

#include "korshen/encoder_tables.h"
#include "korshen/signatures.h"
#include "pc/le_bytes.h"

namespace korshen {
namespace {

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
     .shown_rows = 2048,
     .beyond_rows = &kBeyondRelease1A,
     .can_hold = wks_holds,
     .lacking = lacking},
    {.extension = ".WK1",
     .description = "Lotus 1-2-3 release 2 worksheet",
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

std::string stranger(const addin::FileHead&) {
  return "not a worksheet: the first record is not a beginning-of-file record";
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
    .load_notes = nullptr,
    .save_refusal = nullptr,
};

}  // namespace

const addin::Face& face() {
  return kFace;
}

}  // namespace korshen
