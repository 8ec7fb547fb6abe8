#include "convert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "addins.h"
#include "host/session.h"
#include "host/standin.h"
#include "linux_files/temporary.h"
#include "pc/le_bytes.h"
#include "sheet/address.h"
#include "sheet/cell_view.h"
#include "tolva/dbase/memo_writer.h"
#include "tolva/dbase/table_load.h"
#include "tolva/faces.h"
#include "tolva/file_probe.h"
#include "tolva/formats.h"
#include "tolva/interchange.h"
#include "tolva/jsonl.h"
#include "tolva/loss_report.h"
#include "tolva/number_range.h"
#include "tolva/recalc.h"
#include "tolva/refusals.h"
#include "tolva/session_io.h"
#include "tolva/show.h"
#include "tolva/worksheet_salvage.h"
#include "tolva/writers.h"

namespace {

// A session with the spreadsheet and every add-in resident.
void start_all(host::Session& s) {
  s.start_host();
  for (const addin::Program* p : all_addins()) s.run(*p, "");
  s.take_output();
}

void fail(const std::string& name, const std::string& reason, ConvertReport* report = nullptr) {
  std::fprintf(stderr, "tolva: %s: %s\n", name.c_str(), reason.c_str());
  if (report && report->reason.empty()) report->reason = reason;
}

// What a load found beside the cells: the table's language-driver byte,
// the characters of a CSV file with no counterpart in the code page and its
// fields cut, and whether memo texts were read.
struct Loaded {
  uint8_t driver = 0;
  tolva::CsvRead csv;
  bool memos = false;
  tolva::TableLoad table;  // a table tolva's own reader took
  // The file carries no values for its formulas: an import of the
  // accounting add-in, which leaves the name ending in TLV.
  bool valueless_formulas = false;
  // The formulas of JSON Lines given without a value.
  std::vector<uint32_t> valueless;
  tolva::WorksheetCut worksheet_cut;  // a worksheet salvaged
};

// A copy of a damaged file's whole part in $TMPDIR, removed when done.
struct SalvageCopy {
  std::string path;
  ~SalvageCopy() {
    if (!path.empty()) std::remove(path.c_str());
  }
  bool write(const std::string& bytes, const std::string& extension) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/tolva-salvage-XXXXXX" + extension;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const int fd = ::mkstemps(name.data(), int(extension.size()));
    if (fd < 0) return false;
    path = name.data();
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    return ::close(fd) == 0 && ok;
  }
};

void warn(const std::string& name, const std::string& what, const ConvertOptions& options,
          ConvertReport* report) {
  if (report) report->warnings.push_back(what);
  if (options.quiet) return;
  std::fprintf(stderr, "tolva: warning: %s: %s\n", name.c_str(), what.c_str());
}

// A warning when the text loaded does not fit the code page it is shown
// in (named by --encoding or the table's driver byte `driver`).
void note_text(const host::Session& s, const std::string& shown, const ConvertOptions& options,
               uint8_t driver, ConvertReport* report) {
  const std::string trouble =
      tolva::text_trouble(s, options.text.encoding != nullptr || driver != 0);
  if (!trouble.empty()) warn(shown, trouble, options, report);
}

// The whole file at `path`; false with the system's message.
bool read_whole(const std::string& path, std::string* text, std::string* why) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *why = std::strerror(errno);
    return false;
  }
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text->append(chunk, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) *why = "a read of the file failed";
  return !failed;
}

// Loads `path` (a CSV file or JSON Lines by tolva itself, any other through
// the add-ins) and chooses the code page of its text; the memo texts of a
// table are read when `memos` (they are shown). Messages name the file
// `shown`. False with the reason printed.
bool load(host::Session& s, const std::string& path, const std::string& shown,
          const ConvertOptions& options, bool memos, Loaded* loaded, ConvertReport* report) {
  std::vector<std::string> warnings;
  std::string why;
  bool ok = true;
  if (tolva::is_csv_name(path)) {
    if (!tolva::choose_code_page(options.text, 0, &warnings, &why) ||
        !tolva::load_csv_file(s, path, options.text, &loaded->csv, &why)) {
      fail(shown, why, report);
      return false;
    }
    for (const std::string& w : loaded->csv.warnings) warn(shown, w, options, report);
    return true;
  }
  if (tolva::extension_of(path) == ".JSONL") {
    // What dump writes, read back as the session's import reads it, a
    // line at a time.
    why = tolva::unreadable_reason(path);
    FILE* f = why.empty() ? std::fopen(path.c_str(), "rb") : nullptr;
    if (why.empty() && f == nullptr) why = std::strerror(errno);
    bool imported = false;
    if (f != nullptr && tolva::choose_code_page(options.text, 0, &warnings, &why)) {
      imported = tolva::import_from(
          s,
          [f](char* buffer, size_t size) -> long {
            const size_t n = std::fread(buffer, 1, size, f);
            return n == 0 && std::ferror(f) ? -1 : static_cast<long>(n);
          },
          &why, &loaded->valueless);
    }
    if (f != nullptr) std::fclose(f);
    if (!imported) {
      fail(shown, why, report);
      return false;
    }
    return true;
  }
  const addin::Family family = tolva::family_of(tolva::extension_of(path));
  if (family == addin::Family::kDbaseTable && tolva::unreadable_reason(path).empty()) {
    if (!tolva::load_table_file(s, path, options.text, &loaded->table, &why)) {
      fail(shown, why, report);
      return false;
    }
    if (loaded->table.taken) {
      for (const std::string& w : loaded->table.warnings) warn(shown, w, options, report);
      loaded->driver = loaded->table.driver;
      loaded->memos = s.memos() != nullptr && !s.memos()->empty();
      note_text(s, shown, options, loaded->driver, report);
      return true;
    }
  }
  // A worksheet cut short: refused naming --salvage, or its whole records
  // loaded from a copy.
  std::string load_from = path;
  SalvageCopy copy;
  const std::string ext = tolva::extension_of(path);
  if (family == addin::Family::kLotusWorksheet && tolva::unreadable_reason(path).empty()) {
    std::string bytes;
    if (read_whole(path, &bytes, &why) &&
        tolva::find_worksheet_cut(bytes, &loaded->worksheet_cut) && loaded->worksheet_cut.cut) {
      const std::string what = tolva::describe_file(path);
      const std::string cut = tolva::worksheet_cut_text(loaded->worksheet_cut);
      const bool nothing = loaded->worksheet_cut.whole_records == 0;
      if (!options.text.salvage || nothing) {
        fail(shown,
             (what.empty() ? "" : what + ": ") + cut +
                 (nothing ? ", the first" : " (--salvage loads the records before it)"),
             report);
        return false;
      }
      if (!copy.write(tolva::salvaged_worksheet(bytes, loaded->worksheet_cut), ext)) {
        fail(shown, std::string("cannot write the salvaged copy: ") + std::strerror(errno), report);
        return false;
      }
      load_from = copy.path;
    }
  }
  const size_t before = s.host_requests().size();
  std::string name_after;
  if (s.load_path(load_from, &name_after)) {
    loaded->valueless_formulas =
        name_after.size() >= 3 && name_after.compare(name_after.size() - 3, 3, "TLV") == 0;
    loaded->driver = tolva::after_load(s, path, options.text, memos, &warnings, &why, &ok);
    if (!ok) {
      fail(shown, why, report);
      return false;
    }
    for (const std::string& w : warnings) warn(shown, w, options, report);
    loaded->memos = s.memos() != nullptr && !s.memos()->empty();
    note_text(s, shown, options, loaded->driver, report);
    return true;
  }
  fail(shown, tolva::load_failure(s, path, before), report);
  return false;
}

// Keeps only the cells of `range` in the sheet, in their places.
void keep_range(host::Session& s, const tolva::ShowRange& range) {
  host::Sheet* shown = s.sheet();
  if (!shown) return;
  const host::CellStore all = s.take_cells();
  host::CellStore kept;
  for (size_t i = 0; i < all.count(); ++i) {
    const sheet::CellView c(all.record_at(i));
    const uint16_t row = c.row();
    const uint8_t column = c.column();
    if (row < range.top || (range.bottom && row > range.bottom)) continue;
    if (column < range.left || (range.right && column > range.right)) continue;
    kept.put(c.key(), c.bytes().data(), static_cast<uint16_t>(c.bytes().size()), UINT64_MAX);
  }
  shown->cells = std::move(kept);
}

// What the load of `path` did not take into the sheet: a CSV file's
// characters and fields cut, else what the add-in's face notes of its load
// (memo texts count as taken when `memos_shown`).
void note_load_losses(const host::Session& s, const std::string& path, const Loaded& loaded,
                      bool memos_shown, tolva::LossReport* report) {
  for (const tolva::CsvCell& c : loaded.csv.cells) {
    const std::string place = sheet::cell_name(c.row, c.column);
    if (c.lost) {
      report->add(tolva::Loss::kCharactersReplaced,
                  c.lost > 1 ? place + " (" + std::to_string(c.lost) + ")" : place, c.lost);
    }
    if (c.length) {
      report->add(tolva::Loss::kLabelsCut, place + " (" + std::to_string(c.length) + " to " +
                                               std::to_string(tolva::kCsvFieldMax) +
                                               " characters)");
    }
  }
  if (tolva::family_of(tolva::extension_of(path)) == addin::Family::kDbaseTable &&
      loaded.table.taken) {
    tolva::note_table_load(loaded.table, memos_shown && loaded.memos, report);
    return;
  }
  if (loaded.worksheet_cut.cut) {
    report->add(tolva::kWorksheetCut,
                "reading stopped at offset " + addin::with_commas(loaded.worksheet_cut.stopped_at));
  }
  const addin::Program* p = tolva::program_for(s.programs(), tolva::extension_of(path));
  if (p && p->face->load_notes) {
    p->face->load_notes(path, addin::last_load(*p), memos_shown && loaded.memos, *report);
  }
}

// Prints the report's lines for `name`: warnings, or errors under --strict.
void print_report(const tolva::LossReport& report, const std::string& name,
                  const ConvertOptions& options) {
  if (options.quiet && !options.strict) return;
  for (const std::string& line : report.lines()) {
    std::fprintf(stderr, "tolva: %s%s: %s\n", options.strict ? "" : "warning: ", name.c_str(),
                 line.c_str());
  }
}

// Computes the formulas the sheet asks for after a load: every one with
// --recalc, else those whose value the file does not carry. Notes on
// standard error how many were computed and the circular references.
void compute(host::Session& s, const std::string& name, const Loaded& loaded,
             const ConvertOptions& options) {
  const bool some = loaded.valueless_formulas || !loaded.valueless.empty();
  if (options.no_recalc || (!options.recalc && !some)) return;
  tolva::RecalcRequest request;
  request.scope = options.recalc || loaded.valueless_formulas ? tolva::RecalcScope::kAll
                                                              : tolva::RecalcScope::kUncarried;
  request.uncarried = &loaded.valueless;
  request.options = options.calc;
  request.list_disagreements = false;
  tolva::RecalcOutcome outcome;
  tolva::recalculate(s, request, &outcome);
  if (options.quiet || outcome.replaced == 0) return;
  std::string note = std::to_string(outcome.replaced) +
                     (outcome.replaced == 1 ? " formula value" : " formula values") +
                     " computed by tolva";
  if (options.recalc) {
    note += " (--recalc; " + std::to_string(outcome.differing) + " differ from the file's)";
  } else {
    note += loaded.valueless_formulas ? " (the file carries none)" : " (given without a value)";
  }
  std::fprintf(stderr, "tolva: note: %s: %s\n", name.c_str(), note.c_str());
  for (const std::string& line : tolva::cycle_lines(outcome.summary))
    std::fprintf(stderr, "tolva: note: %s: %s\n", name.c_str(), line.c_str());
}

bool copy_to_stdout(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (std::fwrite(buffer, 1, n, stdout) != n) ok = false;
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return std::fflush(stdout) == 0 && ok;
}

// A directory of its own for a save that goes to standard output, or for
// an input read as another format than its name says, removed with the
// file in it at the end, and on SIGINT, SIGTERM and SIGHUP as a save's
// temporary file is.
struct ScratchDirectory {
  std::string path;
  std::string file;
  ScratchDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolva-stdout-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (::mkdtemp(name.data()) == nullptr) return;
    if (!linux_files::remove_on_signals(name.data(), true)) {
      ::rmdir(name.data());
      return;
    }
    path = name.data();
  }
  // The file the save makes in it, and a table's memo file beside it (not
  // sent to standard output); false when they cannot be registered.
  bool hold(const std::string& name) {
    const std::string made = path + "/" + name;
    if (!linux_files::remove_on_signals(made, false)) return false;
    if (!linux_files::remove_on_signals(tolva::memo_file_name(made), false)) {
      linux_files::keep_on_signals(made);
      return false;
    }
    file = made;
    return true;
  }
  ~ScratchDirectory() {
    if (!file.empty()) {
      std::remove(file.c_str());
      std::remove(tolva::memo_file_name(file).c_str());
      linux_files::keep_on_signals(file);
      linux_files::keep_on_signals(tolva::memo_file_name(file));
    }
    if (!path.empty()) {
      ::rmdir(path.c_str());
      linux_files::keep_on_signals(path);
    }
  }
};

// Copies standard input whole into `path`; false with the reason.
bool copy_stdin(const std::string& path, std::string* why) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *why = std::string("cannot make a temporary file: ") + std::strerror(errno);
    return false;
  }
  char buffer[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    if (std::fwrite(buffer, 1, n, f) != n) ok = false;
  }
  if (std::ferror(stdin)) {
    *why = "a read of standard input failed";
    ok = false;
  } else if (!ok) {
    *why = "cannot write a temporary file (is the disk full?)";
  }
  if (std::fclose(f) != 0 && ok) {
    *why = "cannot write a temporary file (is the disk full?)";
    ok = false;
  }
  return ok;
}

// The file a load reads for `in`: the file itself when its name says the
// format it is read as, else a link to it named for the format (or, for
// standard input, a copy of it) in a scratch directory. False with the
// reason printed.
bool source_for(const std::string& in, const std::string& from,
                std::optional<ScratchDirectory>* made, std::string* path, ConvertReport* report) {
  *path = in;
  if (in != "-" && (from.empty() || tolva::extension_of(in) == from)) return true;
  const std::string shown = in == "-" ? "standard input" : in;
  ScratchDirectory* scratch = &made->emplace();
  if (scratch->path.empty()) {
    fail(shown, std::string("cannot make a temporary directory: ") + std::strerror(errno), report);
    return false;
  }
  if (!scratch->hold("INPUT" + from)) {
    fail(shown, std::string("cannot make a temporary file: ") + std::strerror(errno), report);
    return false;
  }
  *path = scratch->file;
  std::string why;
  if (in == "-") {
    if (!copy_stdin(*path, &why)) {
      fail(shown, why, report);
      return false;
    }
    return true;
  }
  why = tolva::unreadable_reason(in);
  std::error_code error;
  const std::filesystem::path target = std::filesystem::absolute(in, error);
  if (why.empty() && (error || ::symlink(target.c_str(), path->c_str()) != 0)) {
    why = std::string("cannot make a temporary link: ") + std::strerror(errno);
  }
  if (!why.empty()) {
    fail(shown, why, report);
    return false;
  }
  return true;
}

void note_losses(const tolva::LossReport& losses, std::vector<tolva::LossReport::Kind>* out) {
  *out = losses.kinds();
}

}  // namespace

int convert_file(const std::string& in, const std::string& out, bool to_stdout,
                 const std::string& stdout_extension, const ConvertOptions& options,
                 ConvertReport* report) {
  // The scratch folders are made only when they are needed: a batch of
  // files to files makes none.
  std::optional<ScratchDirectory> output_scratch, input_scratch;
  std::string source;
  if (!source_for(in, options.from, &input_scratch, &source, report)) return 1;
  const std::string shown_in = in == "-" ? "standard input" : in;
  // An output never replaces its own input, whatever name it is given.
  struct stat in_stat, out_stat;
  if (!to_stdout && in != "-" && ::stat(in.c_str(), &in_stat) == 0 &&
      ::stat(out.c_str(), &out_stat) == 0 && in_stat.st_dev == out_stat.st_dev &&
      in_stat.st_ino == out_stat.st_ino) {
    fail(shown_in, "not converted: the output " + out + " is this file itself", report);
    return 1;
  }
  std::string target = out;
  if (to_stdout) {
    ScratchDirectory& scratch = output_scratch.emplace();
    if (scratch.path.empty() || !scratch.hold("stdout" + stdout_extension)) {
      fail("-", std::string("cannot make a temporary directory: ") + std::strerror(errno), report);
      return 1;
    }
    target = scratch.file;
  }
  const std::string shown = to_stdout ? "standard output" : out;
  host::Session s(all_addins());
  start_all(s);
  const tolva::Writer& writer = tolva::writer_for(target);
  // A table's save writes the memo texts into a memo file beside it.
  const bool carries_memos =
      writer.carries_memos ||
      tolva::family_of(tolva::extension_of(target)) == addin::Family::kDbaseTable;
  Loaded loaded;
  if (!load(s, source, shown_in, options, carries_memos, &loaded, report)) return 1;
  compute(s, shown_in, loaded, options);
  tolva::LossReport load_losses, save_losses;
  load_losses.keep_values_in(writer.keeps_values);
  note_load_losses(s, source, loaded, carries_memos, &load_losses);
  if (options.has_range) keep_range(s, options.range);
  tolva::keep_numbers_beyond_double(s, target, &save_losses);
  const size_t loaded_cells = s.cell_count();
  if (report) {
    report->cells_loaded = static_cast<long long>(loaded_cells);
    note_losses(load_losses, &report->load_losses);
  }
  tolva::WriteRequest request;
  request.session = &s;
  request.path = target;
  request.text = &options.text;
  request.source_driver = loaded.driver;
  // Nothing is reported under --quiet without --strict: the saved file is
  // then not loaded back.
  request.reporting = !options.quiet || options.strict;
  tolva::WriteResult result;
  if (!writer.write(request, &save_losses, &result)) {
    fail(shown, result.why, report);
    return 1;
  }
  if (to_stdout && !copy_to_stdout(target)) {
    std::fputs("tolva: cannot write to standard output\n", stderr);
    if (report) report->reason = "cannot write to standard output";
    return 1;
  }
  if (report) {
    report->cells_saved = static_cast<long long>(result.saved);
    note_losses(save_losses, &report->save_losses);
  }
  if (!options.quiet) {
    std::fprintf(to_stdout ? stderr : stdout, "%zu cells loaded from %s, %zu cells saved to %s\n",
                 loaded_cells, shown_in.c_str(), result.saved, shown.c_str());
  }
  print_report(load_losses, shown_in, options);
  print_report(save_losses, shown, options);
  const bool lost = !load_losses.empty() || !save_losses.empty();
  return options.strict && lost ? 1 : 0;
}

// Writes the request's sheet to standard output through the writer `name`;
// false with the reason printed.
bool write_out(const char* name, const tolva::WriteRequest& request, tolva::WriteResult* result) {
  if (tolva::find_writer(name)->write(request, nullptr, result)) return true;
  std::fprintf(stderr, "tolva: %s\n", result->why.c_str());
  return false;
}

int dump_file(const std::string& file, const ConvertOptions& options) {
  host::Session s(all_addins());
  start_all(s);
  const char* name = options.csv ? "csv" : "jsonl";
  Loaded loaded;
  const bool memos = tolva::find_writer(name)->carries_memos;
  std::optional<ScratchDirectory> input_scratch;
  std::string source;
  if (!source_for(file, options.from, &input_scratch, &source, nullptr)) return 1;
  const std::string shown = file == "-" ? "standard input" : file;
  if (!load(s, source, shown, options, memos, &loaded, nullptr)) return 1;
  compute(s, shown, loaded, options);
  tolva::LossReport losses;
  losses.keep_values_in(tolva::find_writer(name)->keeps_values);
  note_load_losses(s, source, loaded, memos, &losses);
  if (options.has_range) keep_range(s, options.range);
  tolva::WriteRequest request;
  request.session = &s;
  request.text = &options.text;
  request.reporting = false;  // the load's losses only
  tolva::WriteResult result;
  if (!write_out(name, request, &result)) return 1;
  print_report(losses, shown, options);
  return options.strict && !losses.empty() ? 1 : 0;
}

int show_file(const std::string& file, const std::string& range_text, size_t width,
              const ConvertOptions& options) {
  tolva::ShowRange range;
  if (!range_text.empty() && !tolva::parse_show_range(range_text, &range)) {
    std::fprintf(stderr, "tolva: show: %s is not a range (A1..D20, B3:F9 or one cell)\n",
                 range_text.c_str());
    return 2;
  }
  host::Session s(all_addins());
  start_all(s);
  Loaded loaded;
  if (!load(s, file, file, options, tolva::find_writer("show")->carries_memos, &loaded, nullptr)) {
    return 1;
  }
  compute(s, file, loaded, options);
  tolva::WriteRequest request;
  request.session = &s;
  request.text = &options.text;
  request.range = &range;
  request.width = width;
  tolva::WriteResult result;
  if (!write_out("show", request, &result)) return 1;
  for (const std::string& note : result.notes) {
    std::fprintf(stderr, "tolva: %s: %s\n", file.c_str(), note.c_str());
  }
  return 0;
}

int check_file(const std::string& file, const ConvertOptions& options) {
  host::Session s(all_addins());
  start_all(s);
  Loaded loaded;
  ConvertOptions quiet = options;
  quiet.quiet = true;
  if (!load(s, file, file, quiet, false, &loaded, nullptr)) return 1;
  tolva::RecalcRequest request;
  request.scope = tolva::RecalcScope::kCheck;
  request.uncarried = &loaded.valueless;
  request.options = options.calc;
  request.formula_texts = true;
  tolva::RecalcOutcome outcome;
  tolva::recalculate(s, request, &outcome);
  const calc::Summary& sum = outcome.summary;
  std::string out;
  if (loaded.valueless_formulas) {
    out = file + ": " + std::to_string(sum.formulas) +
          " formulas, none with a value of the file's (the accounting add-in leaves them to the "
          "sheet to compute): nothing to check\n";
    std::fputs(out.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  size_t differ = 0, volatile_only = 0;
  // A formula given without a value has none to compare (the outcome lists
  // none of them).
  for (const tolva::Disagreement& d : outcome.disagreements) {
    out += sheet::cell_name(static_cast<uint16_t>(d.key >> 8), static_cast<uint8_t>(d.key & 0xFF));
    out += ": " + d.formula + ": stored " + tolva::value_text(d.stored) + ", computed " +
           tolva::value_text(d.computed);
    if (d.flags & calc::kFormulaMalformed) out += " (its code cannot be read)";
    if (d.flags & calc::kFormulaUnknownFunction) out += " (a function the sheet does not have)";
    if (d.flags & calc::kFormulaArguments) out += " (a function with arguments it cannot take)";
    if (d.flags & calc::kFormulaCircular) out += " (on a circular reference)";
    if (d.flags & calc::kFormulaVolatile) {
      out += " (RAND or TODAY: not counted)";
      ++volatile_only;
    } else {
      ++differ;
    }
    out += "\n";
  }
  for (const std::string& line : tolva::cycle_lines(sum)) out += line + "\n";
  out += file + ": " + std::to_string(sum.formulas) +
         (sum.formulas == 1 ? " formula, " : " formulas, ");
  out += differ == 0 ? std::string("all agree with their stored values")
                     : std::to_string(differ) + (differ == 1 ? " differs" : " differ");
  if (volatile_only) out += ", " + std::to_string(volatile_only) + " with RAND or TODAY";
  if (sum.circular) out += ", " + std::to_string(sum.circular) + " circular";
  if (!loaded.valueless.empty())
    out += ", " + std::to_string(loaded.valueless.size()) + " given without a value";
  out += "\n";
  std::fputs(out.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("tolva: cannot write to standard output\n", stderr);
    return 1;
  }
  return differ == 0 ? 0 : 1;
}
