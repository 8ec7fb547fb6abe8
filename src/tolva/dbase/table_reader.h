// tolva's own reader of the dBASE family (dBASE II to 7, FoxBASE+, FoxPro,
// Visual FoxPro), from the table's bytes in memory and its memo file.
//
// A table lands in the sheet as KORDAVE lands one: row 1 the field names as
// centred labels (made the title row), each record the next row, one field
// per column, the column widths from the field lengths (memo columns
// hidden). C, D, L, N and M give the cells KORDAVE makes of them; F reads as
// N; the binary types of the later versions become numbers (I, +, Y, B and
// O, with the field's decimals) or labels (T and @ as "YYYY-MM-DD
// HH:MM:SS"); G, P, W, Q and the binary memos of dBASE become a label
// naming what the field holds. A Visual FoxPro field whose bit in
// _NullFlags is set gives no cell, and _NullFlags is no column.
//
// Every read stays inside the bytes given: a header that promises more
// than the file holds is a status (kHeaderCut, kRecordsCut), never a read
// past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tolva/dbase/memo_file.h"
#include "tolva/dbase/table_layout.h"

namespace tolva::dbase {

// Most fields a header may describe (dBASE 7 allows 1024); the sheet shows
// the first kMaxColumns of them.
constexpr int kMaxFields = 1024;
constexpr int kMaxColumns = 254;
// Most records: the sheet's rows below the row of field names.
constexpr uint32_t kMaxRecords = 65534;
// Longest text of a cell.
constexpr size_t kMaxText = 255;

struct Field {
  char name[33] = {};
  uint8_t name_length = 0;
  uint8_t type = 0;
  uint8_t length = 0;
  uint8_t decimals = 0;
  uint8_t flags = 0;
  uint32_t offset = 0;      // in the record (the deletion flag is byte 0)
  int16_t null_bit = -1;    // bit in _NullFlags: the field is null
  int16_t length_bit = -1;  // bit in _NullFlags: V and Q hold their length
};

struct TableHeader {
  const Layout* layout = nullptr;
  uint32_t records = 0;  // as the header counts them
  uint32_t header_length = 0;
  uint32_t record_length = 0;
  uint8_t driver = 0;  // language driver / code page mark (0: none)
  int field_count = 0;
  Field fields[kMaxFields];
  // _NullFlags, where the table has it.
  uint32_t null_offset = 0;
  uint32_t null_length = 0;
  bool has_memo_fields = false;  // M fields (G, P, B, W point there too)
};

enum class TableStatus : uint8_t {
  kRead,
  kNotATable,       // a first byte of no layout
  kHeaderCut,       // the file ends inside the header
  kBadHeader,       // a record length below 2, a header length shorter
                    // than its descriptors, more than kMaxFields fields
  kTooManyRecords,  // more than kMaxRecords
  kRecordsCut,      // fewer whole records than the header counts
  kCellRefused,     // the sheet refused a cell
};

// Whether the first `count` bytes of a file of `size` bytes are the head of
// a table of the family tolva's reader takes beyond KORDAVE's (dBASE IV and
// 7, FoxBASE+, FoxPro, Visual FoxPro): a version byte of those layouts, a
// valid month and day of last update, a header length that holds at least
// one descriptor and its end mark, a record length of 2 or more, a file
// that holds the header. For naming files by their content.
bool looks_like_table(const uint8_t* head, size_t count, uint64_t size);

// Reads the header. `header` is large (kMaxFields descriptors): keep one.
TableStatus read_header(std::string_view table, TableHeader* header);

// Where the cells go.
class CellSink {
 public:
  virtual ~CellSink() = default;
  virtual bool label(uint16_t row, uint8_t column, uint8_t alignment, const uint8_t* text,
                     size_t length) = 0;
  virtual bool number(uint16_t row, uint8_t column, uint8_t decimals, uint8_t format,
                      const char* text, size_t length) = 0;
  // A byte of the sheet's settings block (column widths, title row, cursor).
  virtual void setting(uint16_t offset, uint8_t value) = 0;
};

struct ReadOptions {
  bool salvage = false;       // load the whole records of a cut file
  bool skip_deleted = false;  // deleted records leave no row (else an empty one)
};

// A memo that could not be read whole.
struct MemoTrouble {
  uint16_t row;
  uint8_t column;
  uint32_t block;
  MemoRead what;  // kPastEnd, kCut or kTooLong
};

struct TableRead {
  TableStatus status = TableStatus::kRead;
  uint32_t whole_records = 0;    // records the file holds whole
  uint32_t records_missing = 0;  // counted by the header, not in the file
  uint64_t stopped_at = 0;       // offset where the records stopped, when cut
  uint32_t deleted = 0;
  std::vector<uint32_t> deleted_rows;  // the first few: rows (kept) or record numbers (left out)
  uint32_t fields_dropped = 0;         // fields past column kMaxColumns
  uint32_t memo_fields = 0;            // M fields among the columns
  // The memo texts by row << 8 | column (bytes of the table's code page).
  std::map<uint32_t, std::string> memos;
  std::vector<MemoTrouble> memo_trouble;  // the first few
  uint32_t memo_trouble_count = 0;
  uint16_t refused_row = 0;
  uint8_t refused_column = 0;
};
constexpr size_t kPlacesKept = 8;

// Loads the table into `sink`. `memo` is the memo file (nullptr: none
// found; memo fields then keep their labels only). With `options.salvage`
// a table cut short loads the records it holds whole (status kRead, with
// records_missing and stopped_at saying what was lost); without it that is
// kRecordsCut, with nothing stored but the header's row.
TableStatus read_table(std::string_view table, const TableHeader& header, const MemoFile* memo,
                       const ReadOptions& options, CellSink& sink, TableRead* out);

// Converters of the binary forms, for the tests and the writers.
// "YYYY-MM-DD HH:MM:SS" (".mmm" when the milliseconds are not 0) of a
// Julian day number and milliseconds since midnight.
std::string date_time_text(int64_t julian_day, int64_t milliseconds);
// The shortest text that reads back as `v` ("" when it is not finite).
std::string double_text(double v);
// A 64-bit count of 1/10000 as decimal text ("123.45").
std::string currency_text(int64_t units);

}  // namespace tolva::dbase
