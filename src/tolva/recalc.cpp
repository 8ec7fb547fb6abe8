#include "tolva/recalc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "addin/decimal.h"
#include "calc/arithmetic.h"
#include "host/sheet_view.h"
#include "host/standin.h"
#include "sheet/address.h"
#include "sheet/cell_record.h"
#include "sheet/formula_text.h"

namespace tolva {
namespace {

constexpr double kAgreement = 1e-12;

std::string cell_of(uint32_t key) {
  return sheet::cell_name(static_cast<uint16_t>(key >> 8), static_cast<uint8_t>(key & 0xFF));
}

}  // namespace

bool same_value(calc::Value stored, calc::Value computed) {
  if (stored.kind != computed.kind) return false;
  if (!stored.is_number()) return true;
  const double a = stored.number, b = computed.number;
  return a == b || std::fabs(a - b) <= kAgreement * std::fmax(std::fabs(a), std::fabs(b));
}

std::string value_text(calc::Value v) {
  if (v.kind == calc::ValueKind::kErr) return "ERR";
  if (v.kind == calc::ValueKind::kNa) return "NA";
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", v.number);
  return text;
}

bool parse_today(const std::string& text, int32_t* serial) {
  int year = 0, month = 0, day = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3) return false;
  *serial = calc::serial_of(year, month, day);
  return *serial != 0;
}

int32_t system_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int32_t s = calc::serial_of(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return s != 0 ? s : 1;
}

std::vector<std::string> cycle_lines(const calc::Summary& summary) {
  std::vector<std::string> lines;
  for (const calc::Cycle& c : summary.cycles) {
    std::string line = "circular reference:";
    for (uint32_t key : c.cells) line += " " + cell_of(key);
    if (c.size > c.cells.size()) line += " ...";
    line += " (" + std::to_string(c.size) + (c.size == 1 ? " cell)" : " cells)");
    lines.push_back(line);
  }
  if (summary.circular > summary.cycles.size()) {
    lines.push_back(std::to_string(summary.circular - summary.cycles.size()) +
                    " more circular references");
  }
  return lines;
}

void recalculate(host::Session& session, const RecalcRequest& request, RecalcOutcome* outcome) {
  *outcome = RecalcOutcome{};
  host::Sheet* sheet = session.sheet();
  if (sheet == nullptr) return;
  const host::SheetView view = session.view();
  size_t formulas = 0;
  for (auto it = view.begin(); it != view.end(); ++it) formulas += (*it).is_formula() ? 1 : 0;
  calc::Engine engine;
  engine.reserve(view.size(), formulas);
  // Where each formula lies in the store: the engine gives the formulas
  // back in the same row-then-column order.
  std::vector<uint32_t> positions;
  positions.reserve(formulas);
  for (auto it = view.begin(); it != view.end(); ++it) {
    const sheet::CellView c = *it;
    if (c.is_label()) {
      engine.add_label(c.row(), c.column());
    } else if (c.is_binary()) {
      engine.add_number(c.row(), c.column(), calc::value_of_bits(c.value_bits()));
    } else if (c.is_formula()) {
      const std::span<const uint8_t> code = c.code_with_nul();
      engine.add_formula(c.row(), c.column(), code.data(), code.size(),
                         calc::value_of_bits(c.value_bits()));
      positions.push_back(static_cast<uint32_t>(it.position()));
    } else {
      // The number's text ends at its NUL inside the record.
      double value = 0.0;
      if (c.valid())
        addin::TextToReal(reinterpret_cast<const char*>(c.text_bytes().data()), &value);
      engine.add_number(c.row(), c.column(), calc::Value::of(value));
    }
  }
  calc::Settings settings;
  settings.iterations = view.settings().word(sheet::kSetIterations);
  outcome->summary = engine.run(settings, request.options);

  // The formulas come out in the sheet's order; the uncarried keys are
  // looked up as they are met.
  std::vector<uint32_t> wanted;
  if (request.uncarried != nullptr) {
    wanted = *request.uncarried;
    std::sort(wanted.begin(), wanted.end());
  }
  for (size_t i = 0; i < engine.formula_count(); ++i) {
    const calc::FormulaResult& f = engine.formula(i);
    const uint32_t key = calc::cell_key(f.row, f.column);
    const bool uncarried = std::binary_search(wanted.begin(), wanted.end(), key);
    const bool replace = request.scope == RecalcScope::kAll ||
                         (request.scope == RecalcScope::kUncarried && uncarried);
    // A formula the file gave no value has none to disagree with.
    if (!same_value(f.stored, f.computed) && !uncarried) {
      ++outcome->differing;
      if (request.list_disagreements) {
        std::string text;
        if (request.formula_texts) {
          const sheet::CellView c(sheet->cells.record_at(positions[i]));
          text = sheet::formula_text(c.code_with_nul().data(), c.code_with_nul().size());
        }
        outcome->disagreements.push_back({key, std::move(text), f.stored, f.computed, f.flags});
      }
    }
    if (!replace) continue;
    ++outcome->replaced;
    const uint64_t bits = calc::bits_of_value(f.computed);
    uint8_t* record = sheet->cells.writable_at(positions[i]);
    for (int b = 0; b < 8; ++b)
      record[sheet::kCellValue + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
}

}  // namespace tolva
