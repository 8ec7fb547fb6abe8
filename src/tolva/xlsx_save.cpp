#include "tolva/xlsx_save.h"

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
    {xlsx::Loss::kTextCut, tolva::Loss::kLabelsCut},
};

}  // namespace

namespace tolva {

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
  // A table's memo texts in place of their labels.
  options.texts = session.memos();
  const xlsx::WriteResult r = xlsx::write_workbook(session.view(), path, options);
  *cells = r.cells;
  *why = r.error;
  return r.ok;
}

}  // namespace tolva
