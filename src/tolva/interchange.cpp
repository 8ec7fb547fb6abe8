#include "tolva/interchange.h"

#include <strings.h>

#include <cstdio>

#include "addin/sheet_settings.h"
#include "tolva/dbase_memo.h"
#include "tolva/text_files.h"

namespace tolva {
namespace {

bool has_extension(const std::string& path, const char* ext) {
  const size_t n = std::char_traits<char>::length(ext);
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.size() > n && ::strcasecmp(name.c_str() + name.size() - n, ext) == 0;
}

std::string hex_byte(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

}  // namespace

bool is_csv_name(const std::string& path) {
  return has_extension(path, ".csv");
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

uint8_t after_load(host::Session& session, const std::string& path, const TextSettings& settings,
                   bool memos, std::vector<std::string>* warnings, std::string* why, bool* ok) {
  *ok = true;
  DbaseTable table;
  if (!has_extension(path, ".dbf") || !read_dbase_table(path, &table)) {
    *ok = choose_code_page(settings, 0, warnings, why);
    return 0;
  }
  *ok = choose_code_page(settings, table.driver, warnings, why);
  if (memos && !table.memo_columns.empty()) {
    std::string memo_path = file_beside(path, ".dbt");
    const size_t dot = path.rfind('.');
    const std::string shown = memo_path.empty() ? path.substr(0, dot) + ".dbt" : memo_path;
    MemoTexts found = read_memos(session.view(), table, memo_path, shown);
    for (std::string& w : found.warnings) warnings->push_back(std::move(w));
    session.set_memos(std::move(found.texts));
  }
  return table.driver;
}

bool load_csv_file(host::Session& session, const std::string& path, CsvRead* read,
                   std::string* why) {
  std::string bytes;
  if (!read_whole_file(path, &bytes, why)) return false;
  if (!read_csv(bytes, text_charset(), read, why)) return false;
  session.new_sheet();
  return store_csv(session, *read, why);
}

void before_save(host::Session& session, const std::string& path, const TextSettings& settings,
                 uint8_t source_driver) {
  if (!session.host_resident()) return;
  uint8_t driver = 0;
  if (has_extension(path, ".dbf")) {
    driver = source_driver != 0 ? source_driver : settings.encoding ? settings.encoding->driver : 0;
  }
  addin::set_settings_byte(session.settings(), sheet::kSetLanguageDriver, driver);
}

std::string csv_text(const host::Session& session, const CsvOptions& options) {
  return sheet_csv(session.view(), text_charset(), options);
}

bool save_csv_file(const host::Session& session, const std::string& path, const CsvOptions& options,
                   std::string* why) {
  return write_file_replacing(path, csv_text(session, options), why);
}

}  // namespace tolva
