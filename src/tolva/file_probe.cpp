#include "tolva/file_probe.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "addin/cell_record.h"
#include "pc/le_bytes.h"
#include "sheet/address.h"
#include "tolva/file_signatures.h"
#include "tolva/jsonl.h"

namespace tolva {
namespace {

constexpr unsigned long kSheetRows = 65535;  // rows 1 to 65535
constexpr size_t kProbeBytes = 64;
constexpr uint8_t kDbaseColumns = 128;  // fields of a dBASE III table

struct Head {
  uint8_t bytes[kProbeBytes] = {};
  size_t count = 0;
  unsigned long long size = 0;
};

bool read_head(const std::string& path, Head* head) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  head->count = std::fread(head->bytes, 1, kProbeBytes, f);
  struct stat st;
  if (::fstat(fileno(f), &st) == 0) head->size = static_cast<unsigned long long>(st.st_size);
  std::fclose(f);
  return true;
}

std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

const TableSignature* table_signature(uint8_t version) {
  for (size_t i = 0; i < kTableSignatureCount; ++i) {
    if (kTableSignatures[i].version == version) return &kTableSignatures[i];
  }
  return nullptr;
}

const WorksheetSignature* worksheet_signature(uint16_t version) {
  for (size_t i = 0; i < kWorksheetSignatureCount; ++i) {
    if (kWorksheetSignatures[i].version == version) return &kWorksheetSignatures[i];
  }
  return nullptr;
}

// A worksheet's first record: type 0 (or 0x00FF in Works files), the body
// length 2 (26 from release 3 on) and the version word.
bool worksheet_head(const Head& h, uint16_t* version) {
  if (h.count < 6) return false;
  const uint16_t type = pc::le16(h.bytes);
  const uint16_t length = pc::le16(h.bytes + 2);
  if ((type != 0x0000 && type != 0x00FF) || (length != 2 && length != 26)) return false;
  *version = pc::le16(h.bytes + 4);
  return true;
}

// The version byte tables read (the add-in tests its low 7 bits).
bool readable_table(uint8_t version) {
  const uint8_t level = version & 0x7F;
  return level == 2 || level == 3;
}

// A header of the dBASE III family that fits the file: the header length
// and record length in their places, the file at least as long as the
// header.
bool plausible_table(const Head& h) {
  if (h.count < 32 || !table_signature(h.bytes[0])) return false;
  const uint16_t header = pc::le16(h.bytes + 8);
  const uint16_t record = pc::le16(h.bytes + 10);
  return header >= 33 && record >= 1 && h.size >= header;
}

std::string table_what(const Head& h) {
  const TableSignature* sig = table_signature(h.bytes[0]);
  return std::string(sig ? sig->what : "a table") + " (version byte " + hex(h.bytes[0], 2) + ")";
}

// Microsoft Works begins its worksheets with a record of type 0x00FF where
// Lotus has the beginning-of-file record.
bool works_head(const Head& h) {
  return h.count >= 2 && pc::le16(h.bytes) == 0x00FF;
}

std::string worksheet_what(const Head& h, uint16_t version) {
  if (works_head(h)) return "a Microsoft Works worksheet (version " + hex(version, 4) + ")";
  const WorksheetSignature* sig = worksheet_signature(version);
  if (sig) return std::string(sig->what) + " (version " + hex(version, 4) + ")";
  return "a worksheet of an unknown release (version " + hex(version, 4) + ")";
}

bool is_worksheet_extension(const std::string& ext) {
  return ext == ".WKS" || ext == ".WK1";
}

// Why a table of the readable layouts did not load.
std::string table_refusal(const Head& h) {
  const bool v2 = (h.bytes[0] & 0x7F) == 2;
  if (h.count < (v2 ? 8u : 12u)) return table_what(h) + " cut short in its header";
  const unsigned long records = v2 ? pc::le16(h.bytes + 1) : pc::le32(h.bytes + 4);
  const std::string what = table_what(h);
  if (records == 0) return what + " without records; only tables that hold records are read";
  if (records > kSheetRows - 1) {
    return what + " of " + with_commas(records) + " records: the sheet holds " +
           with_commas(kSheetRows - 1) + " below the row of field names";
  }
  return what + " of " + with_commas(records) + " records that could not be read (damaged?)";
}

// The rows of a delimited-text file as the add-in counts them: a CR, or a
// LF that follows no CR, ends one; ^Z ends the data.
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

std::string directory_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The key file of an accounting data file: its name with the extension .KEY,
// found as DOS finds names, without regard to case. "" when it is there,
// else the name it would have.
std::string missing_key_file(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // Named in the case the data file's extension was typed in.
  const bool lower = std::islower(static_cast<unsigned char>(name.back())) != 0;
  const std::string key = name.substr(0, name.size() - 4) + (lower ? ".key" : ".KEY");
  DIR* dir = ::opendir(directory_of(path).c_str());
  if (!dir) return "";
  bool found = false;
  while (const dirent* e = ::readdir(dir)) {
    if (::strcasecmp(e->d_name, key.c_str()) == 0) found = true;
  }
  ::closedir(dir);
  return found ? "" : key;
}

// Why a .DBF save of `cells` was refused: the table rules of the writer.
std::string table_save_refusal(const host::SheetView& cells) {
  if (cells.empty()) return "the sheet is empty; a .DBF save needs field names in row 1";
  uint16_t low_row = 0xFFFF;
  uint8_t low_column = 0xFF, high_column = 0;
  for (const sheet::CellView c : cells) {
    if (c.row() < low_row) low_row = c.row();
    if (c.column() < low_column) low_column = c.column();
    if (c.column() > high_column) high_column = c.column();
  }
  if (low_row != 1) return "row 1 must hold the field names as labels for a .DBF save";
  if (low_column != 1) return "column A must hold the first field for a .DBF save";
  if (high_column > kDbaseColumns) {
    return std::to_string(high_column) + " columns: a dBASE III table holds " +
           std::to_string(kDbaseColumns) + " fields";
  }
  bool has_data[256] = {};  // by column number
  for (const sheet::CellView c : cells) {
    if (c.row() == 1 && !c.is_label()) {
      return "row 1 must hold the field names as labels for a .DBF save; " +
             sheet::cell_name(c.row(), c.column()) + " is a number";
    }
    if (c.row() > 1 && (!c.is_label() || !c.text().empty())) has_data[c.column()] = true;
  }
  for (uint8_t column = 1; column <= high_column; ++column) {
    if (!has_data[column]) {
      return "column " + column_name(column) +
             " holds no data below row 1; every field of a .DBF save needs a value";
    }
  }
  return "";
}

}  // namespace

std::string with_commas(unsigned long long n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

std::string extension_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

std::string unreadable_reason(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "a directory, not a file";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::strerror(errno);
  std::fclose(f);
  return "";
}

namespace {

// What the first bytes `h` of a file named with the extension `ext` show it
// to be; "" when nothing known.
std::string describe_head(const Head& h, const std::string& ext) {
  if (h.count == 0) return "an empty file";
  uint16_t version = 0;
  if (ext != ".DBF" && worksheet_head(h, &version)) return worksheet_what(h, version);
  if (ext == ".DBF" ? table_signature(h.bytes[0]) != nullptr : plausible_table(h)) {
    return table_what(h);
  }
  if (ext == ".DBF" && worksheet_head(h, &version)) return worksheet_what(h, version);
  return "";
}

}  // namespace

std::string describe_file(const std::string& path) {
  Head h;
  if (!read_head(path, &h)) return "";
  return describe_head(h, extension_of(path));
}

std::string load_refusal(const std::string& path) {
  std::string why = unreadable_reason(path);
  if (!why.empty()) return why;
  Head h;
  if (!read_head(path, &h)) return std::strerror(errno);
  if (h.count == 0) return "an empty file";
  const std::string ext = extension_of(path);
  uint16_t version = 0;
  const bool worksheet = worksheet_head(h, &version);
  const bool table = ext == ".DBF" ? table_signature(h.bytes[0]) != nullptr : plausible_table(h);
  if (ext == ".DBF") {
    if (table && readable_table(h.bytes[0])) return table_refusal(h);
    if (table) return table_what(h) + "; only dBASE II and III tables are read";
    if (worksheet) {
      return worksheet_what(h, version) + ", not a dBASE table; " +
             "a worksheet is read with its own extension";
    }
    return "not a dBASE table: its first byte " + hex(h.bytes[0], 2) +
           " is the version byte of no table";
  }
  if (is_worksheet_extension(ext)) {
    if (worksheet && (version >> 8) == 0x04 && !works_head(h)) {
      return worksheet_what(h, version) + " that could not be read (damaged or cut short?)";
    }
    if (worksheet) {
      return worksheet_what(h, version) +
             "; only Lotus release 1A and 2 worksheets (.WKS, .WK1) "
             "are read";
    }
    if (table) return table_what(h) + ", not a worksheet; a table is read as .DBF";
    return "not a worksheet: the first record is not a beginning-of-file record";
  }
  if (ext == ".DAT") {
    const std::string key = missing_key_file(path);
    if (!key.empty()) return "its key file " + key + " is not beside it";
  }
  if (ext == ".CDF") {
    const unsigned long long rows = text_rows(path);
    if (rows > kSheetRows) {
      return with_commas(rows) + " rows: the sheet holds " + with_commas(kSheetRows);
    }
  }
  const std::string what = describe_head(h, ext);
  if (!what.empty()) return what + " that could not be read as " + ext;
  return "the add-in could not read it";
}

std::string save_refusal(const std::string& path, const host::SheetView& cells) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "a directory, not a file";
  const std::string dir = directory_of(path);
  if (::stat(dir.c_str(), &st) != 0)
    return "cannot create it: " + std::string(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return "cannot create it: " + std::string(std::strerror(ENOTDIR));
  if (::access(dir.c_str(), W_OK) != 0) {
    return "cannot create it: " + std::string(std::strerror(errno));
  }
  if (extension_of(path) == ".DBF") {
    std::string why = table_save_refusal(cells);
    if (!why.empty()) return why;
  }
  return "writing it failed (is the disk full?)";
}

}  // namespace tolva
