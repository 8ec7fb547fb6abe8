#include "kordave/face.h"

#include <cstdio>

#include "kordave/dbf_format.h"
#include "kordave/dbf_reader.h"
#include "kordave/signatures.h"
#include "pc/le_bytes.h"
#include "sheet/address.h"

namespace kordave {
namespace {

constexpr unsigned long kSheetRows = 65535;  // rows 1 to 65535

// tolva reads the later layouts of the family itself (src/tolva/dbase); the
// format's line says so.
const addin::FileFormat kFormats[] = {
    {.extension = ".DBF",
     .description = "dBASE II to 7 or FoxPro table (dBASE III written)",
     .family = addin::Family::kDbaseTable,
     .widens_numbers = true,
     .numbers = addin::NumberForm::kFields},
};

const TableSignature* table_signature(uint8_t version) {
  for (size_t i = 0; i < kTableSignatureCount; ++i) {
    if (kTableSignatures[i].version == version) return &kTableSignatures[i];
  }
  return nullptr;
}

// A header of the dBASE III family that fits the file: the header length
// and record length in their places, the file at least as long as the
// header.
bool plausible_table(const addin::FileHead& h) {
  if (!table_signature(h.bytes[0])) return false;
  if (h.bytes[0] == 0x02) {
    // dBASE II: the record length at 6, a header of 521 bytes.
    return h.count >= 8 && pc::le16(h.bytes + 6) >= 1 && h.size >= kDbase2HeaderLength;
  }
  if (h.count < 32) return false;
  const uint16_t header = pc::le16(h.bytes + 8);
  const uint16_t record = pc::le16(h.bytes + 10);
  return header >= 33 && record >= 1 && h.size >= header;
}

std::string table_what(const addin::FileHead& h) {
  const TableSignature* sig = table_signature(h.bytes[0]);
  return std::string(sig ? sig->what : "a table") + " (version byte " +
         addin::hex_text(h.bytes[0], 2) + ")";
}

// A version byte names a table only when the rest of the header agrees,
// whatever the file is named.
std::string describe(const addin::FileHead& h, bool) {
  if (h.count == 0) return "";
  return plausible_table(h) ? table_what(h) : "";
}

// Why KORDAVE refused a table, where its load status says more than the
// file's first bytes (those name the layouts it does not read, and the
// record counts).
struct StatusRefusal {
  LoadStatus status;
  const char* why;
};
const StatusRefusal kStatusRefusals[] = {
    {LoadStatus::kBadHeader,
     "its header is damaged (more field descriptors than the layout holds, a record length "
     "below 2, or a header length shorter than its descriptors)"},
    {LoadStatus::kCutShort, "it is cut short: the file ends before its records"},
    {LoadStatus::kCellRefused, "the sheet refused one of its cells"},
    {LoadStatus::kReadFailed, "a read of the file failed"},
};

std::string load_failure(const addin::LoadRecord& record) {
  for (const StatusRefusal& r : kStatusRefusals) {
    if (static_cast<uint8_t>(r.status) == record.status) return r.why;
  }
  return "";
}

// Why a table of the readable layouts did not load.
std::string readable_refusal(const addin::FileHead& h, const HeaderLayout& layout) {
  if (h.count < layout.record_length_offset + 2u) {
    return table_what(h) + " cut short in its header";
  }
  const unsigned long records = layout.count_size == 2 ? pc::le16(h.bytes + layout.count_offset)
                                                       : pc::le32(h.bytes + layout.count_offset);
  const std::string what = table_what(h);
  if (records == 0) return what + " without records; only tables that hold records are read";
  if (records > kSheetRows - 1) {
    return what + " of " + addin::with_commas(records) + " records: the sheet holds " +
           addin::with_commas(kSheetRows - 1) + " below the row of field names";
  }
  return what + " of " + addin::with_commas(records) + " records that could not be read (damaged?)";
}

std::string refusal(const std::string&, const addin::FileHead& h) {
  const HeaderLayout* layout = layout_for_version(h.bytes[0]);
  if (layout) return readable_refusal(h, *layout);
  // tolva's own reader takes the other layouts of the family it knows.
  return table_what(h) + "; tolva reads dBASE II to 7, FoxBASE+, FoxPro and Visual FoxPro tables";
}

std::string stranger(const addin::FileHead& h) {
  if (table_signature(h.bytes[0])) {
    return "not a dBASE table: the rest of its header does not agree with its first byte " +
           addin::hex_text(h.bytes[0], 2);
  }
  return "not a dBASE table: its first byte " + addin::hex_text(h.bytes[0], 2) +
         " is the version byte of no table";
}

// The deleted records (loaded as empty rows) and the memo fields (their
// texts are in a .DBT file beside the table) of the table at `path`, read
// through its header layout.
void load_notes(const std::string& path, const addin::LoadRecord&, bool texts_carried,
                addin::LossNotes& notes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  uint8_t head[32] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  const HeaderLayout* layout = layout_for_version(head[0]);
  if (got < 12 || layout == nullptr) {
    std::fclose(f);
    return;
  }
  const HeaderLayout& l = *layout;
  const uint32_t records =
      l.count_size == 2 ? pc::le16(head + l.count_offset) : pc::le32(head + l.count_offset);
  const uint32_t header =
      l.header_length_offset ? pc::le16(head + l.header_length_offset) : kDbase2HeaderLength;
  const uint32_t record = pc::le16(head + l.record_length_offset);
  for (uint32_t r = 0; record > 0 && r < records && r + 2 <= 0xFFFF; ++r) {
    if (std::fseek(f, static_cast<long>(header + static_cast<uint64_t>(r) * record), SEEK_SET) != 0)
      break;
    const int flag = std::fgetc(f);
    if (flag == EOF) break;
    if (flag != kLiveRecord) notes.add(kDeletedRecords, "row " + std::to_string(r + 2));
  }
  for (int k = 0; k < l.max_fields && !texts_carried; ++k) {
    uint8_t d[32] = {};
    if (std::fseek(f, l.fixed_size + static_cast<long>(l.descriptor_size) * k, SEEK_SET) != 0 ||
        std::fread(d, 1, 12, f) != 12)
      break;
    if (d[0] == kHeaderEnd) break;
    if (d[l.type_at] != 'M') continue;
    std::string name;
    for (int i = 0; i < l.name_size && d[i]; ++i) name.push_back(static_cast<char>(d[i]));
    notes.add(kMemoTexts,
              name + " (column " + sheet::column_letters(static_cast<uint8_t>(k + 1)) + ")");
  }
  std::fclose(f);
}

bool valid_date(uint8_t month, uint8_t day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// A dBASE III table (version byte 0x03, or 0x83 with memos): a valid date
// of last update, a header length that holds its descriptors and ends on
// the 0x0D terminator, a record length, and a file that holds the header.
bool dbase3_table(const addin::FileHead& h) {
  if (h.count < 33) return false;
  if (h.bytes[0] != 0x03 && h.bytes[0] != 0x83) return false;
  if (!valid_date(h.bytes[2], h.bytes[3])) return false;
  const uint16_t header = pc::le16(h.bytes + 8);
  const uint16_t record = pc::le16(h.bytes + 10);
  if (header < 65 || (header - 1) % 32 != 0 || record < 2 || h.size < header) return false;
  if (header <= h.count && h.bytes[header - 1] != kHeaderEnd) return false;
  return true;
}

// A dBASE II table (version byte 0x02): records, a valid date, a record
// length, and the fixed header of 521 bytes with the first field's name in
// upper-case letters.
bool dbase2_table(const addin::FileHead& h) {
  if (h.count < 9 || h.bytes[0] != 0x02) return false;
  if (!valid_date(h.bytes[4], h.bytes[5])) return false;
  if (pc::le16(h.bytes + 6) < 2 || h.size < kDbase2HeaderLength) return false;
  return h.bytes[8] >= 'A' && h.bytes[8] <= 'Z';
}

// A table of the layouts read, by a version byte its header agrees with.
addin::Identified identify(const addin::FileHead& h, const std::string&, bool by_name, bool) {
  if (by_name || !(dbase3_table(h) || dbase2_table(h))) return {};
  return {".DBF", nullptr};
}

constexpr uint8_t kTableColumns = kMaxFields;  // fields of a dBASE III table

// The table rules of the writer that `sheet` breaks: field names as labels
// in row 1 from column A, at most 128 fields, a value below each.
std::string save_refusal(const addin::SheetPlaces& sheet) {
  if (sheet.cells.empty()) return "the sheet is empty; a .DBF save needs field names in row 1";
  uint16_t low_row = 0xFFFF;
  uint8_t low_column = 0xFF, high_column = 0;
  for (const addin::CellPlace& c : sheet.cells) {
    if (c.row < low_row) low_row = c.row;
    if (c.column < low_column) low_column = c.column;
    if (c.column > high_column) high_column = c.column;
  }
  if (low_row != 1) return "row 1 must hold the field names as labels for a .DBF save";
  if (low_column != 1) return "column A must hold the first field for a .DBF save";
  if (high_column > kTableColumns) {
    return std::to_string(high_column) + " columns: a dBASE III table holds " +
           std::to_string(kTableColumns) + " fields";
  }
  bool has_data[256] = {};  // by column number
  for (const addin::CellPlace& c : sheet.cells) {
    if (c.row == 1 && !c.label) {
      return "row 1 must hold the field names as labels for a .DBF save; " +
             sheet::cell_name(c.row, c.column) + " is a number";
    }
    if (c.row > 1 && (!c.label || !c.empty)) has_data[c.column] = true;
  }
  for (uint8_t column = 1; column <= high_column; ++column) {
    if (!has_data[column]) {
      return "column " + sheet::column_letters(column) +
             " holds no data below row 1; every field of a .DBF save needs a value";
    }
  }
  return "";
}

const addin::Face kFace = {
    .formats = kFormats,
    .format_count = 1,
    .kind = "a dBASE table",
    .noun = "a table",
    .read_as = "read as .DBF",
    .describe = describe,
    .load_failure = load_failure,
    .refusal = refusal,
    .stranger = stranger,
    .load_notes = load_notes,
    .save_refusal = save_refusal,
    .identify = identify,
};

}  // namespace

const addin::LossKind kDeletedRecords = {"deleted record loaded as an empty row",
                                         "deleted records loaded as empty rows", true,
                                         "deleted_records"};
const addin::LossKind kMemoTexts = {
    "memo field whose texts (in the table's memo file) are not carried",
    "memo fields whose texts (in the table's memo file) are not carried", true, "memo_texts"};

const addin::Face& face() {
  return kFace;
}

}  // namespace kordave
