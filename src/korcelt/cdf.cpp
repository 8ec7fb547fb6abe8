#include "korcelt/cdf.h"

#include <cstdint>

#include "addin/buffered_io.h"
#include "addin/cell_record.h"
#include "addin/host_services.h"
#include "addin/sheet_settings.h"

namespace korcelt {
namespace {

constexpr uint8_t kQuote = '"';
constexpr uint8_t kComma = ',';
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kBlank = ' ';

// Stores the field of `length` bytes at the field buffer as a cell, its
// record built in place around the text; a label whatever it holds when
// `cut` (the first characters of a longer number are another number).
bool store_field(addin::Context& ctx, uint16_t length, uint16_t row, uint8_t column, bool cut) {
  pc::FarPtr field = ctx.own(kFieldBuffer);
  const uint8_t* text = pc::mem::ptr(field);
  pc::mem::set8(field.plus(length), 0);
  if (!cut && is_number(text, length)) {
    uint16_t first = 0;
    while (text[first] == kBlank) ++first;
    uint16_t end = length;
    while (end > first && text[end - 1] == kBlank) --end;
    pc::mem::set8(field.plus(end), 0);
    // The head goes just before the first character of the number.
    pc::FarPtr at = field.plus(static_cast<uint16_t>(first - sheet::kCellNumberText));
    pc::mem::set8(at.plus(sheet::kCellDecimals), sheet::kDecimalsDefault);
    pc::mem::set8(at.plus(sheet::kCellFormat), sheet::kFormatDefault);
    addin::frame_cell(at, row, column, sheet::kKindNumberText,
                      static_cast<uint16_t>(end - first + 3));
    return addin::StoreCell(ctx, at);
  }
  pc::FarPtr at = field.plus(static_cast<uint16_t>(-sheet::kCellLabelText));
  addin::frame_cell(at, row, column, sheet::kAlignNone, static_cast<uint16_t>(length + 1));
  return addin::StoreCell(ctx, at);
}

}  // namespace

bool load(addin::Context& ctx) {
  // What the load drops, for tolva (the face's load notes).
  addin::LoadRecord& dropped = ctx.record;
  uint32_t fields_in_line = 0;
  addin::Reader in;
  in.start(ctx, ctx.handle, 0, /*end_mark=*/true);
  uint8_t* field = pc::mem::ptr(ctx.own(kFieldBuffer));
  uint16_t row = 1;
  uint8_t column = 1;
  bool quoted = false;
  uint8_t last = 0;
  // Lines end with CR, and the LF after a CR is dropped. A LF that does not
  // follow a CR (a file written on Linux) ends the line as a CR does, in
  // quotes or not.
  uint8_t previous = 0;  // the byte of the file read before
  auto read_char = [&in, &previous]() -> uint8_t {
    const uint8_t c = in.read_byte();
    const bool bare_lf = c == kLf && previous != kCr;
    previous = c;
    return bare_lf ? kCr : c;
  };
  for (;;) {
    // Read one field. Its characters past the buffer's kFieldMax are read
    // to the field's end and counted, not kept: a field is never split
    // into two cells.
    uint16_t n = 0;
    uint32_t length = 0;
    auto keep = [&](uint8_t c) {
      if (n < kFieldMax) field[n++] = c;
      if (length < UINT32_MAX) ++length;
    };
    for (;;) {
      uint8_t c = read_char();
      last = c;
      if (c == kQuote) {
        quoted = !quoted;
        if (quoted) continue;
        // A closing quote: a second one right after it stands for one quote.
        c = read_char();
        last = c;
        if (c == kQuote) {
          quoted = true;
          keep(c);
          continue;
        }
      }
      if (c == addin::kEndOfData || c == kCr) break;
      if (c == kComma && !quoted) break;
      if (c < 0x20) continue;  // the LF after a CR, tab and the other control characters
      keep(c);
    }
    const bool cut = length > n;
    if (cut && column <= sheet::kMaxColumn) {
      if (dropped.changed < addin::LoadRecord::kNoted) {
        dropped.changed_rows[dropped.changed] = row;
        dropped.changed_columns[dropped.changed] = column;
        dropped.changed_amounts[dropped.changed] = length;
      }
      ++dropped.changed;
    }
    // Fields beyond the spreadsheet's last column are dropped; the rest of
    // the line still has to be read.
    if (column <= sheet::kMaxColumn && !store_field(ctx, n, row, column, cut)) return false;
    if (column > sheet::kMaxColumn) ++dropped.count;
    ++fields_in_line;
    if ((last == kCr || last == addin::kEndOfData) && fields_in_line > sheet::kMaxColumn) {
      if (dropped.places < addin::LoadRecord::kNoted) {
        dropped.rows[dropped.places] = row;
        dropped.amounts[dropped.places] = fields_in_line;
      }
      ++dropped.places;
    }
    if (last == kCr) fields_in_line = 0;
    if (last == addin::kEndOfData) break;
    if (column <= sheet::kMaxColumn) ++column;
    if (last == kCr) {
      quoted = false;
      column = 1;
      ++row;
    }
  }
  addin::set_settings_byte(ctx.settings, sheet::kSetLoadDone, 1);
  return addin::error_result(ctx);
}

bool save(addin::Context& ctx) {
  addin::Writer out;
  out.start(ctx, ctx.handle);
  pc::FarPtr field = ctx.own(kFieldBuffer);
  uint16_t row = 1;
  uint8_t column = 1;
  addin::FirstCell(ctx);
  pc::FarPtr record;
  while (addin::NextCell(ctx, &record)) {
    const sheet::CellView cell = addin::cell_at(record);
    if (cell.row() > row) {
      for (uint16_t k = row; k < cell.row(); ++k) {
        out.write_byte(kCr);
        out.write_byte(kLf);
      }
      row = cell.row();
      column = 1;
    }
    for (; column < cell.column(); ++column) out.write_byte(kComma);
    // The text: a label's or a number's own; a formula's or a binary
    // number's value formatted by the spreadsheet into the field buffer.
    uint16_t offset = cell.is_label() ? sheet::kCellLabelText : sheet::kCellNumberText;
    pc::FarPtr text = record.plus(offset);
    uint16_t limit =
        cell.length() > offset + 2 ? static_cast<uint16_t>(cell.length() - offset - 2) : 0;
    if (cell.is_formula() || cell.is_binary()) {
      addin::LoadValue(ctx, record.plus(sheet::kCellValue));
      addin::FormatValue(ctx, field, 0);
      text = field;
      limit = kFieldMax + 1;
    }
    out.write_byte(kQuote);
    const uint8_t* t = pc::mem::ptr(text);
    for (uint16_t i = 0; i < limit && t[i]; ++i) {
      if (t[i] == kQuote) out.write_byte(kQuote);
      out.write_byte(t[i]);
    }
    out.write_byte(kQuote);
  }
  out.write_byte(addin::kEndOfData);
  out.flush();
  return addin::error_result(ctx);
}

}  // namespace korcelt
