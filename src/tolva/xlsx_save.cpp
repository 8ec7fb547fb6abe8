#include "tolva/xlsx_save.h"

#include <strings.h>

#include <cstdio>

#include "tolva/codepage.h"
#include "tolva/xlsx/writer.h"

namespace {

// The report's kind of each loss of the workbook.
struct LossKind {
  xlsx::Loss from;
  tolva::Loss to;
};
constexpr LossKind kLossKinds[] = {
    {xlsx::Loss::kFormulaAsValue, tolva::Loss::kFormulaValues},
    {xlsx::Loss::kNotFinite, tolva::Loss::kValuesNotFinite},
    {xlsx::Loss::kNameChanged, tolva::Loss::kNamesChanged},
    {xlsx::Loss::kNameDropped, tolva::Loss::kNamesDropped},
    {xlsx::Loss::kHeaderCut, tolva::Loss::kHeadersCut},
};

}  // namespace

namespace tolva {

bool is_xlsx_name(const std::string& name) {
  return name.size() >= 5 && strcasecmp(name.c_str() + name.size() - 5, ".xlsx") == 0;
}

bool save_xlsx(const host::Session& session, const std::string& path, tolva::LossReport* report,
               size_t* cells, std::string* why) {
  if (!session.host_resident()) {
    *why = "Tolvacalc is not resident";
    return false;
  }
  xlsx::WriteOptions options;
  options.to_utf8 = [](std::string_view t) { return tolva::text_charset().to_utf8(t); };
  options.loss = [&](xlsx::Loss loss, const std::string& place, const std::string& detail) {
    for (const LossKind& k : kLossKinds) {
      if (k.from == loss) report->add(k.to, detail.empty() ? place : place + " (" + detail + ")");
    }
  };
  const xlsx::WriteResult r = xlsx::write_workbook(session.view(), path, options);
  *cells = r.cells;
  *why = r.error;
  return r.ok;
}

bool session_xlsx_save(const host::Session& session, const std::string& name, bool report) {
  if (!session.host_resident()) {
    std::fputs("Tolvacalc is not resident.\n", stdout);
    return false;
  }
  LossReport losses;
  size_t cells = 0;
  std::string why;
  const bool ok = save_xlsx(session, name, &losses, &cells, &why);
  std::fputs(ok ? "ok\n" : ("failed\n" + why + "\n").c_str(), stdout);
  if (ok && report) {
    for (const std::string& l : losses.lines()) {
      std::printf("warning: %s: %s\n", name.c_str(), l.c_str());
    }
  }
  return ok;
}

}  // namespace tolva
