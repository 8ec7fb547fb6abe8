// .xlsx files: tolva's own writer (no add-in saves them) behind
// `tolva convert IN OUT.xlsx` and a session's "save NAME.xlsx".
#pragma once

#include <string>

#include "host/session.h"
#include "tolva/loss_report.h"

namespace tolva {

// Whether `name` ends in ".xlsx" (in any case).
bool is_xlsx_name(const std::string& name);

// Writes the session's sheet to `path` (a Linux path, as typed), noting
// what the workbook does not carry in `report`; `*cells` the cells written.
// False with the reason in `*why`.
bool save_xlsx(const host::Session& session, const std::string& path, tolva::LossReport* report,
               size_t* cells, std::string* why);

// A session's "save NAME.xlsx": writes the sheet to NAME as typed and prints
// "ok", or "failed" and the reason; whether the save succeeded. With
// `report` ("report on") the losses follow "ok" as warnings, as the
// session's own saves print them.
bool session_xlsx_save(const host::Session& session, const std::string& name, bool report);

}  // namespace tolva
