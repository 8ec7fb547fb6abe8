#include "tolva/csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "korcelt/number_rule.h"
#include "sheet/address.h"
#include "sheet/cell_view.h"
#include "sheet/formula_text.h"
#include "tolva/jsonl.h"

namespace tolva {
namespace {

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') + 1 - first));
}

// The shortest text that reads back as `v`; a value that is not finite is
// ERR, as the sheet shows it.
std::string value_text(double v) {
  if (!std::isfinite(v)) return "ERR";
  char text[64];
  const auto res = std::to_chars(text, text + sizeof text, v);
  return std::string(text, res.ptr);
}

void put_field(std::string& out, std::string_view utf8, bool label, char delimiter) {
  const char specials[] = {delimiter, '"', '\r', '\n', '\0'};
  const bool quote =
      label && (utf8.find_first_of(specials) != std::string::npos || csv_is_number(utf8));
  if (!quote) {
    out += utf8;
    return;
  }
  out.push_back('"');
  for (char c : utf8) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// What cell `c` writes, and whether it is a label (quoted when it must be).
std::string cell_field(const sheet::CellView& c, const Charset& charset, const CsvOptions& options,
                       const host::SheetView& view, bool* label) {
  *label = false;
  // A formula the load could not convert: the value the worksheet stored
  // for it, in place of its label.
  double kept = 0;
  if (view.kept_value(c, &kept)) return value_text(kept);
  if (c.is_label()) {
    const host::CellTexts& texts = view.memos();
    *label = true;
    if (!texts.empty()) {
      const auto it = texts.find(c.key());
      if (it != texts.end()) return charset.to_utf8(it->second);
    }
    return charset.to_utf8(c.text());
  }
  if (c.is_number_text()) return trimmed(c.text());
  if (c.is_formula() && options.formula_text) {
    const std::span<const uint8_t> bytes = c.code();
    std::vector<uint8_t> code(bytes.begin(), bytes.end());
    code.push_back(0);
    *label = true;
    return charset.to_utf8(sheet::formula_text(code.data(), code.size()));
  }
  return value_text(c.value());
}

// An empty label shows nothing and holds nothing: it is an empty field, and
// no row or column is used by it alone.
bool holds_nothing(const sheet::CellView& c, const host::CellTexts& texts) {
  return c.is_label() && c.text().empty() && texts.find(c.key()) == texts.end();
}

// Reading: one field at a time, from the text given a piece at a time.
// A field holds at most kFieldHeld bytes; the characters past them are
// counted, not kept (the cell holds kCsvFieldMax bytes of the code page,
// each at most four bytes of UTF-8).
constexpr size_t kFieldHeld = 4 * kCsvFieldMax + 4;

class Reader {
 public:
  Reader(const CsvPieces& pieces, const Charset& charset, char delimiter, CsvRead* out)
      : pieces_(pieces), charset_(charset), delimiter_(delimiter), out_(out) {}

  bool run(std::string* error) {
    // The first three bytes at hand, for the byte order mark.
    more();
    while (piece_.size() < 3 && !ended_) {
      std::string next;
      if (!pieces_(&next, &ended_, &why_)) {
        failed_ = true;
        break;
      }
      piece_ += next;
    }
    if (failed_) return fail_read(error);
    if (std::string_view(piece_).starts_with("\xEF\xBB\xBF")) i_ = 3;
    uint32_t row = 1, column = 1;
    size_t line = 1;
    while (!at_end()) {
      const size_t field_line = line;
      bool quoted = false;
      std::string field;
      size_t over = 0;
      const char end = read_field(&field, &over, &quoted, &line);
      if (failed_) return fail_read(error);
      if (open_quote_ != 0) return fail(error, open_quote_, "a quote opened here is never closed");
      if (!quoted && field.empty()) {
        // No cell.
      } else if (column > kCsvMaxColumn) {
        return fail(error, field_line, "more than 254 fields in a record");
      } else if (row > kCsvMaxRow) {
        return fail(error, field_line, "more than 65535 records");
      } else {
        store(uint16_t(row), uint8_t(column), field, over, quoted);
      }
      if (end == delimiter_) {
        ++column;
      } else {
        ++row;
        column = 1;
        ++line;
      }
    }
    return failed_ ? fail_read(error) : true;
  }

 private:
  bool fail(std::string* error, size_t line, const char* why) {
    if (error) *error = "line " + std::to_string(line) + ": " + why;
    return false;
  }
  bool fail_read(std::string* error) {
    if (error) *error = why_;
    return false;
  }

  // The next piece of the text; false at its end (or when it could not be
  // read: failed_).
  bool more() {
    piece_.clear();
    i_ = 0;
    while (piece_.empty() && !ended_) {
      if (!pieces_(&piece_, &ended_, &why_)) {
        failed_ = true;
        ended_ = true;
        piece_.clear();
      }
    }
    return !piece_.empty();
  }
  bool at_end() { return i_ >= piece_.size() && !more(); }
  // The next character, -1 at the end; a ^Z that ends the text is the end.
  int get() {
    if (at_end()) return -1;
    const char c = piece_[i_++];
    if (c == '\x1A' && at_end()) return -1;
    return static_cast<unsigned char>(c);
  }
  int peek() { return at_end() ? -1 : static_cast<unsigned char>(piece_[i_]); }

  // Reads up to the end of a field; returns the delimiter after one, '\n'
  // after a line end or at the end of the text. Double quotes open and
  // close quoted stretches (two inside one stand for one); characters after
  // a closing quote are kept, as other readers keep them. A quote still
  // open at the end of the text is noted (open_quote_: its line).
  char read_field(std::string* field, size_t* over, bool* quoted, size_t* line) {
    bool in_quotes = false;
    size_t opened = 0;
    auto keep = [&](int c) {
      if (field->size() < kFieldHeld) {
        field->push_back(static_cast<char>(c));
      } else if ((c & 0xC0) != 0x80) {
        ++*over;
      }
    };
    for (int c; (c = get()) >= 0;) {
      if (in_quotes) {
        if (c != '"') {
          if (c == '\n') ++*line;
          if (c != '\0') keep(c);
        } else if (peek() == '"') {
          keep('"');
          ++i_;
        } else {
          in_quotes = false;
        }
      } else if (c == '"') {
        in_quotes = *quoted = true;
        opened = *line;
      } else if (c == static_cast<unsigned char>(delimiter_)) {
        return delimiter_;
      } else if (c == '\r' || c == '\n') {
        if (c == '\r' && peek() == '\n') ++i_;
        return '\n';
      } else if (c != '\0') {
        keep(c);
      }
    }
    if (in_quotes) open_quote_ = opened;
    return '\n';
  }

  void store(uint16_t row, uint8_t column, const std::string& utf8, size_t over, bool quoted) {
    CsvCell cell;
    cell.row = row;
    cell.column = column;
    cell.number = !quoted && over == 0 && csv_is_number(utf8);
    if (cell.number) {
      cell.text = trimmed(utf8);
    } else {
      cell.text = charset_.from_utf8(utf8, &cell.lost);
      out_->lost += cell.lost;
    }
    if (cell.text.size() > kCsvFieldMax || over > 0) {
      cell.length = cell.text.size() + over;
      // Cut at a character's start in a code page of several bytes a
      // character (UTF-8), so that no character is left in part.
      size_t keep = std::min(cell.text.size(), kCsvFieldMax);
      while (charset_.is_utf8() && keep > 0 && keep < cell.text.size() &&
             (static_cast<uint8_t>(cell.text[keep]) & 0xC0) == 0x80) {
        --keep;
      }
      cell.text.resize(keep);
      cell.number = false;
      ++out_->cut;
    }
    out_->cells.push_back(std::move(cell));
  }

  const CsvPieces& pieces_;
  const Charset& charset_;
  char delimiter_;
  CsvRead* out_;
  std::string piece_;
  size_t i_ = 0;
  bool ended_ = false, failed_ = false;
  std::string why_;
  size_t open_quote_ = 0;
};

}  // namespace

bool csv_is_number(std::string_view text) {
  if (text.size() > 0xFFFF) return false;
  return korcelt::is_number(reinterpret_cast<const uint8_t*>(text.data()),
                            static_cast<uint16_t>(text.size()));
}

std::string sheet_csv(const host::SheetView& view, const Charset& charset,
                      const CsvOptions& options) {
  std::string out;
  const host::CellTexts& texts = view.memos();
  uint8_t first_column = 0xFF, last_column = 0;
  uint32_t row = 0;
  for (const sheet::CellView c : view) {
    if (holds_nothing(c, texts)) continue;
    if (row == 0) row = c.row();
    first_column = std::min(first_column, c.column());
    last_column = std::max(last_column, c.column());
  }
  if (row == 0) return out;
  const char* line_end = options.crlf ? "\r\n" : "\n";
  uint32_t column = first_column;
  for (const sheet::CellView c : view) {
    if (holds_nothing(c, texts)) continue;
    for (; row < c.row(); ++row, column = first_column) {
      out.append(last_column - column, options.delimiter);
      out += line_end;
    }
    out.append(c.column() - column, options.delimiter);
    column = c.column();
    bool label = false;
    const std::string field = cell_field(c, charset, options, view, &label);
    put_field(out, field, label, options.delimiter);
  }
  out.append(last_column - column, options.delimiter);
  out += line_end;
  return out;
}

bool store_csv(host::Session& session, const CsvRead& read, std::string* error) {
  for (const CsvCell& c : read.cells) {
    const bool ok = c.number ? session.put_number(c.row, c.column, c.text)
                             : session.put_label(c.row, c.column, 7, c.text);
    if (!ok) {
      if (error) *error = "the sheet refused the cell " + sheet::cell_name(c.row, c.column);
      return false;
    }
  }
  return true;
}

bool read_csv(std::string_view text, const Charset& charset, CsvRead* out, std::string* error,
              char delimiter) {
  // A final ^Z is skipped as the reader skips one at the end of its pieces.
  const CsvPieces whole = [&text](std::string* piece, bool* last, std::string*) {
    piece->assign(text);
    *last = true;
    return true;
  };
  return read_csv(whole, charset, out, error, delimiter);
}

bool read_csv(const CsvPieces& pieces, const Charset& charset, CsvRead* out, std::string* error,
              char delimiter) {
  *out = CsvRead();
  return Reader(pieces, charset, delimiter, out).run(error);
}

}  // namespace tolva
