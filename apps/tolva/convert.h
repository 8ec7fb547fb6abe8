// tolva convert and tolva dump: one file loaded through the add-in that takes
// its name and saved through the one that takes the output's, with the
// reason of every refusal and a report of what did not survive.
#pragma once

#include <string>
#include <vector>

#include "calc/engine.h"
#include "tolva/interchange.h"
#include "tolva/loss_report.h"
#include "tolva/show.h"

struct ConvertOptions {
  bool quiet = false;        // no summary and no loss report
  bool strict = false;       // any loss is an error (exit 1)
  bool csv = false;          // dump as CSV instead of JSON Lines
  tolva::TextSettings text;  // --encoding, the CSV line ends and formula text
  bool has_range = false;    // --range: only the cells of `range` are written
  tolva::ShowRange range;
  std::string from;  // --from: the input read as this format (".WK1"), whatever its name
  // --recalc: every formula computed before the save or display; without
  // it only the formulas whose value the file does not carry.
  bool recalc = false;
  // --no-recalc: nothing computed; every value stays as the load left it.
  bool no_recalc = false;
  calc::Options calc;  // --today, --seed
};

// What one conversion did, for a manifest: the counts, the refusal, the
// warnings and the losses, as printed.
struct ConvertReport {
  long long cells_loaded = -1;  // -1: not loaded
  long long cells_saved = -1;   // -1: not saved
  std::string reason;           // why it was refused
  std::vector<std::string> warnings;
  std::vector<tolva::LossReport::Kind> load_losses, save_losses;
};

// Loads `file`, recalculates it and lists every formula whose stored value
// differs from its computed one, the circular references and the functions
// that could not be computed. Exit status 0 when every value agrees, 1 when
// one differs (or the file cannot be loaded).
int check_file(const std::string& file, const ConvertOptions& options);

// Converts `in` to `out` (a Linux path, as typed; `in` "-" is standard
// input, read as options.from). With `to_stdout` the file is saved in a
// directory of its own under $TMPDIR with the extension `stdout_extension`
// and written to standard output once the whole save succeeded. Returns the
// exit status: 0, or 1 for a failure (or a loss with `strict`); what it did
// into `report` where one is given.
int convert_file(const std::string& in, const std::string& out, bool to_stdout,
                 const std::string& stdout_extension, const ConvertOptions& options,
                 ConvertReport* report = nullptr);

// Loads `file` and prints its cells (of options.range) as JSON Lines (or
// CSV).
int dump_file(const std::string& file, const ConvertOptions& options);

// Loads `file` and prints the cells of `range` ("" for all) as a grid no
// wider than `width` columns (0: no limit).
int show_file(const std::string& file, const std::string& range, size_t width,
              const ConvertOptions& options);
