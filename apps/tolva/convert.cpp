#include "convert.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "addin/cell_record.h"
#include "addins.h"
#include "formats.h"
#include "host/session.h"
#include "korcelt/cdf.h"
#include "kordave/dbf_reader.h"
#include "pc/le_bytes.h"
#include "tolva/file_probe.h"
#include "tolva/interchange.h"
#include "tolva/jsonl.h"
#include "tolva/loss_report.h"
#include "tolva/session_io.h"
#include "tolva/show.h"
#include "tolva/xlsx_save.h"

namespace {

// A session with the spreadsheet and every add-in resident.
void start_all(host::Session& s) {
  s.start_host();
  for (const addin::Program* p : all_addins()) s.run(*p, "");
  s.take_output();
}

void fail(const std::string& name, const std::string& reason) {
  std::fprintf(stderr, "tolva: %s: %s\n", name.c_str(), reason.c_str());
}

// Why no add-in took the request for `path`.
std::string no_addin(const std::string& path, bool loading) {
  const std::string ext = tolva::extension_of(path);
  const std::string what = loading ? tolva::describe_file(path) : "";
  std::string reason = what.empty() ? "" : what + "; ";
  if (ext.empty()) return reason + "a name without an extension names no format (tolva --help)";
  const Format* f = find_format(ext);
  if (f && loading && !f->loads) return reason + "files named " + ext + " are not read";
  if (f && loading && f->loads && f->names) {
    return reason + f->addin + " reads only " + f->names + ", each with its .KEY";
  }
  if (f && !loading && !f->saves) {
    return reason + "files named " + ext + " are read only (" + f->addin + " does not save)";
  }
  return reason + "no add-in " + (loading ? "reads" : "writes") + " files named " + ext +
         " (tolva --help lists the formats)";
}

// Why KORDAVE refused a table, where its load status says more than the
// file's first bytes (those name the layouts it does not read, and the
// record counts).
struct TableRefusal {
  kordave::LoadStatus status;
  const char* why;
};
const TableRefusal kTableRefusals[] = {
    {kordave::LoadStatus::kBadHeader,
     "its header is damaged (more field descriptors than the layout holds, a record length "
     "below 2, or a header length shorter than its descriptors)"},
    {kordave::LoadStatus::kCutShort, "it is cut short: the file ends before its records"},
    {kordave::LoadStatus::kCellRefused, "the sheet refused one of its cells"},
    {kordave::LoadStatus::kReadFailed, "a read of the file failed"},
};

std::string table_refusal(const std::string& path) {
  const kordave::LoadStatus status = kordave::last_load_status();
  for (const TableRefusal& r : kTableRefusals) {
    if (r.status != status) continue;
    const std::string what = tolva::describe_file(path);
    return (what.empty() ? std::string() : what + ": ") + r.why;
  }
  return tolva::load_refusal(path);
}

// What a load found beside the cells: the table's language-driver byte,
// the characters of a CSV file with no counterpart in the code page and its
// fields cut, and whether memo texts were read.
struct Loaded {
  uint8_t driver = 0;
  tolva::CsvRead csv;
  bool memos = false;
};

void warn(const std::string& name, const std::string& what, const ConvertOptions& options) {
  if (options.quiet) return;
  std::fprintf(stderr, "tolva: warning: %s: %s\n", name.c_str(), what.c_str());
}

// Loads `path` (a CSV file by tolva itself, any other through the add-ins)
// and chooses the code page of its text; the memo texts of a table are read
// when `memos` (they are shown). False with the reason printed.
bool load(host::Session& s, const std::string& path, const ConvertOptions& options, bool memos,
          Loaded* loaded) {
  std::vector<std::string> warnings;
  std::string why;
  bool ok = true;
  if (tolva::is_csv_name(path)) {
    if (!tolva::choose_code_page(options.text, 0, &warnings, &why) ||
        !tolva::load_csv_file(s, path, &loaded->csv, &why)) {
      fail(path, why);
      return false;
    }
    return true;
  }
  const size_t before = s.host_requests().size();
  if (s.load_path(path)) {
    loaded->driver = tolva::after_load(s, path, options.text, memos, &warnings, &why, &ok);
    if (!ok) {
      fail(path, why);
      return false;
    }
    for (const std::string& w : warnings) warn(path, w, options);
    loaded->memos = s.memos() != nullptr && !s.memos()->empty();
    return true;
  }
  std::string reason = tolva::unreadable_reason(path);
  if (reason.empty()) {
    if (s.host_requests().size() > before) {
      reason = no_addin(path, true);
    } else if (tolva::extension_of(path) == ".DBF") {
      reason = table_refusal(path);
    } else {
      reason = tolva::load_refusal(path);
    }
  }
  fail(path, reason);
  return false;
}

// What the load of `path` did not take into the sheet (memo texts count as
// taken when `memos_shown`).
void note_load_losses(const std::string& path, const Loaded& loaded, bool memos_shown,
                      tolva::LossReport* report) {
  const std::string ext = tolva::extension_of(path);
  for (const tolva::CsvCell& c : loaded.csv.cells) {
    const std::string place = tolva::column_name(c.column) + std::to_string(c.row);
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
  if (ext == ".CDF") {
    const korcelt::DroppedFields& d = korcelt::last_load_dropped();
    uint32_t counted = 0;
    for (uint32_t i = 0; i < d.lines && i < korcelt::DroppedFields::kNoted; ++i) {
      const uint32_t dropped = d.widths[i] - sheet::kMaxColumn;
      report->add(
          tolva::Loss::kFieldsDropped,
          "row " + std::to_string(d.rows[i]) + " (" + std::to_string(d.widths[i]) + " fields)",
          dropped);
      counted += dropped;
    }
    // The lines past the noted ones.
    if (d.fields > counted) report->add(tolva::Loss::kFieldsDropped, "", d.fields - counted);
  } else if (ext == ".DBF") {
    tolva::note_table_losses(path, memos_shown && loaded.memos, report);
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

// A directory of its own for a save that goes to standard output.
struct ScratchDirectory {
  std::string path;
  std::string file;
  ScratchDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolva-stdout-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (::mkdtemp(name.data())) path = name.data();
  }
  ~ScratchDirectory() {
    if (!file.empty()) std::remove(file.c_str());
    if (!path.empty()) ::rmdir(path.c_str());
  }
};

}  // namespace

int convert_file(const std::string& in, const std::string& out, bool to_stdout,
                 const std::string& stdout_extension, const ConvertOptions& options) {
  ScratchDirectory scratch;
  std::string target = out;
  if (to_stdout) {
    if (scratch.path.empty()) {
      fail("-", std::string("cannot make a temporary directory: ") + std::strerror(errno));
      return 1;
    }
    scratch.file = target = scratch.path + "/stdout" + stdout_extension;
  }
  const std::string shown = to_stdout ? "standard output" : out;
  host::Session s(all_addins());
  start_all(s);
  Loaded loaded;
  const bool to_csv = tolva::is_csv_name(target);
  if (!load(s, in, options, to_csv, &loaded)) return 1;
  tolva::LossReport load_losses, save_losses;
  note_load_losses(in, loaded, to_csv, &load_losses);
  if (tolva::is_xlsx_name(target)) {
    // tolva's own writer; the sheet stays as it is in the stand-in.
    const size_t cells_loaded = s.cell_count();
    size_t saved = 0;
    std::string why;
    if (!tolva::save_xlsx(target, &save_losses, &saved, &why)) {
      fail(shown, why);
      return 1;
    }
    if (to_stdout && !copy_to_stdout(target)) {
      std::fputs("tolva: cannot write to standard output\n", stderr);
      return 1;
    }
    if (!options.quiet) {
      std::fprintf(to_stdout ? stderr : stdout, "%zu cells loaded from %s, %zu cells saved to %s\n",
                   cells_loaded, in.c_str(), saved, shown.c_str());
    }
    print_report(load_losses, in, options);
    print_report(save_losses, shown, options);
    const bool lost = !load_losses.empty() || !save_losses.empty();
    return options.strict && lost ? 1 : 0;
  }
  const size_t loaded_cells = s.cell_count();
  // Nothing is reported under --quiet without --strict: the saved file is
  // then not loaded back.
  const bool reporting = !options.quiet || options.strict;
  uint32_t saved = 0;
  if (to_csv) {
    // tolva writes CSV itself: every cell, formulas as their values unless
    // their text is asked for.
    std::string why;
    if (!tolva::save_csv_file(s, target, options.text.csv, &why)) {
      fail(shown, why);
      return 1;
    }
    saved = static_cast<uint32_t>(loaded_cells);
    const host::CellStore& cells = *s.cell_store();
    for (size_t i = 0; reporting && !options.text.csv.formula_text && i < cells.count(); ++i) {
      const std::span<const uint8_t> r = cells.record_at(i);
      if ((r[5] & 0xC1) == 0x81) {  // a formula
        save_losses.add(tolva::Loss::kFormulaValues,
                        tolva::column_name(r[4]) + std::to_string(pc::le16(&r[2])));
      }
    }
  } else {
    tolva::before_save(s, target, options.text, loaded.driver);
    const size_t before = s.host_requests().size();
    if (!s.save_path(target)) {
      // A save reads the sheet and leaves it as it was.
      fail(shown, s.host_requests().size() > before ? no_addin(target, false)
                                                    : tolva::save_refusal(target, s.cells()));
      return 1;
    }
    saved = s.cells_walked();
    // The saved file loaded back shows what it holds of the sheet: the
    // sheet's cells are set aside (moved, not copied) and each cell of the
    // file is compared with them as the load stores it.
    if (reporting) {
      const host::CellStore kept = s.take_cells();
      tolva::compare_with_saved(s, target, kept, &save_losses);
    }
  }
  if (to_stdout && !copy_to_stdout(target)) {
    std::fputs("tolva: cannot write to standard output\n", stderr);
    return 1;
  }
  if (!options.quiet) {
    std::fprintf(to_stdout ? stderr : stdout, "%zu cells loaded from %s, %u cells saved to %s\n",
                 loaded_cells, in.c_str(), saved, shown.c_str());
  }
  print_report(load_losses, in, options);
  print_report(save_losses, shown, options);
  const bool lost = !load_losses.empty() || !save_losses.empty();
  return options.strict && lost ? 1 : 0;
}

int dump_file(const std::string& file, const ConvertOptions& options) {
  host::Session s(all_addins());
  start_all(s);
  Loaded loaded;
  if (!load(s, file, options, true, &loaded)) return 1;
  tolva::LossReport losses;
  note_load_losses(file, loaded, true, &losses);
  bool written = false;
  if (options.csv) {
    const std::string text = tolva::csv_text(s, options.text.csv);
    written =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  } else {
    // Line by line as the sheet is walked, through the sink's fixed buffer.
    tolva::FileSink out(stdout);
    written = tolva::dump_to(s, out) && out.finish();
  }
  if (!written) {
    std::fputs("tolva: cannot write to standard output\n", stderr);
    return 1;
  }
  print_report(losses, file, options);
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
  if (!load(s, file, options, false, &loaded)) return 1;
  const tolva::ShowResult shown =
      tolva::show_sheet(s.cells(), tolva::settings_bytes(s), tolva::text_charset(), range, width);
  if (std::fwrite(shown.grid.data(), 1, shown.grid.size(), stdout) != shown.grid.size() ||
      std::fflush(stdout) != 0) {
    std::fputs("tolva: cannot write to standard output\n", stderr);
    return 1;
  }
  if (!shown.left_out.empty()) {
    const bool one = shown.left_out.find_first_of(".,") == std::string::npos;
    std::fprintf(stderr, "tolva: %s: %s %s left out, wider than the terminal (a range shows %s)\n",
                 file.c_str(), one ? "column" : "columns", shown.left_out.c_str(),
                 one ? "it" : "them");
  }
  return 0;
}
