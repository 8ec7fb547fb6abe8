// The worksheet writer on the add-in runtime: the spreadsheet's cell walk,
// its stack segment (where the settings block lies) and the add-in's file
// writer.
#include "addin/buffered_io.h"
#include "addin/host_services.h"
#include "addin/program.h"
#include "korshen/encoder.h"
#include "korshen/host_stack.h"
#include "korshen/writer.h"
#include "pc/memory.h"

namespace korshen {
namespace {

class HostCells : public CellWalk {
 public:
  explicit HostCells(const addin::Context& ctx) : ctx_(ctx) {}
  void first_cell() override { addin::FirstCell(ctx_); }
  bool next_cell(const uint8_t** record, size_t* available) override {
    pc::FarPtr at;
    if (!addin::NextCell(ctx_, &at)) return false;
    *record = pc::mem::ptr(at);
    *available = 0x10000u - at.offset;  // to the end of the record's segment
    return true;
  }

 private:
  const addin::Context& ctx_;
};

class FileSink : public ByteSink {
 public:
  explicit FileSink(addin::Writer& out) : out_(out) {}
  void write_byte(uint8_t value) override { out_.write_byte(value); }

 private:
  addin::Writer& out_;
};

}  // namespace

bool save_worksheet_file(addin::Context& ctx) {
  const WorksheetKind kind = ctx.match == 1 ? WorksheetKind::kWk1 : WorksheetKind::kWks;
  addin::Writer writer;
  writer.start(ctx, ctx.handle);
  FileSink out(writer);
  HostCells cells(ctx);
  HostStack stack(ctx);
  const Sheet sheet{&stack, ctx.settings.offset};
  save_worksheet(out, cells, sheet, kind);
  writer.flush();
  return addin::error_result(ctx);
}

}  // namespace korshen
