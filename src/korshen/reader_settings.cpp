// The reader's hooks into the settings records: each settings record goes to
// the handler the settings code lists for its type, reading the record's body
// and writing the spreadsheet's settings block (in the spreadsheet's stack
// segment, grown through its MakeRoom service).
#include "korshen/host_stack.h"
#include "korshen/reader.h"
#include "korshen/settings.h"

namespace korshen {
namespace {

// What the settings records of one load keep until its end record.
SettingsLoadState g_settings_state;

// The record's body; bytes past its end read as 0.
class BodyBytes : public ByteSource {
 public:
  explicit BodyBytes(RecordBody& body) : body_(body) {}
  uint8_t read_byte() override {
    uint8_t b = 0;
    return body_.byte(&b) ? b : 0;
  }

 private:
  RecordBody& body_;
};

}  // namespace

void settings_begin(Load&) {
  begin_settings_load(&g_settings_state);
}

bool settings_record(Load& load, RecordBody& body) {
  const SettingsLoadHandler handler = find_settings_handler(body.type());
  if (handler == nullptr) return true;
  HostStack segment(*load.ctx);
  const Sheet sheet{&segment, load.ctx->settings.offset};
  BodyBytes in(body);
  return handler(in, body.length(), sheet, load.kind, &g_settings_state);
}

void settings_finish(Load& load) {
  HostStack segment(*load.ctx);
  const Sheet sheet{&segment, load.ctx->settings.offset};
  finish_settings_load(sheet, g_settings_state);
}

}  // namespace korshen
