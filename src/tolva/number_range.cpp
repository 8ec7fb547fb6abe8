#include "tolva/number_range.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "sheet/address.h"
#include "tolva/faces.h"
#include "tolva/file_probe.h"

namespace tolva {
namespace {

// tolva's own formats that get such numbers as text.
constexpr const char* kTextTargets[] = {".CSV"};

// How the format of `ext` holds such numbers: an add-in's by its face.
addin::NumberForm number_form(const std::string& ext) {
  for (const char* t : kTextTargets) {
    if (ext == t) return addin::NumberForm::kText;
  }
  const addin::FileFormat* format = format_for(ext);
  return format ? format->numbers : addin::NumberForm::kNotSaved;
}

}  // namespace

void keep_numbers_beyond_double(host::Session& session, const std::string& target,
                                LossReport* report) {
  const addin::NumberForm form = number_form(extension_of(target));
  if (form == addin::NumberForm::kNotSaved) return;
  const bool binary_target = form == addin::NumberForm::kBinary;
  struct Beyond {
    uint16_t row;
    uint8_t column, decimals, format;
    double infinity;
    std::string text;
  };
  std::vector<Beyond> found;
  const host::SheetView view = session.view();
  for (size_t i = 0; i < view.size(); ++i) {
    const sheet::CellView c = view.cell(i);
    if (!c.is_number_text()) continue;
    const std::string text(c.text());
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    if (errno != ERANGE || !std::isinf(v)) continue;
    found.push_back({c.row(), c.column(), c.decimals(), c.format(), v, text});
  }
  for (const Beyond& b : found) {
    const std::string place = sheet::cell_name(b.row, b.column) + " (" + b.text + ")";
    if (binary_target) {
      session.put_binary(b.row, b.column, b.infinity, b.decimals, b.format);
      report->add(Loss::kNumbersAsInfinity, place);
    } else {
      report->add(
          form == addin::NumberForm::kText ? Loss::kNumbersBeyondDouble : Loss::kNumbersBeyondField,
          place);
    }
  }
}

}  // namespace tolva
