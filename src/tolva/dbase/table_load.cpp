#include "tolva/dbase/table_load.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "addin/sheet_settings.h"
#include "kordave/face.h"
#include "sheet/address.h"
#include "sheet/cell_record.h"
#include "tolva/dbase/driver_names.h"
#include "tolva/dbase/field_types.h"
#include "tolva/file_probe.h"
#include "tolva/jsonl.h"
#include "tolva/text_files.h"

namespace tolva {

const addin::LossKind kDeletedLeftOut = {"deleted record left out (--deleted skip)",
                                         "deleted records left out (--deleted skip)", true,
                                         "deleted_left_out"};
const addin::LossKind kRecordsMissing = {"record missing, the file being cut short (--salvage)",
                                         "records missing, the file being cut short (--salvage)",
                                         true, "records_missing"};
const addin::LossKind kFieldsPastColumns = {"field beyond column 254 (IT) dropped",
                                            "fields beyond column 254 (IT) dropped", true,
                                            "table_fields_dropped"};

namespace {

// The cells into the session's sheet, each checked as StoreCell checks it.
class SessionSink : public dbase::CellSink {
 public:
  explicit SessionSink(host::Session& session) : session_(session) {}
  bool label(uint16_t row, uint8_t column, uint8_t alignment, const uint8_t* text,
             size_t length) override {
    record_.resize(sheet::kCellLabelOverhead + length);
    sheet::put_label(record_.data(), row, column, alignment, text, uint16_t(length));
    return session_.put_record(record_);
  }
  bool number(uint16_t row, uint8_t column, uint8_t decimals, uint8_t format, const char* text,
              size_t length) override {
    record_.resize(sheet::kCellNumberOverhead + length);
    sheet::put_number_text(record_.data(), row, column, decimals, format,
                           reinterpret_cast<const uint8_t*>(text), uint16_t(length));
    return session_.put_record(record_);
  }
  void setting(uint16_t offset, uint8_t value) override {
    addin::set_settings_byte(session_.settings(), offset, value);
  }

 private:
  host::Session& session_;
  std::vector<uint8_t> record_;
};

bool has_f_field(const dbase::TableHeader& header) {
  for (int k = 0; k < header.field_count; ++k) {
    if (header.fields[k].type == 'F') return true;
  }
  return false;
}

// KORDAVE's tables: dBASE II and III with records (as many as the sheet
// holds), no F fields, every record whole.
bool addin_reads(const dbase::TableHeader& header, uint64_t size, const TextSettings& settings) {
  const dbase::Family family = header.layout->family;
  if (family != dbase::Family::kDbase2 && family != dbase::Family::kDbase3) return false;
  if (header.records > dbase::kMaxRecords) return true;  // its refusal says why
  if (header.records == 0 || has_f_field(header) || settings.skip_deleted) return false;
  const uint64_t need =
      uint64_t(header.header_length) + uint64_t(header.records) * header.record_length;
  return size >= need;
}

// The largest header: a 16-bit header length.
constexpr size_t kHeadBytes = 65536;

// The first `limit` bytes of the file at `path`, and its size.
bool read_file_head(const std::string& path, size_t limit, std::string* bytes, uint64_t* size,
                    std::string* why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *why = std::strerror(errno);
    return false;
  }
  bytes->resize(limit);
  const size_t got = std::fread(bytes->data(), 1, limit, f);
  bytes->resize(got);
  const bool ok = !std::ferror(f) && std::fseek(f, 0, SEEK_END) == 0;
  const long end = ok ? std::ftell(f) : -1;
  if (!ok || end < 0) *why = std::strerror(errno);
  std::fclose(f);
  *size = end < 0 ? 0 : uint64_t(end);
  return ok && end >= 0;
}

std::string hex_byte(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

std::string memo_place(const dbase::MemoTrouble& t) {
  return sheet::column_letters(t.column) + std::to_string(t.row) + " (block " +
         std::to_string(t.block) + ")";
}

}  // namespace

bool load_table_file(host::Session& session, const std::string& path, const TextSettings& settings,
                     TableLoad* load, std::string* why) {
  *load = TableLoad();
  // The header first (it is at most 64 KiB): KORDAVE's tables need no more.
  std::string bytes;
  uint64_t size = 0;
  if (!read_file_head(path, kHeadBytes, &bytes, &size, why)) return false;
  const auto header = std::make_unique<dbase::TableHeader>();
  dbase::TableStatus status = dbase::read_header(bytes, header.get());
  // A first byte of no table, a header cut or damaged: the add-in's load
  // and its refusal say what the file is.
  if (status != dbase::TableStatus::kRead || addin_reads(*header, size, settings)) return true;
  if (size > bytes.size()) {
    if (!read_whole_file(path, &bytes, why)) return false;
    status = dbase::read_header(bytes, header.get());
    if (status != dbase::TableStatus::kRead) return true;
  }
  load->taken = true;
  load->driver = header->driver;
  load->what = header->layout->what;
  load->skip_deleted = settings.skip_deleted;
  for (int k = 0; k < header->field_count && k < dbase::kMaxColumns; ++k) {
    const dbase::Field& f = header->fields[k];
    if (dbase::field_type(f.type, header->layout->family, f.length).rule == dbase::Rule::kMemo) {
      load->memo_columns.push_back({std::string(f.name, f.name_length), uint8_t(k + 1)});
    }
  }

  // dBASE 7 names its language driver instead of giving its byte.
  TextSettings chosen = settings;
  if (header->driver == 0 && header->layout->family == dbase::Family::kDbase7 &&
      bytes.size() >= dbase::kDriverNameAt + dbase::kDriverNameSize &&
      settings.encoding == nullptr) {
    const char* name = dbase::code_page_of_driver_name(
        std::string_view(bytes).substr(dbase::kDriverNameAt, dbase::kDriverNameSize));
    chosen.encoding = name ? find_code_page(name) : nullptr;
    if (chosen.encoding) load->driver = chosen.encoding->driver;
  }
  std::vector<std::string> warnings;
  if (!choose_code_page(chosen, header->driver, &warnings, why)) return false;
  for (std::string& w : warnings) load->warnings.push_back(std::move(w));

  std::string memo_bytes;
  std::unique_ptr<dbase::MemoFile> memo;
  if (header->has_memo_fields) {
    const bool fox = header->layout->memo == dbase::MemoKind::kFpt;
    const char* first = fox ? ".fpt" : ".dbt";
    const char* second = fox ? ".dbt" : ".fpt";
    std::string memo_path = file_beside(path, first);
    if (memo_path.empty()) memo_path = file_beside(path, second);
    const size_t dot = path.rfind('.');
    load->memo_name = memo_path.empty() ? path.substr(0, dot) + first : memo_path;
    std::string memo_why;
    if (!memo_path.empty() && read_whole_file(memo_path, &memo_bytes, &memo_why)) {
      dbase::MemoKind kind = header->layout->memo;
      if (extension_of(memo_path) == ".FPT") {
        kind = dbase::MemoKind::kFpt;
      } else if (kind == dbase::MemoKind::kFpt) {
        kind = dbase::MemoKind::kDbt4;
      }
      memo = std::make_unique<dbase::MemoFile>(kind, memo_bytes);
    } else {
      load->memo_missing = true;
    }
  }

  session.new_sheet();
  SessionSink sink(session);
  dbase::ReadOptions options;
  options.salvage = settings.salvage;
  options.skip_deleted = settings.skip_deleted;
  const std::string what =
      std::string(load->what) + " (version byte " + hex_byte(header->layout->version) + ")";
  switch (dbase::read_table(bytes, *header, memo.get(), options, sink, &load->read)) {
    case dbase::TableStatus::kRead:
      break;
    case dbase::TableStatus::kRecordsCut:
      *why = what + ": it is cut short: its header counts " + addin::with_commas(header->records) +
             (header->records == 1 ? " record" : " records") + ", the file holds " +
             addin::with_commas(load->read.whole_records) + " whole (reading stops at offset " +
             addin::with_commas(load->read.stopped_at) + "; --salvage loads the records there are)";
      return false;
    case dbase::TableStatus::kTooManyRecords:
      *why = what + " of " + addin::with_commas(header->records) +
             " records: the sheet holds 65,534 below the row of field names";
      return false;
    case dbase::TableStatus::kCellRefused:
      *why = "the sheet refused the cell " + sheet::column_letters(load->read.refused_column) +
             std::to_string(load->read.refused_row);
      return false;
    default:
      *why = what + ": its header is damaged";
      return false;
  }
  session.set_memos(std::move(load->read.memos));
  load->read.memos.clear();
  if (load->memo_missing) {
    load->warnings.push_back("cannot open the memo file " + load->memo_name +
                             "; the memo fields show their block numbers only");
  }
  for (const dbase::MemoTrouble& t : load->read.memo_trouble) {
    const std::string where = "the memo of " + memo_place(t);
    switch (t.what) {
      case dbase::MemoRead::kPastEnd:
        load->warnings.push_back(where + " lies past the end of " + load->memo_name +
                                 (settings.salvage ? "; loaded as an empty text" : ""));
        break;
      case dbase::MemoRead::kCut:
        load->warnings.push_back(where + " is cut short by the end of " + load->memo_name +
                                 "; shown up to there");
        break;
      case dbase::MemoRead::kTooLong:
        load->warnings.push_back(where + " is longer than " + addin::with_commas(dbase::kMemoMax) +
                                 " bytes; shown cut there");
        break;
      default:
        break;
    }
  }
  if (load->read.memo_trouble_count > load->read.memo_trouble.size()) {
    load->warnings.push_back(
        std::to_string(load->read.memo_trouble_count - load->read.memo_trouble.size()) +
        " more memos of " + load->memo_name + " could not be read whole");
  }
  return true;
}

void note_table_load(const TableLoad& load, bool memo_texts_carried, LossReport* report) {
  const dbase::TableRead& r = load.read;
  // Deleted records: kept as empty rows (their places are rows), or left
  // out (their places are record numbers).
  const addin::LossKind& deleted = load.skip_deleted ? kDeletedLeftOut : kordave::kDeletedRecords;
  for (const uint32_t at : r.deleted_rows) {
    report->add(deleted, (load.skip_deleted ? "record " : "row ") + std::to_string(at));
  }
  if (r.deleted > r.deleted_rows.size())
    report->add(deleted, "", r.deleted - r.deleted_rows.size());
  if (r.records_missing > 0) {
    report->add(kRecordsMissing, "reading stopped at offset " + addin::with_commas(r.stopped_at),
                r.records_missing);
  }
  if (r.fields_dropped > 0) report->add(kFieldsPastColumns, "", r.fields_dropped);
  if (!memo_texts_carried) {
    for (const TableLoad::MemoColumn& m : load.memo_columns) {
      report->add(kordave::kMemoTexts,
                  m.name + " (column " + sheet::column_letters(m.column) + ")");
    }
  }
}

}  // namespace tolva
