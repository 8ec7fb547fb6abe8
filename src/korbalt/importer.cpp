#include "korbalt/importer.h"

#include <cstring>

#include "addin/buffered_io.h"
#include "addin/cell_record.h"
#include "addin/decimal.h"
#include "addin/host_services.h"
#include "addin/sheet_settings.h"
#include "pc/le_bytes.h"
#include "pc/memory.h"
#include "sheet/formula_code.h"

namespace korbalt {
namespace {

// The spreadsheet's DATE function, and a reference's flags for relative
// row and column.
constexpr uint8_t kFunctionDate = 0x2E;
constexpr uint8_t kRelative = 0x00;
constexpr uint64_t kSignBit = uint64_t{1} << 63;

constexpr uint8_t kLiveEntry = '1';
constexpr uint8_t kTitleRow = 1;
constexpr uint8_t kHeadingRow = 3;
constexpr uint8_t kTitleRows = 3;
constexpr uint8_t kDateDecimals = 0;
constexpr uint8_t kBlankLabel[] = {' '};

uint16_t text_up_to_nul(const uint8_t* bytes, uint16_t count) {
  uint16_t n = 0;
  while (n < count && bytes[n] != 0) ++n;
  return n;
}

struct Import {
  addin::Context* ctx;
  pc::FarPtr cell;
  uint16_t row;
  uint8_t column;
};

bool store(const Import& im) {
  return addin::StoreCell(*im.ctx, im.cell);
}

bool store_label(const Import& im, uint8_t alignment, const uint8_t* text, uint16_t length) {
  addin::put_label(im.cell, im.row, im.column, alignment, text, length);
  return store(im);
}

bool store_number(const Import& im, uint8_t decimals, const char* text) {
  addin::put_number_text(im.cell, im.row, im.column, decimals, sheet::kFormatPlain,
                         reinterpret_cast<const uint8_t*>(text),
                         static_cast<uint16_t>(std::strlen(text)));
  return store(im);
}

bool store_real(const Import& im, uint8_t decimals, uint64_t bits) {
  char text[addin::kRealTextSize];
  addin::RealToText(bits, text);
  return store_number(im, decimals, text);
}

bool store_formula(const Import& im, uint8_t decimals, uint8_t format, const uint8_t* code,
                   uint16_t length_with_nul) {
  const uint8_t zero[8] = {};
  addin::put_formula(im.cell, im.row, im.column, decimals, format, zero, code,
                     static_cast<uint16_t>(length_with_nul - 1));
  return store(im);
}

// Converts one field's bytes into its cell.
bool convert(const Import& im, const Field& field, const uint8_t* bytes) {
  switch (field.conversion) {
    case Conversion::kText:
      return store_label(im, field.detail, bytes, text_up_to_nul(bytes, field.bytes));
    case Conversion::kCharacter: {
      const uint8_t c = character_of(bytes[0]);
      return store_label(im, field.detail, &c, 1);
    }
    case Conversion::kTypeFlag: {
      const uint8_t c = type_flag_of(bytes[0]);
      return store_label(im, field.detail, &c, 1);
    }
    case Conversion::kDouble:
      return store_real(im, field.detail, pc::le64(bytes));
    case Conversion::kSingle: {
      const uint32_t bits = pc::le32(bytes);
      float single;
      std::memcpy(&single, &bits, sizeof single);
      return store_real(im, field.detail, addin::DoubleBits(static_cast<double>(single)));
    }
    case Conversion::kSigned32:
      return store_real(
          im, field.detail,
          addin::DoubleBits(static_cast<double>(static_cast<int32_t>(pc::le32(bytes)))));
    case Conversion::kUnsigned16:
      return store_real(im, field.detail, addin::DoubleBits(static_cast<double>(pc::le16(bytes))));
    case Conversion::kSigned16: {
      char text[addin::kIntTextSize];
      addin::IntToText(static_cast<int16_t>(pc::le16(bytes)), text);
      return store_number(im, field.detail, text);
    }
    case Conversion::kDate: {
      const auto yymmdd = static_cast<int32_t>(pc::le32(bytes));
      if (yymmdd == 0) return store_label(im, sheet::kAlignNone, kBlankLabel, 1);
      uint8_t code[kCodeRoom];
      const uint16_t length = date_code(yymmdd, code);
      return store_formula(im, kDateDecimals, sheet::kFormatDateDmy, code, length);
    }
    case Conversion::kQuantity: {
      uint8_t code[kCodeRoom];
      const uint16_t length = quantity_code(pc::le64(bytes), im.row, code);
      return store_formula(im, field.detail, sheet::kFormatFixed, code, length);
    }
    case Conversion::kSkipped:
      return true;
  }
  return true;
}

void read_bytes(addin::Reader& reader, uint8_t* to, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) to[i] = reader.read_byte();
}

// Row 1 the title, row 3 the headings with their column widths. A heading
// the spreadsheet refuses is passed over.
void store_headings(Import& im, const Layout& layout) {
  const pc::FarPtr settings = im.ctx->settings;
  addin::set_settings_byte(settings, sheet::column_width_offset(1), kTitleWidth);
  im.row = kTitleRow;
  im.column = 1;
  store_label(im, kLeft, reinterpret_cast<const uint8_t*>(layout.title),
              static_cast<uint16_t>(std::strlen(layout.title)));
  im.row = kHeadingRow;
  auto heading = [&](const Field& f) {
    addin::set_settings_byte(settings, sheet::column_width_offset(im.column), f.width);
    store_label(im, f.heading_alignment, reinterpret_cast<const uint8_t*>(f.heading),
                static_cast<uint16_t>(std::strlen(f.heading)));
  };
  heading(layout.key);
  for (uint8_t i = 0; i < layout.field_count; ++i) {
    if (layout.fields[i].conversion == Conversion::kSkipped) continue;
    ++im.column;
    heading(layout.fields[i]);
  }
}

void set_titles_and_cursor(pc::FarPtr settings) {
  addin::set_settings_word(settings, sheet::kSetTitleRow, kTitleRow);
  addin::set_settings_byte(settings, sheet::kSetTitleRows, kTitleRows);
  addin::set_settings_byte(settings, sheet::kSetTitleColumn, 1);
  addin::set_settings_byte(settings, sheet::kSetTitleColumns, 0);
  addin::set_settings_word(settings, sheet::kSetCursorRow, kFirstRecordRow);
  addin::set_settings_byte(settings, sheet::kSetCursorColumn, 1);
}

}  // namespace

uint8_t character_of(uint8_t byte) {
  return byte < 0x20 ? static_cast<uint8_t>('0' + byte) : byte;
}

uint8_t type_flag_of(uint8_t byte) {
  if (byte == ' ' || byte == '0') return 'O';
  if (byte == '1') return 'B';
  return character_of(byte);
}

uint16_t date_code(int32_t yymmdd, uint8_t* code) {
  // The magnitude's digits, at least six: YY is all but the last four.
  const double magnitude = yymmdd < 0 ? -static_cast<double>(yymmdd) : yymmdd;
  char text[addin::kRealTextSize];
  addin::RealToText(magnitude, text);
  char digits[addin::kRealTextSize + 6];
  const size_t length = std::strlen(text);
  const size_t pad = length < 6 ? 6 - length : 0;
  std::memset(digits, '0', pad);
  std::memcpy(digits + pad, text, length + 1);
  const size_t all = pad + length;
  const size_t year = all - 4;

  uint16_t n = 0;
  code[n++] = sheet::kTypeFunction;
  code[n++] = kFunctionDate;
  auto number = [&](uint8_t type, const char* from, size_t count) {
    code[n++] = type;
    for (size_t i = 0; i < count; ++i) code[n++] = static_cast<uint8_t>(from[i]);
  };
  number(yymmdd < 0 ? sheet::kTypeNumber | sheet::kTypeNegate : sheet::kTypeNumber, digits, year);
  code[n++] = sheet::kArgumentSeparator;
  number(sheet::kTypeNumber, digits + year, 2);
  code[n++] = sheet::kArgumentSeparator;
  number(sheet::kTypeNumber, digits + year + 2, 2);
  code[n++] = sheet::kArgumentsEnd;
  code[n++] = 0;
  return n;
}

uint16_t quantity_code(uint64_t value_bits, uint16_t row, uint8_t* code) {
  uint16_t n = 0;
  code[n++] =
      (value_bits & kSignBit) ? sheet::kTypeNumber | sheet::kTypeNegate : sheet::kTypeNumber;
  char text[addin::kRealTextSize];
  addin::RealToText(value_bits & ~kSignBit, text);
  for (const char* t = text; *t != '\0'; ++t) code[n++] = static_cast<uint8_t>(*t);
  code[n++] = sheet::kTypeCell | sheet::kOperatorDivide;
  code[n++] = static_cast<uint8_t>(row);
  code[n++] = static_cast<uint8_t>(row >> 8);
  code[n++] = kFractionColumn;
  code[n++] = kRelative;
  code[n++] = 0;
  return n;
}

bool import_file(addin::Context& ctx) {
  if (ctx.match >= kLayoutCount) return false;
  const Layout& layout = kLayouts[ctx.match];
  addin::Reader data;
  addin::Reader keys;
  data.start(ctx, ctx.handle, 0);
  keys.start(ctx, ctx.key_handle, 1);

  Import im{&ctx, ctx.own(kOwnCell), 0, 0};
  store_headings(im, layout);
  set_titles_and_cursor(ctx.settings);

  // Only entries that have a record: a data file shorter than its key file
  // ends the table with its last whole record; the live entries past it are
  // counted in the load's record (count: those entries; amounts: the key
  // file's entries and the data file's whole records).
  const uint32_t key_entries = ctx.key_length / layout.key_entry;
  uint32_t entries = key_entries;
  const uint32_t records = ctx.length / layout.record;
  if (records < entries) entries = records;
  ctx.record = addin::LoadRecord{};

  uint8_t* record = pc::mem::ptr(ctx.own(kOwnRecord));
  uint8_t* key = pc::mem::ptr(ctx.own(kOwnKey));
  uint8_t last_column = 1;
  im.row = kHeadingRow;
  for (uint32_t e = 0; e < entries; ++e) {
    read_bytes(keys, key, layout.key_entry);
    read_bytes(data, record, layout.record);
    if (key[0] != kLiveEntry) continue;
    if (im.row == sheet::kMaxRow) return false;  // the sheet has no more rows
    ++im.row;
    im.column = 1;
    if (!store_label(im, kLeft, key + 1,
                     text_up_to_nul(key + 1, static_cast<uint16_t>(layout.key_entry - 1)))) {
      return false;
    }
    const uint8_t* field_bytes = record;
    for (uint8_t i = 0; i < layout.field_count; ++i) {
      const Field& field = layout.fields[i];
      if (field.conversion != Conversion::kSkipped) {
        ++im.column;
        if (!convert(im, field, field_bytes)) return false;
      }
      field_bytes += field.bytes;
    }
    last_column = im.column;
  }

  for (uint32_t e = entries; e < key_entries; ++e) {
    read_bytes(keys, key, layout.key_entry);
    if (key[0] == kLiveEntry) ++ctx.record.count;
  }
  if (ctx.record.count > 0) {
    ctx.record.places = 1;
    ctx.record.amounts[0] = key_entries;
    ctx.record.amounts[1] = records;
  }

  if (im.row >= kFirstRecordRow) {
    addin::put_range_block(ctx.own(kOwnRange), kFirstRecordRow, 1, im.row, last_column,
                           kFirstRecordRow, 1);
    addin::SortRange(ctx, ctx.own(kOwnRange));
  }
  addin::set_settings_byte(ctx.settings, sheet::kSetLoadDone, 1);
  return addin::error_result(ctx);
}

}  // namespace korbalt
