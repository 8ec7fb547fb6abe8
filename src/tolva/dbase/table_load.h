// A dBASE-family table loaded into a session by tolva's own reader, with
// its memo file found beside it and its code page chosen; and what the load
// did not take, for the loss report.
//
// KORDAVE keeps the tables it reads: a dBASE II or III table with records,
// no F fields and every record whole goes to the add-in, as the spreadsheet
// loads it. Every other table of the family goes to tolva's reader: dBASE
// IV and 7, FoxBASE+, FoxPro and Visual FoxPro, a table without records, a
// dBASE III table with F fields, a table cut short (loaded only with
// salvage), and every table whose deleted records are to be left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/session.h"
#include "tolva/dbase/table_reader.h"
#include "tolva/interchange.h"
#include "tolva/loss_report.h"

namespace tolva {

struct TableLoad {
  bool taken = false;  // tolva's reader took the table (else KORDAVE does)
  uint8_t driver = 0;  // language-driver byte / code page mark
  const char* what = "";
  dbase::TableRead read;
  std::string memo_name;  // the memo file read, or the one looked for
  bool memo_missing = false;
  std::vector<std::string> warnings;  // lines without "tolva: warning: NAME: "
  bool skip_deleted = false;
  struct MemoColumn {
    std::string name;
    uint8_t column;
  };
  std::vector<MemoColumn> memo_columns;
};

// The kinds of loss of tolva's reader beside KORDAVE's own.
extern const addin::LossKind kDeletedLeftOut;
extern const addin::LossKind kRecordsMissing;
extern const addin::LossKind kFieldsPastColumns;

// Whether tolva's reader takes the table at `path` (a .DBF), and if so
// loads it into the session (the sheet emptied first). False, with the
// reason, when the table cannot be loaded; `load->taken` false and true
// when the add-in is to load it.
bool load_table_file(host::Session& session, const std::string& path, const TextSettings& settings,
                     TableLoad* load, std::string* why);

// What the load did not take: deleted records, records missing from a
// salvaged file, fields past the last column, and the memo fields when
// their texts are not carried.
void note_table_load(const TableLoad& load, bool memo_texts_carried, LossReport* report);

}  // namespace tolva
