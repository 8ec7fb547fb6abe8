// What tolva does around the add-ins for today's tools: the code page of
// the text it shows and reads (--encoding, or a dBASE table's language-
// driver byte), the memo texts beside a table, the language-driver byte a
// dBASE save writes, and CSV files in and out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/session.h"
#include "tolva/codepage.h"
#include "tolva/csv.h"

namespace tolva {

struct TextSettings {
  const CodePageInfo* encoding = nullptr;  // given by the user, or nullptr
  CsvOptions csv;
  bool salvage = false;       // load what comes before the damage of a file
  bool skip_deleted = false;  // a table's deleted records leave no row
  // Delimited text: the delimiter given (0: a .tsv's tab, else guessed from
  // the first lines when read, a comma when written) and the file's own
  // encoding (nullptr: UTF-8), for reading and writing.
  char delimiter = 0;
  const CodePageInfo* csv_encoding = nullptr;
};

// "file.csv" or "file.tsv" in any case: delimited text tolva reads itself.
bool is_csv_name(const std::string& path);
bool is_tsv_name(const std::string& path);

// Makes the code page of `settings` (or, without one, that of a table's
// language-driver byte `driver`, or code page 437) the active one. A
// driver byte naming no code page tolva converts gives a warning.
bool choose_code_page(const TextSettings& settings, uint8_t driver,
                      std::vector<std::string>* warnings, std::string* why);

// After `path` (a Linux path as typed) was loaded into the session: for a
// dBASE table (a file named as a format a face puts in the family,
// addin/face.h), its code page is chosen and, with `memos`, its memo texts
// put beside their labels (warnings for a missing or damaged memo file);
// for a worksheet, the format bytes the sheet has no code for and the
// values it stored for formulas loaded as "CANNOT CONVERT" are kept beside
// it (tolva/worksheet_formats.h, tolva/worksheet_values.h).
// Returns the table's language-driver byte (0 for none and other files).
uint8_t after_load(host::Session& session, const std::string& path, const TextSettings& settings,
                   bool memos, std::vector<std::string>* warnings, std::string* why, bool* ok);
// The same for a session's own load: the worksheet's formats and the
// table's memo texts kept beside the sheet (warnings for a missing or
// damaged memo file), the code page left as the session has it.
void keep_beside_loaded(host::Session& session, const std::string& path,
                        std::vector<std::string>* warnings);

// What the sheet's text says of the active code page: the first label or
// memo text holding bytes the code page has no character for (bytes that
// are not UTF-8, under UTF-8), or, when no code page was named
// (`page_named` false) and the sheet's text above 0x7F is all UTF-8, that
// it looks like UTF-8. "" when neither; else one line for a warning.
std::string text_trouble(const host::Session& session, bool page_named);

// Puts the cells of the CSV file at `path` into the sheet (emptied first),
// read through the active code page. False with the reason.
bool load_csv_file(host::Session& session, const std::string& path, CsvRead* read,
                   std::string* why);
// The same in the dialect of `settings`: the file's bytes through its
// encoding (a file that is not UTF-8 refused with the first bad place), the
// delimiter given, a tab for .tsv, or guessed (a guess without certainty
// noted in read->warnings).
bool load_csv_file(host::Session& session, const std::string& path, const TextSettings& settings,
                   CsvRead* read, std::string* why);

// Before the sheet is saved to `path`: a dBASE-family table gets the language-
// driver byte `source_driver` (the table the sheet came from), else the
// one of the code page given, else none (0).
void before_save(host::Session& session, const std::string& path, const TextSettings& settings,
                 uint8_t source_driver);

// The sheet as CSV (memo texts in place of their labels; in UTF-8, or in
// options.encoding), and the same written to `path` (replacing it only
// when whole).
std::string csv_text(const host::Session& session, const CsvOptions& options);
bool save_csv_file(const host::Session& session, const std::string& path, const CsvOptions& options,
                   std::string* why);

}  // namespace tolva
