// KORDAVE on the add-in runtime: the load and save routines bound to the
// runtime's buffered reader and writer, the spreadsheet's services and the
// request's settings block.
#include "kordave/program.h"

#include <cstring>

#include "addin/buffered_io.h"
#include "addin/host_services.h"
#include "addin/sheet_settings.h"
#include "kordave/cells.h"
#include "kordave/dbf_reader.h"
#include "kordave/dbf_writer.h"
#include "kordave/face.h"
#include "kordave/ports.h"
#include "pc/dos.h"
#include "pc/memory.h"

namespace kordave {
namespace {

// The add-in's own area: the record built for StoreCell, the text the
// formatting services write, and the value handed to LoadValue.
constexpr uint16_t kOwnRecord = 0;
constexpr uint16_t kOwnText = kOwnRecord + kRecordRoom;
constexpr uint16_t kOwnValue = kOwnText + kFormatRoom;
constexpr uint16_t kOwnSize = kOwnValue + 8;

constexpr uint8_t kVersion2 = 2;
constexpr uint8_t kVersion3 = 3;

class RuntimeLoadPort final : public LoadPort {
 public:
  explicit RuntimeLoadPort(addin::Context& ctx) : ctx_(ctx) {}
  void start_reading() override {
    reader_.start(ctx_, ctx_.handle);
    taken_ = 0;
  }
  uint8_t read_byte() override {
    ++taken_;
    return reader_.read_byte();
  }
  uint16_t consumed() const override { return reader_.consumed; }
  void zero_consumed() override { reader_.consumed = 0; }
  // The reader puts no end mark: past the file's length it delivers what
  // the buffer held before.
  bool data_ended() const override { return taken_ > ctx_.length; }
  bool read_ok() const override { return addin::error_result(ctx_); }
  bool store_cell(const uint8_t* record) override {
    const pc::FarPtr at = ctx_.own(kOwnRecord);
    pc::mem::copy_in(at, record, get_word(record));
    return addin::StoreCell(ctx_, at);
  }
  uint8_t settings_byte(uint16_t offset) const override {
    return addin::settings_byte(ctx_.settings, offset);
  }
  void set_settings_byte(uint16_t offset, uint8_t value) override {
    addin::set_settings_byte(ctx_.settings, offset, value);
  }

 private:
  addin::Context& ctx_;
  addin::Reader reader_;
  uint32_t taken_ = 0;
};

class RuntimeSavePort final : public SavePort {
 public:
  explicit RuntimeSavePort(addin::Context& ctx) : ctx_(ctx) {}
  void start_writing() override { writer_.start(ctx_, ctx_.handle); }
  void write_byte(uint8_t value) override { writer_.write_byte(value); }
  void flush() override { writer_.flush(); }
  bool write_ok() const override { return addin::error_result(ctx_); }
  void first_cell() override { addin::FirstCell(ctx_); }
  const uint8_t* next_cell() override {
    static const uint8_t kBroken[2] = {0, 0};  // a record view_cell refuses
    pc::FarPtr record;
    if (!addin::NextCell(ctx_, &record)) return nullptr;
    const uint16_t length = pc::mem::get16(record);
    if (length == 0) return nullptr;
    // A record must lie inside its segment to be read in place.
    if (uint32_t(record.offset) + length > 0x10000u) return kBroken;
    return pc::mem::ptr(record);
  }
  uint8_t settings_byte(uint16_t offset) const override {
    return addin::settings_byte(ctx_.settings, offset);
  }
  void load_value(const uint8_t* value) override {
    const pc::FarPtr at = ctx_.own(kOwnValue);
    pc::mem::copy_in(at, value, 8);
    addin::LoadValue(ctx_, at);
  }
  void format_value(char* dest) override {
    clear_text();
    addin::FormatValue(ctx_, ctx_.own(kOwnText), 0);
    take_text(dest);
  }
  void format_fixed(char* dest, int integer_width, int decimals_plus_one) override {
    clear_text();
    addin::FormatFixed(ctx_, ctx_.own(kOwnText), 0, uint16_t(integer_width),
                       uint8_t(decimals_plus_one));
    take_text(dest);
  }
  pc::dos::Date date() override { return pc::dos::get_date(); }

 private:
  void clear_text() { pc::mem::set8(ctx_.own(kOwnText), 0); }
  void take_text(char* dest) {
    pc::mem::copy_out(dest, ctx_.own(kOwnText), kFormatRoom);
    dest[kFormatRoom - 1] = 0;
  }

  addin::Context& ctx_;
  addin::Writer writer_;
};

bool load(addin::Context& ctx) {
  RuntimeLoadPort port(ctx);
  const bool ok = load_database(port);
  // How it ended, for tolva's refusal (the face's load_failure).
  ctx.record.status = static_cast<uint8_t>(last_load_status());
  return ok;
}

bool save(addin::Context& ctx) {
  RuntimeSavePort port(ctx);
  return save_database(port, ctx.option == kVersion2 ? kVersion2 : kVersion3);
}

const char* const NAMES[] = {".DBF"};
const addin::Option OPTIONS[] = {{'2', kVersion2}, {'3', kVersion3}};

const addin::Program PROGRAM = {.name = "KORDAVE",
                                .signature = "TSR KORDAVE - RNWB, Inc",
                                .maker_lines = nullptr,
                                .maker_line_count = 0,
                                .names = NAMES,
                                .name_count = 1,
                                .name_size = 4,
                                .service_slots = 19,
                                .key_file = false,
                                .options = OPTIONS,
                                .option_count = 2,
                                .default_option = kVersion3,
                                .own_size = kOwnSize,
                                .load = load,
                                .save = save,
                                .face = &face()};

}  // namespace

const addin::Program& program() {
  return PROGRAM;
}

}  // namespace kordave
