// The .xlsx writer on libxlsxwriter (see writer.h).
#include "tolva/xlsx/writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "linux_files/temporary.h"
#include "sheet/address.h"
#include "sheet/cell_record.h"
#include "sheet/cell_view.h"
#include "sheet/function_table.h"
#include "sheet/settings_block.h"
#include "tolva/xlsx/exact_numbers.h"
#include "tolva/xlsx/formula.h"
#include "tolva/xlsx/layout.h"
#include "tolva/xlsx/number_formats.h"
#include "tolva/xlsx/package.h"
#include "tolva/xlsx/workbook_text.h"

namespace xlsx {
namespace {

constexpr const char* kSheetName = "Sheet1";
constexpr unsigned kLastColumn = 254;
constexpr unsigned kLastRow = 65535;

// Label alignment prefixes (the kind of a label cell: 0 left, 1 right, 2
// centred, 3 fill), and the sheet's default alignments (0 to 2 the same).
constexpr uint8_t kAlignLeft = 0, kAlignCentre = 2, kAlignFill = 3;

// The print margins: the spreadsheet counts characters of a tenth of an
// inch across letter paper (8.5 inches, 85 characters) and lines of a sixth
// of an inch down; its header and footer take the first and last of three
// lines inside the top and bottom margins.
constexpr double kCharactersPerInch = 10;
constexpr double kLinesPerInch = 6;
constexpr double kPaperCharacters = 85;
constexpr double kHeaderLines = 3;
constexpr double kPaperWidth = 8.5, kPaperLength = 11;
// A margin takes at most this part of the page (the rest of a sheet's
// margins stay within what a page has room for).
constexpr double kMaxMargin = 0.4;

// The workbook, its formats (one per number format and alignment) and what
// went wrong first.
class Book {
 public:
  // `columns_general`: whether the columns' format (the sheet's default)
  // is General, so that a cell of General needs no format of its own.
  Book(lxw_workbook* wb, bool columns_general) : wb_(wb), columns_general_(columns_general) {}

  // The format of a number format and alignment (-1: none given), with the
  // text wrapped at its line breaks or not; nullptr for General with none
  // where the columns are General too.
  lxw_format* format(const std::string& number_format, int alignment, bool wrap = false) {
    if (number_format == "General" && alignment < 0 && !wrap && columns_general_) return nullptr;
    const auto key = std::make_tuple(number_format, alignment, wrap);
    const auto found = formats_.find(key);
    if (found != formats_.end()) return found->second;
    lxw_format* f = workbook_add_format(wb_);
    format_set_num_format(f, number_format.c_str());
    static const uint8_t kAlign[4] = {LXW_ALIGN_LEFT, LXW_ALIGN_RIGHT, LXW_ALIGN_CENTER,
                                      LXW_ALIGN_FILL};
    if (alignment >= 0) format_set_align(f, kAlign[alignment]);
    if (wrap) format_set_text_wrap(f);
    formats_.emplace(key, f);
    return f;
  }

 private:
  lxw_workbook* wb_;
  bool columns_general_;
  std::map<std::tuple<std::string, int, bool>, lxw_format*> formats_;
};

// A label's line breaks as a cell holds them: CR LF and a lone CR become
// LF; whether there is one (the cell then wraps its text).
bool line_breaks_as_lf(std::string* text) {
  if (text->find_first_of("\r\n") == std::string::npos) return false;
  std::string out;
  for (size_t i = 0; i < text->size(); ++i) {
    const char c = (*text)[i];
    if (c == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
    out.push_back(c == '\r' ? '\n' : c);
  }
  *text = std::move(out);
  return true;
}

// A value that is not a finite number as a workbook holds it: an error
// value, cached, with a formula that gives the same error when the workbook
// is recalculated (an overflow gives #NUM!, NA() gives #N/A).
struct ErrorValue {
  const char* formula;
  const char* cached;
  const char* shown;  // what the sheet held, for the loss report
};
ErrorValue error_value(double v) {
  if (std::isnan(v)) return {"NA()", "#N/A", "NaN as #N/A"};
  return v > 0 ? ErrorValue{"1E+308*10", "#NUM!", "Infinity as #NUM!"}
               : ErrorValue{"-1E+308*10", "#NUM!", "-Infinity as #NUM!"};
}

std::string place(uint16_t row, uint8_t column) {
  return sheet::cell_name(row, column);
}

// Why a formula is written as its value.
std::string describe(const ExcelFormula& f) {
  switch (f.status) {
    case FormulaStatus::kNoCounterpart: {
      const sheet::Function* name = sheet::find_function(f.function);
      char text[64];
      if (name != nullptr) {
        std::snprintf(text, sizeof text, "%s of %d arguments has no counterpart", name->name,
                      f.function_arguments);
      } else {
        std::snprintf(text, sizeof text, "function %02X has no counterpart", f.function);
      }
      return text;
    }
    case FormulaStatus::kTooLong:
      return "beyond Excel's limits";
    case FormulaStatus::kTooDeep:
      return "nested more than " + std::to_string(kMaxFormulaDepth) + " levels deep";
    default:
      return "code not readable";
  }
}

// The number format of the sheet's default format.
std::string default_number_format(const Layout& l) {
  return number_format(sheet::display_format(sheet::kDecimalsDefault, sheet::kFormatDefault,
                                             l.default_decimals, l.default_format));
}

constexpr size_t kCellTextMax = 32767;

class SheetWriter {
 public:
  SheetWriter(lxw_workbook* wb, lxw_worksheet* ws, const host::SheetView& view,
              const Layout& layout, const WriteOptions& options)
      : book_(wb, default_number_format(layout) == "General"),
        ws_(ws),
        view_(view),
        layout_(layout),
        options_(options) {}

  // One cell of the sheet.
  lxw_error cell(const sheet::CellView& c) {
    const uint16_t row = c.row();
    const uint8_t column = c.column(), kind = c.kind();
    const lxw_row_t xr = row - 1u;
    const lxw_col_t xc = column - 1u;
    double stored = 0;
    if (view_.kept_value(c, &stored)) {
      // A formula the load could not convert: the number the worksheet
      // stored for it in place of its label, in the worksheet's own format
      // where one is kept for it, else the sheet's default.
      lxw_format* f = view_.own_format(c) != 0
                          ? number_format_of(view_.display_format(c))
                          : number_format_of(sheet::display_format(
                                sheet::kDecimalsDefault, sheet::kFormatDefault,
                                layout_.default_decimals, layout_.default_format));
      ++elements_;
      note_exact(xr, xc, stored);
      return worksheet_write_number(ws_, xr, xc, stored, f);
    }
    if (c.is_label()) {
      std::string_view source = c.text();
      if (options_.texts != nullptr) {
        const auto kept = options_.texts->find(c.key());
        if (kept != options_.texts->end()) source = kept->second;
      }
      std::string text = options_.to_utf8(source);
      // Excel's longest text in a cell, cut on a character's first byte.
      if (text.size() > kCellTextMax) {
        size_t end = kCellTextMax;
        while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
        text.resize(end);
        if (options_.loss) {
          options_.loss(Loss::kTextCut, sheet::cell_name(row, column),
                        std::to_string(source.size()) + " bytes");
        }
      }
      const bool wrap = line_breaks_as_lf(&text);
      int alignment = kind <= kAlignFill ? kind : layout_.label_alignment;
      if (alignment > kAlignCentre && kind != kAlignFill) alignment = kAlignLeft;
      if (alignment == kAlignLeft) alignment = -1;  // Excel's own for text
      // Hidden where the worksheet's own hidden format is kept for it.
      const bool hidden =
          view_.own_format(c) != 0 && view_.display_format(c).style == sheet::NumberStyle::kHidden;
      lxw_format* f = book_.format(hidden ? number_format(view_.display_format(c)) : "General",
                                   alignment, wrap);
      // An empty text is a blank cell where it has a format, else none.
      if (!text.empty() || f != nullptr) ++elements_;
      return worksheet_write_string(ws_, xr, xc, text.c_str(), f);
    }
    // The number format the sheet shows the cell in.
    lxw_format* f = number_format_of(view_.display_format(c));
    double value;
    if (c.is_number_text()) {
      const std::string text(c.text());
      char* end = nullptr;
      value = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0') value = NAN;
    } else {
      value = c.value();
    }
    if (c.is_formula()) {
      // The code runs from offset 16 to its NUL, the byte before the
      // trailing length word.
      const std::span<const uint8_t> code_bytes = c.code_with_nul();
      const ExcelFormula x = excel_formula(code_bytes.data(), code_bytes.size());
      if (x.status == FormulaStatus::kOk) {
        ++elements_;
        if (std::isfinite(value)) {
          note_exact(xr, xc, value);
          return worksheet_write_formula_num(ws_, xr, xc, x.text.c_str(), f, value);
        }
        const ErrorValue e = error_value(value);
        options_.loss(Loss::kNotFinite, place(row, column), e.shown);
        errors_ = true;
        return worksheet_write_formula_str(ws_, xr, xc, x.text.c_str(), f, e.cached);
      }
      options_.loss(Loss::kFormulaAsValue, place(row, column), describe(x));
    }
    ++elements_;
    if (!std::isfinite(value)) {
      const ErrorValue e = error_value(value);
      options_.loss(Loss::kNotFinite, place(row, column), e.shown);
      // Written as a string result, made an error value when the package is
      // copied (package.h).
      errors_ = true;
      return worksheet_write_formula_str(ws_, xr, xc, e.formula, f, e.cached);
    }
    note_exact(xr, xc, value);
    return worksheet_write_number(ws_, xr, xc, value, f);
  }

  // The cell elements the sheet part holds, and whether any caches an
  // error value.
  size_t elements() const { return elements_; }
  // The cells whose values the library's text does not hold exactly.
  const ExactTexts& exact_texts() const { return exact_; }
  bool error_values() const { return errors_; }

  lxw_error columns() {
    const std::string number = default_number_format(layout_);
    lxw_format* f = number == "General" ? nullptr : book_.format(number, -1);
    unsigned first = 1;
    for (unsigned c = 2; c <= kLastColumn + 1; ++c) {
      if (c <= kLastColumn && width(c) == width(first) && hidden(c) == hidden(first)) continue;
      lxw_row_col_options hide{};
      hide.hidden = hidden(first) ? 1 : 0;
      const lxw_error e =
          worksheet_set_column_opt(ws_, static_cast<lxw_col_t>(first - 1),
                                   static_cast<lxw_col_t>(c - 2), width(first), f, &hide);
      if (e != LXW_NO_ERROR) return e;
      first = c;
    }
    return LXW_NO_ERROR;
  }

  void window() {
    const Layout& l = layout_;
    if (l.title_rows > 0 || l.title_columns > 0) {
      // Rows and columns from 1; a first title row or column of 0 (not
      // set) stands for the first.
      const unsigned first_row = l.title_row > 0 ? l.title_row : 1;
      const unsigned first_column = l.title_column > 0 ? l.title_column : 1;
      const unsigned rows =
          l.title_rows > 0 ? std::min(first_row - 1u + l.title_rows, kLastRow) : 0;
      const unsigned columns =
          l.title_columns > 0 ? std::min(first_column - 1u + l.title_columns, kLastColumn) : 0;
      const unsigned top = l.top_row > rows ? l.top_row - 1u : rows;
      const unsigned left = l.left_column > columns ? l.left_column - 1u : columns;
      worksheet_freeze_panes_opt(ws_, static_cast<lxw_row_t>(rows), static_cast<lxw_col_t>(columns),
                                 static_cast<lxw_row_t>(top), static_cast<lxw_col_t>(left), 0);
    }
    if (l.cursor_row >= 1 && l.cursor_column >= 1 && l.cursor_column <= kLastColumn) {
      const lxw_row_t r = l.cursor_row - 1u;
      const lxw_col_t c = l.cursor_column - 1u;
      worksheet_set_selection(ws_, r, c, r, c);
    }
    if (l.protection) worksheet_protect(ws_, nullptr, nullptr);
  }

  // The print settings. None of them fails the workbook: a setting that
  // libxlsxwriter refuses is left out.
  void page() {
    const Layout& l = layout_;
    const double right = l.right_margin < kPaperCharacters ? kPaperCharacters - l.right_margin : 0;
    worksheet_set_margins(ws_, across(l.left_margin), across(right),
                          down(l.top_margin + kHeaderLines), down(l.bottom_margin + kHeaderLines));
    header(l.header, l.top_margin, worksheet_set_header_opt, "header");
    header(l.footer, l.bottom_margin, worksheet_set_footer_opt, "footer");
    if (l.print_first_row == 0 || l.print_first_column == 0) return;
    // The last corner: 0 takes the first corner's, 0xFF (column) and 0xFFFF
    // (row) the cursor's.
    unsigned r1 = l.print_first_row, c1 = l.print_first_column;
    unsigned r2 = l.print_last_row, c2 = l.print_last_column;
    if (r2 == 0) r2 = r1;
    if (r2 == 0xFFFF) r2 = l.cursor_row;
    if (c2 == 0) c2 = c1;
    if (c2 == 0xFF) c2 = l.cursor_column;
    if (r2 < r1) std::swap(r1, r2);
    if (c2 < c1) std::swap(c1, c2);
    if (r1 == 0 || c1 == 0 || c2 > kLastColumn) return;
    worksheet_print_area(ws_, r1 - 1, static_cast<lxw_col_t>(c1 - 1), r2 - 1,
                         static_cast<lxw_col_t>(c2 - 1));
  }

 private:
  void note_exact(lxw_row_t xr, lxw_col_t xc, double value) {
    std::string text;
    if (!needs_exact_text(value, &text)) return;
    char name[16];
    lxw_rowcol_to_cell(name, xr, xc);
    exact_.emplace(name, std::move(text));
  }

  ExactTexts exact_;
  double width(unsigned c) const {
    const uint8_t w = layout_.widths[c];
    return w == sheet::kWidthDefault || w == sheet::kWidthHidden ? layout_.default_width : w;
  }
  bool hidden(unsigned c) const { return layout_.widths[c] == sheet::kWidthHidden; }

  // Margins in inches, at most kMaxMargin of the page's width or length so
  // that a page keeps room to print on.
  static double across(double characters) {
    return std::min(characters / kCharactersPerInch, kMaxMargin * kPaperWidth);
  }
  static double down(double lines) {
    return std::min(lines / kLinesPerInch, kMaxMargin * kPaperLength);
  }

  template <typename Setter>
  void header(const std::string& text, uint8_t margin, Setter set, const char* which) {
    if (text.empty()) return;
    bool cut = false;
    const std::string codes = excel_header(options_.to_utf8(text), &cut);
    if (cut) options_.loss(Loss::kHeaderCut, which, "cut to 255 characters");
    if (codes.empty()) return;
    lxw_header_footer_options o{};
    o.margin = down(margin);
    if (set(ws_, codes.c_str(), &o) != LXW_NO_ERROR) {
      options_.loss(Loss::kHeaderCut, which, "not written");
    }
  }

  // The format of a value cell's display format; neighbouring cells mostly
  // share one, so the last is kept at hand.
  lxw_format* number_format_of(const sheet::DisplayFormat& shown) {
    if (!have_last_ || shown.style != last_.style || shown.decimals != last_.decimals) {
      last_ = shown;
      last_format_ = book_.format(number_format(shown), -1);
      have_last_ = true;
    }
    return last_format_;
  }

  Book book_;
  sheet::DisplayFormat last_;
  lxw_format* last_format_ = nullptr;
  bool have_last_ = false;
  lxw_worksheet* ws_;
  const host::SheetView& view_;
  const Layout& layout_;
  const WriteOptions& options_;
  size_t elements_ = 0;
  bool errors_ = false;
};

void define_names(lxw_workbook* wb, const Layout& layout, const WriteOptions& options) {
  std::set<std::string> taken;  // upper-cased: Excel's names ignore case
  for (const host::RangeName& n : layout.names) {
    const std::string shown = options.to_utf8(n.name);
    unsigned r1 = n.first_row, c1 = n.first_column, r2 = n.last_row, c2 = n.last_column;
    if (r2 < r1) std::swap(r1, r2);
    if (c2 < c1) std::swap(c1, c2);
    if (r1 == 0 || c1 == 0 || c2 > kLastColumn) {
      options.loss(Loss::kNameDropped, shown, "no range");
      continue;
    }
    const std::string name = excel_name(shown);
    std::string key;
    for (char c : name) key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (!taken.insert(key).second) {
      options.loss(Loss::kNameDropped, shown, "a name given twice");
      continue;
    }
    std::string formula =
        std::string("=") + kSheetName + "!$" + sheet::column_letters(c1) + "$" + std::to_string(r1);
    if (r2 != r1 || c2 != c1)
      formula += ":$" + sheet::column_letters(c2) + "$" + std::to_string(r2);
    if (workbook_define_name(wb, name.c_str(), formula.c_str()) != LXW_NO_ERROR) {
      options.loss(Loss::kNameDropped, shown, "not a name Excel takes");
      continue;
    }
    if (name != shown) options.loss(Loss::kNameChanged, shown, "written as " + name);
  }
}

constexpr char kTemporaryTag[] = "tolva";

// The folder of the workbook as libxlsxwriter writes it, and of the
// library's own temporary files: the user's TMPDIR, else /tmp.
std::string scratch_folder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A name that opens the file open at `fd` itself, whatever its name is
// made to point at meanwhile: the process's own link to it, where the
// system has one; else `path`, the name it was created under.
std::string name_of_open_file(int fd, const std::string& path) {
  const std::string own = "/proc/self/fd/" + std::to_string(fd);
  struct stat by_fd, by_name;
  if (::fstat(fd, &by_fd) == 0 && ::stat(own.c_str(), &by_name) == 0 && same_file(by_fd, by_name)) {
    return own;
  }
  return path;
}

// Opens the file open at `fd` (created at `path`) again for reading, as
// the same file: -1 when it cannot be, or when `path` names another file.
int reopen_for_reading(int fd, const std::string& path) {
  const std::string name = name_of_open_file(fd, path);
  const int in = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | (name == path ? O_NOFOLLOW : 0));
  struct stat a, b;
  if (in >= 0 && (::fstat(fd, &a) != 0 || ::fstat(in, &b) != 0 || !same_file(a, b))) {
    ::close(in);
    return -1;
  }
  return in;
}

// Closes the descriptors and deletes the temporary files given, on every
// way out of a save.
struct Scratch {
  int fd = -1;
  std::string path;
  ~Scratch() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) linux_files::discard_temporary(path);
  }
};

// Keeps libxlsxwriter's own messages off standard error while it lives:
// the save's reason says what failed, in the terms of the save.
class LibraryQuiet {
 public:
  LibraryQuiet() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~LibraryQuiet() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  LibraryQuiet(const LibraryQuiet&) = delete;
  LibraryQuiet& operator=(const LibraryQuiet&) = delete;

 private:
  int saved_ = -1;
};

std::string errno_text(int error) {
  return std::strerror(error != 0 ? error : EIO);
}

}  // namespace

bool writer_available() {
  return true;
}

WriteResult write_workbook(const host::SheetView& view, const std::string& path,
                           const WriteOptions& options) {
  WriteResult result;
  const std::string cannot = "cannot write " + path + ": ";
  // libxlsxwriter writes the workbook into a scratch file of TMPDIR (its
  // own temporary files beside it), through the file created for it; the
  // workbook is read back from there, checked and copied into a temporary
  // file beside the target, which takes the target's place only when the
  // whole copy was written. Both are removed should the run be ended by a
  // signal.
  const std::string folder = scratch_folder();
  Scratch book, copy;
  book.fd =
      linux_files::create_temporary_file(folder + "/" + base_name(path), kTemporaryTag, &book.path);
  if (book.fd < 0) {
    result.error = cannot + "no scratch file in " + folder + ": " + errno_text(errno);
    return result;
  }
  copy.fd = linux_files::create_temporary_file(path, kTemporaryTag, &copy.path);
  if (copy.fd < 0) {
    result.error = cannot + errno_text(errno);
    return result;
  }

  const Layout layout = read_layout(view);
  const std::string book_name = name_of_open_file(book.fd, book.path);
  lxw_workbook_options wo{};
  wo.constant_memory = LXW_TRUE;
  std::vector<char> tmpdir(folder.begin(), folder.end());
  tmpdir.push_back('\0');
  wo.tmpdir = tmpdir.data();
  lxw_workbook* wb = workbook_new_opt(book_name.c_str(), &wo);
  lxw_worksheet* ws = wb != nullptr ? workbook_add_worksheet(wb, kSheetName) : nullptr;
  if (ws == nullptr) {
    const int error = errno;
    if (wb != nullptr) workbook_close(wb);
    result.error = cannot + "the workbook could not be started (no temporary file in " + folder +
                   ": " + errno_text(error) + ")";
    return result;
  }
  SheetWriter writer(wb, ws, view, layout, options);
  size_t cells = 0;
  lxw_error e = writer.columns();
  if (e == LXW_NO_ERROR) {
    // The view walks the cells in row-then-column order.
    for (const sheet::CellView c : view) {
      ++cells;
      e = writer.cell(c);
      if (e != LXW_NO_ERROR) break;
    }
  }
  // The rows written so far stand in the library's temporary file: a write
  // it could not make shows there.
  int rows_error = 0;
  if (ws->optimize_tmpfile != nullptr &&
      (std::fflush(ws->optimize_tmpfile) != 0 || std::ferror(ws->optimize_tmpfile))) {
    rows_error = errno != 0 ? errno : EIO;
  }
  if (e == LXW_NO_ERROR) {
    writer.window();
    writer.page();
  }
  if (e == LXW_NO_ERROR) define_names(wb, layout, options);
  lxw_error closed;
  int close_error;
  {
    LibraryQuiet quiet;
    errno = 0;
    closed = workbook_close(wb);
    close_error = errno;
  }
  if (rows_error != 0) {
    result.error = cannot + "the rows could not be written to a temporary file in " + folder +
                   ": " + errno_text(rows_error);
    return result;
  }
  if (e == LXW_NO_ERROR) e = closed;
  if (e != LXW_NO_ERROR) {
    result.error = cannot + lxw_strerror(e);
    if (close_error != 0) result.error += std::string(" (") + std::strerror(close_error) + ")";
    return result;
  }

  // The workbook read back and copied.
  const int in = reopen_for_reading(book.fd, book.path);
  if (in < 0) {
    result.error = cannot + "the workbook written in " + folder + " cannot be read back";
    return result;
  }
  PackageCheck check;
  check.written_in = folder;
  check.cells = writer.elements();
  check.error_values = writer.error_values();
  check.exact_texts = &writer.exact_texts();
  std::string why;
  const bool copied = copy_checked_package(in, copy.fd, check, &why);
  ::close(in);
  if (!copied) {
    result.error = cannot + why;
    return result;
  }
  // The copy's name must still be the file written, so that the rename puts
  // that file in place.
  struct stat written, named;
  if (::fstat(copy.fd, &written) != 0 || ::lstat(copy.path.c_str(), &named) != 0 ||
      !S_ISREG(named.st_mode) || !same_file(written, named)) {
    result.error = cannot + "its temporary file " + copy.path + " was replaced by another";
    return result;
  }
  const int fd = copy.fd;
  copy.fd = -1;
  if (::close(fd) != 0) {
    result.error = cannot + errno_text(errno);
    return result;
  }
  const int error = linux_files::commit_temporary_file(copy.path, path);
  copy.path.clear();
  if (error != 0) {
    result.error = cannot + errno_text(error);
    return result;
  }
  result.ok = true;
  result.cells = cells;
  return result;
}

}  // namespace xlsx
