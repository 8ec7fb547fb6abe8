// tolva's reader of the dBASE family with a memo file: the input is split
// into a table and a memo file; the table's header is read and, when it is
// one, its records with the memo file taken as each of the three kinds
// (dBASE III and IV .DBT, FoxPro .FPT), with and without salvage, deleted
// records kept and left out. Every cell must lie in the sheet (row 1 to
// 65535, column 1 to 254) with a text of at most 255 bytes, and the rows of
// the records must not pass the last record's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "addin_support.h"
#include "fuzz_support.h"
#include "kordave/program.h"
#include "tolva/dbase/memo_writer.h"
#include "tolva/dbase/table_load.h"
#include "tolva/dbase/table_reader.h"
#include "tolva/interchange.h"

namespace {

using tolva::dbase::CellSink;

class CheckingSink : public CellSink {
 public:
  explicit CheckingSink(uint32_t records) : last_row_(records + 1) {}
  bool label(uint16_t row, uint8_t column, uint8_t, const uint8_t* text, size_t length) override {
    check(row, column, length);
    // Touch every byte: a read outside the table is the sanitizer's.
    for (size_t i = 0; i < length; ++i) sum_ += text[i];
    return true;
  }
  bool number(uint16_t row, uint8_t column, uint8_t, uint8_t, const char* text,
              size_t length) override {
    check(row, column, length);
    for (size_t i = 0; i < length; ++i) sum_ += uint8_t(text[i]);
    return true;
  }
  void setting(uint16_t offset, uint8_t) override {
    if (offset > 0x22B) std::abort();
  }

 private:
  void check(uint16_t row, uint8_t column, size_t length) const {
    if (row < 1 || row > last_row_ || column < 1 || column > 254 || length > 255) std::abort();
  }
  uint32_t last_row_;
  unsigned sum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Split split = fuzz::split_input(data, size);
  const std::string_view table(reinterpret_cast<const char*>(split.first), split.first_size);
  const std::string_view memo(reinterpret_cast<const char*>(split.second), split.second_size);
  {
    fuzz::put_file("in.dbf", split.first, split.first_size);
    fuzz::put_file("in.fpt", split.second, split.second_size);
    auto s = fuzz::start_session(kordave::program(), "KORDAVE");
    fuzz::ChainGuard guard(*s);
    tolva::TextSettings settings;
    settings.salvage = (split.second_size & 1) != 0;
    settings.skip_deleted = (split.second_size & 2) != 0;
    tolva::TableLoad load;
    std::string why;
    if (tolva::load_table_file(*s, "in.dbf", settings, &load, &why) && load.taken) {
      (void)tolva::csv_text(*s, {});
      (void)tolva::prepare_memo_file(*s);
    }
    tolva::set_text_charset(tolva::Charset());
    guard.check();
  }
  fuzz::clear_work_dir();
  static auto header = std::make_unique<tolva::dbase::TableHeader>();
  if (tolva::dbase::read_header(table, header.get()) != tolva::dbase::TableStatus::kRead) return 0;
  for (const tolva::dbase::MemoKind kind :
       {tolva::dbase::MemoKind::kDbt3, tolva::dbase::MemoKind::kDbt4,
        tolva::dbase::MemoKind::kFpt}) {
    const tolva::dbase::MemoFile file(kind, memo);
    for (int options = 0; options < 4; ++options) {
      tolva::dbase::ReadOptions o;
      o.salvage = options & 1;
      o.skip_deleted = options & 2;
      CheckingSink sink(header->records);
      tolva::dbase::TableRead read;
      (void)tolva::dbase::read_table(table, *header, &file, o, sink, &read);
      for (const auto& [key, text] : read.memos) {
        if (text.size() > tolva::dbase::kMemoMax) std::abort();
      }
    }
  }
  return 0;
}
