#include "tolva/jsonl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <tuple>
#include <vector>

#include "addin/cell_record.h"
#include "addin/sheet_settings.h"
#include "host/sheet_lists.h"
#include "pc/le_bytes.h"
#include "sheet/address.h"
#include "sheet/cell_view.h"
#include "sheet/formula_parse.h"
#include "sheet/formula_text.h"
#include "tolva/codepage.h"
#include "tolva/json.h"

namespace tolva {
namespace {

namespace mem = pc::mem;

// --- Writing.

// Text of the sheet (in its code page) as a JSON string.
void put_json_string(std::string& out, std::string_view bytes) {
  json::put_string(out, text_charset().to_utf8(bytes));
}

// The value of a formula or binary-number cell. A double that is not finite
// has no JSON number: an infinity is written as the text "Infinity" or
// "-Infinity", a not-a-number as the text "NaN" with its 64 bits in hex
// (most significant first), since its pattern may mean something to the
// spreadsheet that wrote it (an error value, for instance). Import reads
// all three forms back to the same eight bytes.
constexpr uint64_t kPositiveInfinity = 0x7FF0000000000000ull;
constexpr uint64_t kNegativeInfinity = 0xFFF0000000000000ull;
constexpr uint64_t kDefaultNaN = 0x7FF8000000000000ull;  // "NaN" without its bits

bool is_nan_bits(uint64_t bits) {
  return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull &&
         (bits & 0x000FFFFFFFFFFFFFull) != 0;
}

void put_value(std::string& out, uint64_t bits) {
  if (bits == kPositiveInfinity) {
    out += ",\"value\":\"Infinity\"";
  } else if (bits == kNegativeInfinity) {
    out += ",\"value\":\"-Infinity\"";
  } else if (is_nan_bits(bits)) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(bits));
    out += ",\"value\":\"NaN\",\"bits\":\"";
    out += text;
    out += "\"";
  } else {
    double v = 0;
    std::memcpy(&v, &bits, 8);
    out += ",\"value\":";
    json::put_number(out, v);
  }
}

// The worksheet's own format byte in effect for the cell, as "own_fmt".
void put_own_format(std::string& out, const host::SheetView& view, const sheet::CellView c) {
  const uint8_t own = view.own_format(c);
  if (own != 0) json::put_field(out, "own_fmt", own);
}

void dump_cell(std::string& out, const sheet::CellView c, const host::SheetView& view) {
  const uint16_t row = c.row();
  const uint8_t column = c.column();
  out += "{\"cell\":\"" + sheet::cell_name(row, column) + "\"";
  json::put_field(out, "row", row);
  json::put_field(out, "col", column);
  json::put_field(out, "kind", c.kind());
  if (c.is_label()) {
    out += ",\"label\":";
    put_json_string(out, c.text());
    const host::CellTexts& memos = view.memos();
    const auto memo = memos.find(host::cell_key(row, column));
    if (memo != memos.end()) {
      out += ",\"memo\":";
      put_json_string(out, memo->second);
    }
    // The value a worksheet stored for a formula the load gave this label
    // in place of: beside it, as a formula's value is.
    double kept = 0;
    if (view.kept_value(c, &kept)) {
      uint64_t bits = 0;
      std::memcpy(&bits, &kept, 8);
      put_value(out, bits);
    }
    put_own_format(out, view, c);
  } else {
    json::put_field(out, "dec", c.decimals());
    json::put_field(out, "fmt", c.format());
    put_own_format(out, view, c);
    if (c.is_number_text()) {
      out += ",\"number\":";
      put_json_string(out, c.text());
    } else {
      put_value(out, c.value_bits());
      if (c.is_formula()) {
        const std::span<const uint8_t> code = c.code();
        out += ",\"code\":\"" + (code.empty() ? "" : json::hex(code.data(), code.size())) + "\"";
        // The same code readable, as import takes it back (malformed code
        // renders as far as it goes, ending in "?").
        const std::span<const uint8_t> with_nul = c.code_with_nul();
        if (!with_nul.empty()) {
          out += ",\"formula\":";
          put_json_string(out, sheet::formula_text(with_nul.data(), with_nul.size()));
        }
      }
    }
  }
  out += "}\n";
}

// --- The named settings fields.

struct Named {
  const char* name;
  uint16_t offset;
  uint8_t size;  // 1 byte or 2 (a word)
};
const Named kNamedSettings[] = {
    {"load_done", sheet::kSetLoadDone, 1},
    {"label_alignment", sheet::kSetLabelAlignment, 1},
    {"default_decimals", sheet::kSetDefaultDecimals, 1},
    {"default_format", sheet::kSetDefaultFormat, 1},
    {"default_width", sheet::kSetDefaultWidth, 1},
    {"title_row", sheet::kSetTitleRow, 2},
    {"title_rows", sheet::kSetTitleRows, 1},
    {"title_column", sheet::kSetTitleColumn, 1},
    {"title_columns", sheet::kSetTitleColumns, 1},
    {"cursor_row", sheet::kSetCursorRow, 2},
    {"cursor_column", sheet::kSetCursorColumn, 1},
    {"top_row", sheet::kSetTopRow, 2},
    {"left_column", sheet::kSetLeftColumn, 1},
    // The worksheet add-in's fields.
    {"protection", sheet::kSetProtection, 1},
    {"sort_order", sheet::kSetSortOrder, 1},
    {"sort_key_row", sheet::kSetSortKey + sheet::kCellFieldRow, 2},
    {"sort_key_column", sheet::kSetSortKey + sheet::kCellFieldColumn, 1},
    {"second_key_row", sheet::kSetSecondSortKey + sheet::kCellFieldRow, 2},
    {"second_key_column", sheet::kSetSecondSortKey + sheet::kCellFieldColumn, 1},
    {"right_margin", sheet::kSetRightMargin, 1},
    {"page_length", sheet::kSetPageLength, 1},
    {"top_margin", sheet::kSetTopMargin, 1},
    {"bottom_margin", sheet::kSetBottomMargin, 1},
    {"left_margin", sheet::kSetLeftMargin, 1},
    {"print_first_row", sheet::kSetPrintRange + sheet::kCellFieldRow, 2},
    {"print_first_column", sheet::kSetPrintRange + sheet::kCellFieldColumn, 1},
    {"print_last_row", sheet::kSetPrintRange + sheet::kCellFieldSize + sheet::kCellFieldRow, 2},
    {"print_last_column", sheet::kSetPrintRange + sheet::kCellFieldSize + sheet::kCellFieldColumn,
     1},
    {"sort_first_row", sheet::kSetSortRange + sheet::kCellFieldRow, 2},
    {"sort_first_column", sheet::kSetSortRange + sheet::kCellFieldColumn, 1},
    {"sort_last_row", sheet::kSetSortRange + sheet::kCellFieldSize + sheet::kCellFieldRow, 2},
    {"sort_last_column", sheet::kSetSortRange + sheet::kCellFieldSize + sheet::kCellFieldColumn, 1},
    {"auto_recalc", sheet::kSetAutoRecalc, 1},
    {"iterations", sheet::kSetIterations, 2},
};

void dump_lists(std::string& out, const host::Lists& lists) {
  out += ",\"range_names\":[";
  bool first = true;
  for (const host::RangeName& n : lists.names) {
    if (!first) out += ",";
    first = false;
    out += "{\"name\":";
    put_json_string(out, n.name);
    json::put_field(out, "first_row", n.first_row);
    json::put_field(out, "first_column", n.first_column);
    json::put_field(out, "last_row", n.last_row);
    json::put_field(out, "last_column", n.last_column);
    out += "}";
  }
  out += "]";
  out += ",\"header\":";
  put_json_string(out, lists.header);
  out += ",\"footer\":";
  put_json_string(out, lists.footer);
}

void dump_settings(std::string& out, const host::SheetView& view) {
  const host::SettingsView set = view.settings();
  out += "{\"settings\":{\"raw\":\"" + json::hex(set.bytes().data(), set.bytes().size()) + "\"";
  for (const Named& n : kNamedSettings) {
    long v = n.size == 1 ? set.byte(n.offset) : set.word(n.offset);
    json::put_field(out, n.name, v);
  }
  out += ",\"widths\":{";
  bool first = true;
  for (int c = 1; c <= sheet::kMaxColumn; ++c) {
    uint8_t w = set.column_width(static_cast<uint8_t>(c));
    if (w == sheet::kWidthDefault) continue;
    if (!first) out += ",";
    first = false;
    out += "\"" + column_name(static_cast<uint8_t>(c)) + "\":" + std::to_string(w);
  }
  out += "}";
  dump_lists(out, view.lists());
  out += "}}\n";
}

// --- Reading the objects above (host/json.h reads the JSON).

using json::Value;

// The host code of a formula cell object: "code" in hex when it is there,
// otherwise "formula", the readable text dump writes, parsed.
bool formula_code(const Value& v, std::vector<uint8_t>* code, std::string* why) {
  if (const Value* hex_code = v.get("code")) {
    if (hex_code->kind != Value::kString || !json::unhex(hex_code->text, code)) {
      return *why = "a formula cell needs \"code\" in hex", false;
    }
    return true;
  }
  const Value* text = v.get("formula");
  if (!text) return *why = "a formula cell needs \"code\" in hex or \"formula\"", false;
  long row = 0, col = 0;
  json::whole_number(v.get("row"), 1, sheet::kMaxRow, &row);
  json::whole_number(v.get("col"), 1, sheet::kMaxColumn, &col);
  const std::string cell = column_name(static_cast<uint8_t>(col)) + std::to_string(row);
  if (text->kind != Value::kString) return *why = "the formula of " + cell + " must be text", false;
  const std::string bytes = text_charset().from_utf8(text->text);
  if (bytes.find('\0') != std::string::npos) {
    return *why = "the formula of " + cell + " holds a NUL", false;
  }
  std::string error;
  if (!sheet::parse_formula(bytes, code, &error)) {
    *why = "the formula of " + cell + ", \"" + text->text + "\", cannot be read: " + error;
    return false;
  }
  return true;
}

// The eight bytes of a cell object's "value": a number, or one of the texts
// dump writes for a double that is not finite. No value at all is 0.
bool value_bits(const Value& v, uint64_t* bits, std::string* why) {
  const Value* value = v.get("value");
  const Value* nan_bits = v.get("bits");
  *bits = 0;
  if (value && value->kind == Value::kNumber) {
    std::memcpy(bits, &value->number, 8);
  } else if (value && value->kind == Value::kString && value->text == "Infinity") {
    *bits = kPositiveInfinity;
  } else if (value && value->kind == Value::kString && value->text == "-Infinity") {
    *bits = kNegativeInfinity;
  } else if (value && value->kind == Value::kString && value->text == "NaN") {
    *bits = kDefaultNaN;
    if (nan_bits) {
      std::vector<uint8_t> bytes;
      if (nan_bits->kind != Value::kString || nan_bits->text.size() != 16 ||
          !json::unhex(nan_bits->text, &bytes)) {
        return *why = "\"bits\" must be 16 hex digits", false;
      }
      *bits = 0;
      for (uint8_t b : bytes) *bits = (*bits << 8) | b;
      if (!is_nan_bits(*bits)) return *why = "\"bits\" " + nan_bits->text + " is not a NaN", false;
    }
    return true;
  } else if (value && value->kind != Value::kNull) {
    return *why = "\"value\" must be a number, \"Infinity\", \"-Infinity\" or \"NaN\"", false;
  }
  if (nan_bits) return *why = "\"bits\" goes only with \"value\":\"NaN\"", false;
  return true;
}

// The "value" of a label object: the value a worksheet stored for the
// formula its load gave the label in place of, a finite number.
bool keep_label_value(host::Sheet& sheet, uint32_t key, const Value& v, std::string* why) {
  const Value* value = v.get("value");
  if (value == nullptr || value->kind == Value::kNull) {
    if (!sheet.values.empty()) sheet.values.erase(key);
    return true;
  }
  if (value->kind != Value::kNumber || !std::isfinite(value->number) || v.get("bits")) {
    return *why = "a label's \"value\" must be a number", false;
  }
  sheet.values[key] = value->number;
  return true;
}

// Builds the record of a cell object.
bool cell_record(const Value& v, std::vector<uint8_t>* rec, std::string* why) {
  long row = 0, col = 0, kind = 0, dec = sheet::kDecimalsDefault, fmt = sheet::kFormatDefault;
  if (!json::whole_number(v.get("row"), 1, sheet::kMaxRow, &row) ||
      !json::whole_number(v.get("col"), 1, sheet::kMaxColumn, &col) ||
      !json::whole_number(v.get("kind"), 0, 255, &kind)) {
    *why = "a cell needs row (1 to 65535), col (1 to 254) and kind";
    return false;
  }
  if (v.get("dec") && !json::whole_number(v.get("dec"), 0, 255, &dec))
    return *why = "bad dec", false;
  if (v.get("fmt") && !json::whole_number(v.get("fmt"), 0, 255, &fmt))
    return *why = "bad fmt", false;
  auto text_of = [&](const char* key, std::string* out) {
    const Value* t = v.get(key);
    if (!t || t->kind != Value::kString) return false;
    *out = text_charset().from_utf8(t->text);
    return true;
  };
  // The body: a label's text, or a value's text, 8-byte value and code.
  std::string text;
  std::vector<uint8_t> code;
  uint8_t value_bytes[8] = {};
  size_t body = 0;
  const bool label = (kind & sheet::kKindValueBit) == 0;
  const bool binary = !label && (kind & sheet::kKindBinaryBit);
  const bool formula = !label && !binary && (kind & sheet::kKindFormulaBit);
  if (label) {
    if (!text_of("label", &text)) return *why = "a label cell needs \"label\"", false;
    body = text.size() + 1;
  } else if (!binary && !formula) {
    if (!text_of("number", &text)) return *why = "a number cell needs \"number\"", false;
    body = 2 + text.size() + 1;
  } else {
    uint64_t bits = 0;
    if (!value_bits(v, &bits, why)) return false;
    for (int i = 0; i < 8; ++i) value_bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    body = 2 + 8;
    if (formula) {
      if (!formula_code(v, &code, why)) return false;
      body += code.size() + 1;
    }
  }
  if (body + sheet::kCellFrame > host::kMaxRecord) return *why = "cell too long", false;
  rec->assign(body + sheet::kCellFrame, 0);
  uint8_t* r = rec->data();
  const auto at_row = static_cast<uint16_t>(row);
  const auto at_column = static_cast<uint8_t>(col);
  const auto* chars = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<uint16_t>(text.size());
  if (label) {
    sheet::put_label(r, at_row, at_column, static_cast<uint8_t>(kind), chars, length);
  } else if (formula) {
    sheet::put_formula(r, at_row, at_column, static_cast<uint8_t>(dec), static_cast<uint8_t>(fmt),
                       value_bytes, code.data(), static_cast<uint16_t>(code.size()));
  } else if (binary) {
    sheet::put_binary(r, at_row, at_column, static_cast<uint8_t>(dec), static_cast<uint8_t>(fmt),
                      value_bytes);
  } else {
    sheet::put_number_text(r, at_row, at_column, static_cast<uint8_t>(dec),
                           static_cast<uint8_t>(fmt), chars, length);
  }
  // The kind stays as given (the builders write the plain kinds).
  r[sheet::kCellKind] = static_cast<uint8_t>(kind);
  return true;
}

// What a cell object carries beside its record: a label's memo text
// ("memo") and the worksheet's own format byte ("own_fmt"), as dump writes
// them.
struct Beside {
  bool has_memo = false;
  std::string memo;
  long own_format = 0;
};

bool beside_of(const Value& v, bool label, Beside* beside, std::string* why) {
  if (const Value* memo = v.get("memo")) {
    if (!label || memo->kind != Value::kString)
      return *why = "a memo is the text of a label", false;
    beside->has_memo = true;
    beside->memo = text_charset().from_utf8(memo->text);
  }
  if (v.get("own_fmt") && !json::whole_number(v.get("own_fmt"), 0, 255, &beside->own_format))
    return *why = "bad own_fmt", false;
  return true;
}

// Puts what was beside a cell object beside the cell stored at `key`; what
// was beside a cell it replaced goes with that cell.
void keep_beside(host::Sheet& sheet, uint32_t key, Beside beside) {
  if (beside.has_memo) {
    sheet.memos[key] = std::move(beside.memo);
  } else {
    sheet.memos.erase(key);
  }
  if (beside.own_format != 0) {
    sheet.formats[key] = static_cast<uint8_t>(beside.own_format);
  } else {
    sheet.formats.erase(key);
  }
}

// Key of a range name in the names area, which stands in descending order.
std::string name_key(const std::string& name) {
  std::string key;
  for (char c : name) key.push_back(static_cast<char>(sheet::name_order(static_cast<uint8_t>(c))));
  return key;
}

// Lays the lists out afresh behind the table's place: the entries in
// ascending order of their ranges (equal ranges as given), the names in
// descending order (an equal name before the ones given earlier, as the
// worksheet add-in inserts them), then the header and the footer. Nothing
// changes when they do not fit in the stack segment.
bool write_lists(host::Sheet& s, const host::Lists& lists, std::string* why) {
  const size_t count = lists.names.size();
  std::vector<size_t> entries(count), names(count);
  for (size_t i = 0; i < count; ++i) entries[i] = names[i] = i;
  auto range_of = [&](size_t i) {
    const host::RangeName& n = lists.names[i];
    return std::make_tuple(n.first_row, n.first_column, n.last_row, n.last_column);
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](size_t a, size_t b) { return range_of(a) < range_of(b); });
  std::vector<std::string> keys(count);
  for (size_t i = 0; i < count; ++i) keys[i] = name_key(lists.names[i].name);
  std::sort(names.begin(), names.end(), [&](size_t a, size_t b) {
    if (keys[a] != keys[b]) return keys[a] > keys[b];
    return a > b;
  });
  size_t area_size = 1;  // the empty name that ends the names area
  for (const host::RangeName& n : lists.names) area_size += n.name.size() + 1;
  const size_t table_size = 2 + sheet::kNameEntrySize * count + area_size;
  const size_t total = table_size + lists.header.size() + 1 + lists.footer.size() + 1;
  if (sheet::kNameEntrySize * count > 0xFFFF ||
      total > static_cast<size_t>(host::kStackSize - host::kListsOffset)) {
    *why = "the range names, header and footer do not fit in the sheet";
    return false;
  }
  std::vector<uint8_t> bytes(total, 0);
  auto put16 = [&](size_t at, size_t w) {
    bytes[at] = static_cast<uint8_t>(w);
    bytes[at + 1] = static_cast<uint8_t>(w >> 8);
  };
  put16(0, sheet::kNameEntrySize * count);
  std::vector<size_t> offset(count);
  size_t at = 2 + sheet::kNameEntrySize * count;
  for (size_t i : names) {
    offset[i] = at - (2 + sheet::kNameEntrySize * count);
    std::memcpy(bytes.data() + at, lists.names[i].name.data(), lists.names[i].name.size());
    at += lists.names[i].name.size() + 1;
  }
  for (size_t k = 0; k < count; ++k) {
    const host::RangeName& n = lists.names[entries[k]];
    const size_t e = 2 + sheet::kNameEntrySize * k;
    put16(e + sheet::kNameFirstRow, n.first_row);
    bytes[e + sheet::kNameFirstColumn] = n.first_column;
    put16(e + sheet::kNameLastRow, n.last_row);
    bytes[e + sheet::kNameLastColumn] = n.last_column;
    put16(e + sheet::kNameOffset, offset[entries[k]]);
  }
  std::memcpy(bytes.data() + table_size, lists.header.data(), lists.header.size());
  const size_t footer = table_size + lists.header.size() + 1;
  std::memcpy(bytes.data() + footer, lists.footer.data(), lists.footer.size());

  mem::fill(pc::far_ptr(s.ss, host::kListsOffset), 0, host::kStackSize - host::kListsOffset);
  mem::copy_in(pc::far_ptr(s.ss, host::kListsOffset), bytes.data(), bytes.size());
  pc::FarPtr set = s.settings();
  addin::set_settings_word(set, sheet::kSetRangeNames, host::kListsOffset);
  addin::set_settings_word(set, sheet::kSetHeader,
                           static_cast<uint16_t>(host::kListsOffset + table_size));
  addin::set_settings_word(set, sheet::kSetFooter,
                           static_cast<uint16_t>(host::kListsOffset + footer));
  s.lists_end = static_cast<uint16_t>(host::kListsOffset + total);
  return true;
}

// A text of the lists: a string without a NUL. (A range name may be empty,
// as one loaded from a worksheet whose name field is blank.)
bool list_text(const Value* v, std::string* out) {
  if (!v || v->kind != Value::kString) return false;
  *out = text_charset().from_utf8(v->text);
  return out->find('\0') == std::string::npos;
}

// "range_names", "header" and "footer" replace what the sheet has; what is
// not given stays.
bool import_lists(host::Sheet& s, const Value& v, std::string* why) {
  const Value* names = v.get("range_names");
  const Value* header = v.get("header");
  const Value* footer = v.get("footer");
  if (!names && !header && !footer) return true;
  host::Lists lists = host::read_lists(s);
  if (names) {
    if (names->kind != Value::kArray) return *why = "range_names must be an array", false;
    lists.names.clear();
    for (const auto& item : names->items) {
      host::RangeName n;
      long fr = 0, fc = 0, lr = 0, lc = 0;
      if (item->kind != Value::kObject ||
          !json::whole_number(item->get("first_row"), 0, 65535, &fr) ||
          !json::whole_number(item->get("first_column"), 0, 255, &fc) ||
          !json::whole_number(item->get("last_row"), 0, 65535, &lr) ||
          !json::whole_number(item->get("last_column"), 0, 255, &lc)) {
        *why = "a range name needs first_row, first_column, last_row and last_column";
        return false;
      }
      if (!list_text(item->get("name"), &n.name)) {
        return *why = "a range name needs a \"name\" without a NUL", false;
      }
      n.first_row = static_cast<uint16_t>(fr);
      n.first_column = static_cast<uint8_t>(fc);
      n.last_row = static_cast<uint16_t>(lr);
      n.last_column = static_cast<uint8_t>(lc);
      lists.names.push_back(n);
    }
  }
  if (header && !list_text(header, &lists.header)) {
    return *why = "header must be text without a NUL", false;
  }
  if (footer && !list_text(footer, &lists.footer)) {
    return *why = "footer must be text without a NUL", false;
  }
  return write_lists(s, lists, why);
}

bool import_settings(host::Sheet& s, const Value& v, std::string* why) {
  pc::FarPtr set = s.settings();
  if (const Value* raw = v.get("raw")) {
    std::vector<uint8_t> bytes;
    if (raw->kind != Value::kString || !json::unhex(raw->text, &bytes) ||
        bytes.size() != sheet::kSheetSettingsSize) {
      *why = "settings raw must be the whole block in hex";
      return false;
    }
    // The addresses of the lists behind the block stay this sheet's own.
    for (uint16_t i = 0; i < bytes.size(); ++i) {
      if (i >= sheet::kSetRangeNames && i < sheet::kSetFooter + 2) continue;
      mem::set8(set.plus(i), bytes[i]);
    }
  }
  for (const Named& n : kNamedSettings) {
    long x = 0;
    const Value* f = v.get(n.name);
    if (!f) continue;
    if (!json::whole_number(f, 0, n.size == 1 ? 255 : 65535, &x)) {
      *why = std::string("bad settings field ") + n.name;
      return false;
    }
    if (n.size == 1)
      addin::set_settings_byte(set, n.offset, static_cast<uint8_t>(x));
    else
      addin::set_settings_word(set, n.offset, static_cast<uint16_t>(x));
  }
  if (const Value* w = v.get("widths")) {
    if (w->kind != Value::kObject) return *why = "widths must be an object", false;
    for (const auto& [name, width] : w->members) {
      long x = 0;
      for (char ch : name) {
        if (ch < 'A' || ch > 'Z') return *why = "bad column name " + name, false;
      }
      unsigned c = 0;
      sheet::read_column_letters(name, 0, name.size(), &c);
      if (c < 1 || c > sheet::kMaxColumn || !json::whole_number(width.get(), 0, 255, &x)) {
        return *why = "bad width for " + name, false;
      }
      addin::set_settings_byte(set, sheet::column_width_offset(static_cast<uint8_t>(c)),
                               static_cast<uint8_t>(x));
    }
  }
  return import_lists(s, v, why);
}

}  // namespace

std::string column_name(uint8_t column) {
  return sheet::column_letters(column);
}

bool dump_sheet(const host::SheetView& view, TextSink& sink) {
  // One line at a time: the line's string keeps its room from cell to cell.
  std::string line;
  for (const sheet::CellView c : view) {
    line.clear();
    dump_cell(line, c, view);
    if (!sink.write(line)) return false;
  }
  line.clear();
  dump_settings(line, view);
  return sink.write(line);
}

std::string dump_sheet(const host::SheetView& view) {
  std::string out;
  StringSink sink(&out);
  dump_sheet(view, sink);
  return out;
}

bool SheetImport::line(std::string_view line, std::string* error) {
  ++line_no_;
  const size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return true;
  Value v;
  std::string why;
  bool ok = json::parse(line, &v, &why) && v.kind == Value::kObject;
  if (!ok) {
    why = why == "not JSON" || why.empty() ? "not a JSON object" : why;
  } else if (const Value* set = v.get("settings")) {
    ok = set->kind == Value::kObject && import_settings(sheet_, *set, &why);
  } else {
    std::vector<uint8_t> rec;
    Beside beside;
    ok = cell_record(v, &rec, &why) && beside_of(v, sheet::CellView(rec).is_label(), &beside, &why);
    if (ok) {
      pc::FarPtr area = pc::far_ptr(sheet_.ds, host::kRecordArea);
      mem::copy_in(area, rec.data(), rec.size());
      ok = host::store_cell(sheet_, area);
      if (!ok) why = "the sheet refused the cell";
      const sheet::CellView cell(rec);
      if (ok && valueless_ && cell.is_formula() && v.get("value") == nullptr)
        valueless_->push_back(cell.key());
      // A label's "value" is kept beside it (host::CellValues), as dump
      // writes it; a label without one leaves none at its place.
      if (ok && cell.is_label()) ok = keep_label_value(sheet_, cell.key(), v, &why);
      if (ok) keep_beside(sheet_, cell.key(), std::move(beside));
    }
  }
  if (!ok && error) *error = "line " + std::to_string(line_no_) + ": " + why;
  return ok;
}

bool SheetImport::take(std::string_view bytes, std::string* error) {
  while (!bytes.empty()) {
    const size_t nl = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, nl);
    if (pending_.size() + piece.size() > kMaxJsonLine) {
      if (error) {
        *error = "line " + std::to_string(line_no_ + 1) + ": longer than " +
                 std::to_string(kMaxJsonLine) + " bytes, more than any line of a sheet holds";
      }
      return false;
    }
    if (nl == std::string_view::npos) {
      pending_.append(piece);
      return true;
    }
    bytes.remove_prefix(nl + 1);
    if (pending_.empty()) {
      if (!line(piece, error)) return false;
      continue;
    }
    pending_.append(piece);
    const bool ok = line(pending_, error);
    pending_.clear();
    if (!ok) return false;
  }
  return true;
}

bool SheetImport::finish(std::string* error) {
  if (pending_.empty()) return true;
  const bool ok = line(pending_, error);
  pending_.clear();
  return ok;
}

bool import_sheet(host::Sheet& sheet, std::string_view text, std::string* error,
                  std::vector<uint32_t>* valueless) {
  SheetImport import(sheet, valueless);
  return import.take(text, error) && import.finish(error);
}

}  // namespace tolva
