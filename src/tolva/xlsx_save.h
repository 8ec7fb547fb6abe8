// .xlsx files: tolva's own writer (no add-in saves them), the face of
// src/tolva/xlsx to the writer module writers/xlsx.cpp behind `tolva
// convert IN OUT.xlsx` and a session's "save NAME.xlsx".
#pragma once

#include <string>

#include "host/session.h"
#include "tolva/loss_report.h"

namespace tolva {

// Writes the session's sheet to `path` (a Linux path, as typed), noting
// what the workbook does not carry in `report`; `*cells` the cells written.
// False with the reason in `*why`.
bool save_xlsx(const host::Session& session, const std::string& path, tolva::LossReport* report,
               size_t* cells, std::string* why);

}  // namespace tolva
