#include "tolva/interchange.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "addin/sheet_settings.h"
#include "sheet/address.h"
#include "sheet/cell_view.h"
#include "tolva/csv_dialect.h"
#include "tolva/dbase_memo.h"
#include "tolva/faces.h"
#include "tolva/text_files.h"
#include "tolva/worksheet_formats.h"
#include "tolva/worksheet_records.h"
#include "tolva/worksheet_values.h"

namespace tolva {
namespace {

bool has_extension(const std::string& path, const char* ext) {
  const size_t n = std::char_traits<char>::length(ext);
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.size() > n && ::strcasecmp(name.c_str() + name.size() - n, ext) == 0;
}

// The family of the format `path` is named as: by its extension, when the
// name holds more than the extension.
addin::Family family_named(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return addin::Family::kNone;
  return family_of(addin::extension_of(name));
}

std::string hex_byte(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

}  // namespace

bool is_csv_name(const std::string& path) {
  return has_extension(path, ".csv") || has_extension(path, ".tsv");
}

bool is_tsv_name(const std::string& path) {
  return has_extension(path, ".tsv");
}

bool choose_code_page(const TextSettings& settings, uint8_t driver,
                      std::vector<std::string>* warnings, std::string* why) {
  const CodePageInfo* page = settings.encoding;
  if (page == nullptr && driver != 0) {
    page = code_page_of_driver(driver);
    if (page == nullptr && warnings) {
      warnings->push_back("the language-driver byte " + hex_byte(driver) +
                          " names a code page tolva does not convert; text is shown as cp437 "
                          "(--encoding chooses another)");
    }
  }
  Charset charset;
  if (page != nullptr && !charset.load(*page, why)) return false;
  set_text_charset(charset);
  return true;
}

namespace {

// What a worksheet's load leaves beside the sheet: the cells' own formats
// and the values stored for formulas loaded as labels.
// The file is read once for both.
void keep_worksheet_beside(host::Session& session, const std::string& path) {
  std::vector<uint8_t> file;
  if (!read_worksheet_file(path, &file)) file.clear();
  session.set_kept_formats(read_worksheet_formats(file));
  session.set_kept_values(read_worksheet_values(file, session.view()));
}

// The memo texts of the table at `path` (read as `table`) put beside their
// labels.
void keep_memos(host::Session& session, const std::string& path, const DbaseTable& table,
                std::vector<std::string>* warnings) {
  if (table.memo_columns.empty()) return;
  std::string memo_path = file_beside(path, ".dbt");
  const size_t dot = path.rfind('.');
  const std::string shown = memo_path.empty() ? path.substr(0, dot) + ".dbt" : memo_path;
  MemoTexts found = read_memos(session.view(), table, memo_path, shown);
  for (std::string& w : found.warnings) warnings->push_back(std::move(w));
  session.set_memos(std::move(found.texts));
}

}  // namespace

uint8_t after_load(host::Session& session, const std::string& path, const TextSettings& settings,
                   bool memos, std::vector<std::string>* warnings, std::string* why, bool* ok) {
  *ok = true;
  const addin::Family family = family_named(path);
  if (family == addin::Family::kLotusWorksheet) keep_worksheet_beside(session, path);
  DbaseTable table;
  if (family != addin::Family::kDbaseTable || !read_dbase_table(path, &table)) {
    *ok = choose_code_page(settings, 0, warnings, why);
    return 0;
  }
  *ok = choose_code_page(settings, table.driver, warnings, why);
  if (memos) keep_memos(session, path, table, warnings);
  return table.driver;
}

void keep_beside_loaded(host::Session& session, const std::string& path,
                        std::vector<std::string>* warnings) {
  const addin::Family family = family_named(path);
  if (family == addin::Family::kLotusWorksheet) keep_worksheet_beside(session, path);
  DbaseTable table;
  if (family == addin::Family::kDbaseTable && read_dbase_table(path, &table)) {
    keep_memos(session, path, table, warnings);
  }
}

namespace {

// The first byte of `text` the charset has no character for (npos: none).
size_t first_unshown(std::string_view text, const Charset& charset) {
  if (charset.is_utf8()) return first_bad_utf8(text);
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = uint8_t(text[i]);
    if (b >= 0x80 && charset.at(b) == 0xFFFD) return i;
  }
  return std::string_view::npos;
}

// Whether `text` holds a UTF-8 sequence of two bytes or more and nothing
// that is not UTF-8.
bool looks_utf8(std::string_view text, bool* any) {
  bool high = false;
  for (char c : text) high = high || uint8_t(c) >= 0x80;
  if (!high) return true;
  *any = true;
  return first_bad_utf8(text) == std::string_view::npos;
}

}  // namespace

std::string text_trouble(const host::Session& session, bool page_named) {
  const Charset& charset = text_charset();
  const host::SheetView view = session.view();
  const host::CellTexts& memos = view.memos();
  bool utf8_like = !charset.is_utf8() && !page_named && charset.page().iconv == nullptr;
  bool any_high = false;
  std::string first_high;
  for (const sheet::CellView c : view) {
    if (!c.is_label()) continue;
    const auto memo = memos.find(c.key());
    const std::string_view text = memo != memos.end() ? std::string_view(memo->second) : c.text();
    const size_t at = first_unshown(text, charset);
    if (at != std::string_view::npos) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", unsigned(uint8_t(text[at])));
      const std::string place =
          sheet::cell_name(c.row(), c.column()) + (memo != memos.end() ? " (its memo text)" : "");
      return place + " holds the byte " + hex + ", which " +
             (charset.is_utf8() ? std::string("is not UTF-8")
                                : "has no character in " + std::string(charset.page().name)) +
             " (shown as U+FFFD; --encoding names the text's code page)";
    }
    if (utf8_like) {
      const bool before = any_high;
      utf8_like = looks_utf8(text, &any_high);
      if (!before && any_high) first_high = sheet::cell_name(c.row(), c.column());
    }
  }
  if (utf8_like && any_high) {
    return "the text looks like UTF-8 (" + first_high +
           " and every other text above ASCII); --encoding utf-8 shows it as such";
  }
  return "";
}

bool load_csv_file(host::Session& session, const std::string& path, CsvRead* read,
                   std::string* why) {
  return load_csv_file(session, path, TextSettings(), read, why);
}

namespace {

// A CSV file read a piece at a time as UTF-8 (csv.h's CsvPieces), the
// first pieces kept until the delimiter is guessed from them.
class CsvFile {
 public:
  static constexpr size_t kChunk = 65536;
  // The most of the file's start the delimiter is guessed from.
  static constexpr size_t kSniffBytes = 1 << 20;

  ~CsvFile() {
    if (f_) std::fclose(f_);
  }
  bool open(const std::string& path, const CodePageInfo* encoding, std::string* why) {
    f_ = std::fopen(path.c_str(), "rb");
    if (!f_) {
      *why = std::strerror(errno);
      return false;
    }
    return text_.start(encoding, why);
  }
  // The file's start, up to kSniffBytes (read now, given again as the
  // first piece).
  bool start(std::string* why) {
    while (!ended_ && head_.size() < kSniffBytes) {
      if (!read(&head_, why)) return false;
    }
    return true;
  }
  const std::string& head() const { return head_; }
  bool next(std::string* piece, bool* last, std::string* why) {
    piece->clear();
    if (!head_.empty()) {
      piece->swap(head_);
      head_.clear();
    } else if (!ended_ && !read(piece, why)) {
      return false;
    }
    *last = ended_ && head_.empty();
    return true;
  }

 private:
  bool read(std::string* utf8, std::string* why) {
    char chunk[kChunk];
    const size_t n = std::fread(chunk, 1, sizeof chunk, f_);
    if (n < sizeof chunk) {
      if (std::ferror(f_)) {
        *why = "a read of the file failed";
        return false;
      }
      ended_ = true;
    }
    return text_.take(std::string_view(chunk, n), ended_, utf8, why);
  }

  FILE* f_ = nullptr;
  CsvBytesToUtf8 text_;
  std::string head_;
  bool ended_ = false;
};

}  // namespace

bool load_csv_file(host::Session& session, const std::string& path, const TextSettings& settings,
                   CsvRead* read, std::string* why) {
  CsvFile file;
  if (!file.open(path, settings.csv_encoding, why) || !file.start(why)) return false;
  char delimiter = settings.delimiter;
  DelimiterGuess guess;
  if (delimiter == 0 && is_tsv_name(path)) delimiter = '\t';
  if (delimiter == 0) {
    guess = guess_delimiter(file.head());
    delimiter = guess.delimiter;
  }
  const CsvPieces pieces = [&file](std::string* piece, bool* last, std::string* reason) {
    return file.next(piece, last, reason);
  };
  if (!read_csv(pieces, text_charset(), read, why, delimiter)) return false;
  if (!guess.sure) {
    read->warnings.push_back(std::string("the delimiter, taken to be the ") +
                             delimiter_name(delimiter) + ", is a guess: its first " +
                             std::to_string(guess.lines) +
                             " lines do not split alike by any one delimiter (--delimiter "
                             "names it)");
  }
  session.new_sheet();
  return store_csv(session, *read, why);
}

void before_save(host::Session& session, const std::string& path, const TextSettings& settings,
                 uint8_t source_driver) {
  if (!session.host_resident()) return;
  uint8_t driver = 0;
  if (family_named(path) == addin::Family::kDbaseTable) {
    driver = source_driver != 0 ? source_driver : settings.encoding ? settings.encoding->driver : 0;
  }
  addin::set_settings_byte(session.settings(), sheet::kSetLanguageDriver, driver);
}

std::string csv_text(const host::Session& session, const CsvOptions& options) {
  std::string text = sheet_csv(session.view(), text_charset(), options);
  if (options.encoding == nullptr) return text;
  Charset charset;
  std::string why;
  if (!charset.load(*options.encoding, &why)) return text;
  return charset.from_utf8(text);
}

bool save_csv_file(const host::Session& session, const std::string& path, const CsvOptions& options,
                   std::string* why) {
  return write_file_replacing(path, csv_text(session, options), why);
}

}  // namespace tolva
