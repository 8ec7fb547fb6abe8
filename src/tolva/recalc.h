// The sheet of a session recalculated by the engine (src/calc): every
// formula computed from its code over the sheet's cells, the values written
// back into the formula cells that are asked for, and what disagrees with
// the values the sheet held.
//
// Which values are replaced: with --recalc every formula's; without it only
// those the file did not carry (the accounting importer's formulas, whose
// value is 0 by its definition, and JSON Lines formulas without a "value"),
// so that every value a file carried is kept as the file had it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calc/engine.h"
#include "host/session.h"

namespace tolva {

enum class RecalcScope : uint8_t {
  kCheck,      // compute, replace nothing
  kUncarried,  // replace the values of the formulas in `uncarried`
  kAll,        // replace every formula's value
};

struct RecalcRequest {
  RecalcScope scope = RecalcScope::kAll;
  // The formulas the file gave no value (keys, row << 8 | column): replaced
  // with kUncarried, and never counted as disagreeing.
  const std::vector<uint32_t>* uncarried = nullptr;
  calc::Options options;
  // Whether the disagreements get their formula's text (check prints it).
  bool formula_texts = false;
  // Whether the disagreements are listed (else only counted).
  bool list_disagreements = true;
};

// A formula whose computed value is not the one the sheet held.
struct Disagreement {
  uint32_t key;
  std::string formula;  // its readable text (with formula_texts)
  calc::Value stored, computed;
  uint8_t flags;  // calc::kFormula...
};

struct RecalcOutcome {
  calc::Summary summary;
  size_t replaced = 0;                      // formula values written back
  size_t differing = 0;                     // formulas whose value disagrees
  std::vector<Disagreement> disagreements;  // in sheet order (with list_disagreements)
};

// Recalculates the session's sheet (nothing without the spreadsheet).
void recalculate(host::Session& session, const RecalcRequest& request, RecalcOutcome* outcome);

// Whether a computed value is the stored one: the same error value, or
// numbers within 1e-12 of each other, relative.
bool same_value(calc::Value stored, calc::Value computed);
// A value as check prints it: ERR, NA, or the number to 15 significant
// digits.
std::string value_text(calc::Value v);

// The date TODAY gives: --today's YYYY-MM-DD as a serial of the sheet's day
// count (false for a date outside 1900 to 2099), or the system's date.
bool parse_today(const std::string& text, int32_t* serial);
int32_t system_today();

// The lines that name the circular references of a run ("circular
// reference: A1 B1 (2 cells)").
std::vector<std::string> cycle_lines(const calc::Summary& summary);

}  // namespace tolva
