// tolva: a session of the simulated PC, with the spreadsheet stand-in and
// the file add-ins, from the command line.
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "addins.h"
#include "batch.h"
#include "convert.h"
#include "formats.h"
#include "host/session.h"
#include "linux_files/durable.h"
#include "pc/dos.h"
#include "tolva/archive/tree.h"
#include "tolva/codepage.h"
#include "tolva/commands.h"
#include "tolva/csv_dialect.h"
#include "tolva/formats.h"
#include "tolva/interchange.h"
#include "tolva/recalc.h"
#include "tolva/writers.h"

namespace {

const char kHelp[] =
    "Usage: tolva                     read session commands from standard input\n"
    "       tolva FILE                run the session commands in FILE (-:\n"
    "                                 standard input; -- FILE: a FILE whose\n"
    "                                 name starts with -)\n"
    "       tolva -c CMD [-c CMD ...] run the commands given\n"
    "       tolva convert IN OUT      load IN and save it as OUT\n"
    "       tolva convert - OUT --from EXT\n"
    "                                 standard input, read as an EXT file\n"
    "       tolva convert FILE-OR-FOLDER... --to EXT [-o DIR]\n"
    "                                 save each FILE as NAME.EXT beside it, or in\n"
    "                                 DIR; each FOLDER walked, its files under DIR\n"
    "                                 at their own paths; with -o - (or IN - --to\n"
    "                                 EXT) one FILE to standard output\n"
    "       tolva dump FILE           load FILE and print its cells as JSON Lines\n"
    "                                 (--csv: as CSV)\n"
    "       tolva show FILE [RANGE]   load FILE and show it as a grid, as the\n"
    "                                 spreadsheet did (RANGE: A1..H20)\n"
    "       tolva check FILE          recalculate FILE and list every formula whose\n"
    "                                 stored value differs from its computed one\n"
    "                                 (exit 1 when one does), circular references\n"
    "                                 and functions that could not be computed\n"
    "       tolva formats             list the formats\n"
    "       tolva manifest merge FILE... [-o OUT]\n"
    "                                 join the manifests of several runs\n"
    "       tolva -h, --help          show this text\n"
    "       tolva --version           show the version\n"
    "\n"
    "Options of convert (and dump): -q, --quiet: no summary, no progress and no\n"
    "report of losses (errors are always shown); --strict: any loss is an error\n"
    "(exit 1; the file is written all the same); --range A1..H20: only the cells\n"
    "of the range, in their places; --from EXT: read the input as EXT, whatever\n"
    "its name (needed for standard input, \"-\").\n"
    "\n"
    "Many files (convert ... --to EXT): a folder is walked through its\n"
    "subfolders (-r is allowed and changes nothing); symbolic links in it are\n"
    "not followed. A file is taken when its content is a format tolva reads,\n"
    "whatever its name (a renamed worksheet is found), or when its name says a\n"
    "format tolva reads; other files are skipped. Two files of one folder and\n"
    "one name (budget.wk1, budget.dbf) are saved as budget.wk1.EXT and\n"
    "budget.dbf.EXT; no output replaces an input, and one that would be its own\n"
    "input is refused. -R, --relative: a FILE named goes under DIR at the path\n"
    "it was named by (for lists of files). -j N, --jobs N: N files at once, each\n"
    "in a process of its own (default: one a processor); the outputs are the\n"
    "same whatever N. On a terminal a progress line is shown on standard error.\n"
    "--manifest FILE: one JSON line per input (its path, size and SHA-256, what\n"
    "it is, the output and its SHA-256, the cells, the losses, the reason of a\n"
    "refusal, the exit status and the time), after a line naming the run;\n"
    "--resume: go on from the manifest of an interrupted run, skipping every\n"
    "file that it says converted and whose input and output are unchanged. At\n"
    "the end one line per outcome: converted, converted with losses, refused,\n"
    "skipped.\n"
    "\n"
    "--recalc (convert, dump, show): every formula is computed by tolva before the\n"
    "save or display, in natural order, with the sheet's iteration count.\n"
    "Without it the values a file carried are kept, and only formulas whose\n"
    "value the file does not carry (KORBALT's imports) are computed; a note on\n"
    "standard error says how many values were computed. --no-recalc computes\n"
    "nothing: every value stays as the load left it. --today YYYY-MM-DD\n"
    "and --seed N fix TODAY (else the system's date) and RAND (else seed 1),\n"
    "so that a recalculation can be repeated (also for check).\n"
    "\n"
    "--encoding NAME (also for show, and before a session's arguments): the\n"
    "code page of the files' text, cp437 unless a dBASE table's language-driver\n"
    "byte names another (cp850, cp852, cp866, cp1252, latin1 and more); dump,\n"
    "show and CSV show the text in UTF-8 through it, and text read from\n"
    "CSV is written in it (a character it lacks as \"?\"). The bytes of the\n"
    "files stay as they are, except that a saved .DBF gets the language-driver\n"
    "byte of the table it came from, or of --encoding. CSV is tolva's own, in\n"
    "UTF-8 (RFC 4180): numbers as the sheet holds them, formulas as their\n"
    "values (--formula-text: as their text), labels quoted where they must be,\n"
    "LF line ends (--crlf: CR LF). --encoding utf-8 reads and shows text whose\n"
    "bytes are UTF-8; text that its code page does not hold, or that looks like\n"
    "UTF-8, is named with its first cell.\n"
    "\n"
    "Delimited text (.csv, .tsv): --delimiter , ; tab or | (read: else a tab for\n"
    ".tsv, or found from the first lines, with a word when it is a guess;\n"
    "written: else a comma, a tab for .tsv); --csv-encoding NAME: the files'\n"
    "own code page (else UTF-8, a byte order mark skipped; a file that is not\n"
    "UTF-8 is refused at its first bad byte).\n"
    "\n"
    "Tables: tolva reads the whole dBASE family (KORDAVE dBASE II and III,\n"
    "tolva itself dBASE IV and 7, FoxBASE+, FoxPro and Visual FoxPro, with\n"
    "their .DBT and .FPT memo files, a table without records as its field\n"
    "names). The memo texts show in dump (\"memo\"), CSV and .xlsx, and a .DBF\n"
    "save writes them to a .DBT beside it; the sheet keeps the memo label.\n"
    "--deleted keep (the default: a deleted record leaves its row empty, as\n"
    "KORDAVE loads it) or skip (left out, the records after it move up).\n"
    "--salvage: a worksheet cut short, or a table that holds fewer records\n"
    "than its header counts, loads its whole records (else it is refused),\n"
    "the report saying where reading stopped.\n"
    "\n"
    "convert and dump start the spreadsheet and every add-in, and the add-in that\n"
    "takes the file's extension loads or saves it:\n"
    "@FORMATS@"
    "Files are named as typed; an output file is created with exactly its name\n"
    "and replaces an old one only when the whole save succeeded. convert prints\n"
    "the number of cells loaded and saved, and then, on standard error, a warning\n"
    "for each kind of loss, with counts and the first few cells: formulas saved\n"
    "as \"CANNOT CONVERT\" or as their values, labels cut, numbers saved as\n"
    "stars, as text or as another value, cells not saved, rows beyond what Lotus\n"
    "release 1A or 2 shows, fields of a .CDF line beyond column 254, deleted\n"
    "records and memo texts of a .DBF. Nothing is printed when nothing was lost.\n"
    "A file that cannot be loaded or saved is named with the reason.\n"
    "\n"
    "A session is a simulated PC with DOS memory, the Tolvacalc spreadsheet\n"
    "stand-in and the file add-ins, started from its prompt. Its commands, one\n"
    "a line, command words in any case, \"#\" starts a comment (\"help\" lists\n"
    "them):\n"
    "@SESSION@"
    "\n"
    "Example: tolva convert budget.cdf budget.wk1\n"
    "         tolva convert *.dbf --to cdf -o out\n"
    "         tolva convert share/ --to xlsx -o migrated --manifest run.jsonl\n"
    "\n"
    "Exit status: 0 success (a conversion with losses included, unless\n"
    "--strict), 1 a load or save failed or a session command was not\n"
    "understood, 2 wrong usage. A batch stopped by a signal ends by it, its\n"
    "manifest whole up to the last file done.\n";

std::string help_text() {
  std::string text = kHelp;
  std::string formats = formats_table();
  for (const tolva::Writer* w : tolva::writers()) {
    if (!tolva::writer_available(*w) && w->missing) formats += std::string(w->missing) + "\n";
  }
  text.replace(text.find("@FORMATS@"), 9, formats);
  std::string session = tolva::kSessionHelp;
  session = session.substr(session.find('\n') + 1);  // the list without its heading
  text.replace(text.find("@SESSION@"), 9, session);
  return text;
}

// Prints `text` on standard output: 0, or 1 with a message when it could
// not be written (a full disk, a closed pipe).
int print_text(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("tolva: cannot write to standard output\n", stderr);
    return 1;
  }
  return 0;
}

int show_help() {
  return print_text(help_text());
}

int usage(const std::string& what) {
  std::fprintf(stderr, "tolva: %s (tolva --help explains)\n", what.c_str());
  return 2;
}

// convert's and dump's options and file names.
struct Arguments {
  ConvertOptions options;
  std::vector<std::string> files;
  std::string to;  // --to EXT
  std::string out_dir;
  bool has_to = false, has_out_dir = false;
  unsigned jobs = 0;     // --jobs N (0: one a processor)
  std::string manifest;  // --manifest FILE
  bool resume = false;
  bool relative = false;  // -R
  std::string shaping;    // the options that shape the outputs, as typed
};

// --encoding NAME: the code page of the text; "" or the usage error.
std::string encoding_option(const std::string& name, tolva::TextSettings* text) {
  text->encoding = tolva::find_code_page(name);
  if (text->encoding == nullptr) {
    return "unknown code page " + name + " (--encoding takes " + tolva::code_page_names() + ")";
  }
  return "";
}

enum class Command { kConvert, kDump, kShow, kCheck };

bool archive_folder(const std::string& name) {
  return tolva::archive::is_folder(name);
}

// True when -h or --help comes before any "--" after the subcommand: the
// help is shown whatever else the arguments hold.
bool wants_help(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] == "-h" || args[i] == "--help") return true;
  }
  return false;
}

// An extension as typed ("wk1", ".WK1") upper-cased with its dot; "" when
// it is none.
std::string extension_option(std::string ext) {
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext.empty() || ext.find('/') != std::string::npos || ext.find('.') != std::string::npos) {
    return "";
  }
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "." + ext;
}

// Reads the arguments after the subcommand; "" or the usage error.
std::string parse(const std::vector<std::string>& args, Command command, Arguments* a) {
  const bool converting = command == Command::kConvert;
  const bool csv_out = command == Command::kConvert || command == Command::kDump;
  bool options_end = false;
  // An option with its value: "--name VALUE" or "--name=VALUE".
  std::string value;
  auto valued = [&](size_t* i, const char* name, const char* alias) {
    const std::string& arg = args[*i];
    const std::string with = std::string(name) + "=";
    if (arg == name || (alias && arg == alias)) {
      if (*i + 1 >= args.size()) return -1;
      value = args[++*i];
      return 1;
    }
    if (arg.rfind(with, 0) == 0) {
      value = arg.substr(with.size());
      return 1;
    }
    return 0;
  };
  int got = 0;
  a->options.calc.today = tolva::system_today();
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
      a->files.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if ((got = valued(&i, "--encoding", nullptr)) != 0) {
      if (got < 0) return arg + " needs a code page";
      const std::string error = encoding_option(value, &a->options.text);
      if (!error.empty()) return error;
      a->shaping += " --encoding " + value;
    } else if (csv_out && arg == "--crlf") {
      a->options.text.csv.crlf = true;
      a->shaping += " --crlf";
    } else if (csv_out && arg == "--formula-text") {
      a->options.text.csv.formula_text = true;
      a->shaping += " --formula-text";
    } else if (command == Command::kDump && arg == "--csv") {
      a->options.csv = true;
    } else if ((got = valued(&i, "--delimiter", nullptr)) != 0) {
      if (got < 0) return arg + " needs a delimiter";
      const char d = tolva::delimiter_named(value);
      if (d == 0) return "--delimiter takes , ; tab or |, not " + value;
      a->options.text.delimiter = a->options.text.csv.delimiter = d;
      a->shaping += " --delimiter " + value;
    } else if ((got = valued(&i, "--csv-encoding", nullptr)) != 0) {
      if (got < 0) return arg + " needs a code page";
      const tolva::CodePageInfo* page = tolva::find_code_page(value);
      if (page == nullptr) {
        return "unknown code page " + value + " (--csv-encoding takes " + tolva::code_page_names() +
               ")";
      }
      // Read files in it; convert writes its CSV in it too (dump prints UTF-8).
      a->options.text.csv_encoding = page;
      if (converting) a->options.text.csv.encoding = page;
      a->shaping += " --csv-encoding " + value;
    } else if (arg == "--salvage") {
      a->options.text.salvage = true;
      a->shaping += " --salvage";
    } else if ((got = valued(&i, "--deleted", nullptr)) != 0) {
      if (got < 0) return arg + " needs keep or skip";
      if (value != "keep" && value != "skip") return "--deleted takes keep or skip, not " + value;
      a->options.text.skip_deleted = value == "skip";
      a->shaping += " --deleted " + value;
    } else if (command != Command::kCheck && (arg == "--recalc" || arg == "--no-recalc")) {
      (arg == "--recalc" ? a->options.recalc : a->options.no_recalc) = true;
      if (a->options.recalc && a->options.no_recalc)
        return "--recalc and --no-recalc exclude each other";
    } else if (arg == "--today" || arg.rfind("--today=", 0) == 0) {
      if (arg == "--today" && i + 1 >= args.size()) return arg + " needs a date (YYYY-MM-DD)";
      const std::string date = arg == "--today" ? args[++i] : arg.substr(8);
      if (!tolva::parse_today(date, &a->options.calc.today)) {
        return "--today " + date + " is no date of 1900 to 2099 (YYYY-MM-DD)";
      }
    } else if (arg == "--seed" || arg.rfind("--seed=", 0) == 0) {
      if (arg == "--seed" && i + 1 >= args.size()) return arg + " needs a number";
      const std::string seed = arg == "--seed" ? args[++i] : arg.substr(7);
      char* end = nullptr;
      errno = 0;
      const unsigned long long n = std::strtoull(seed.c_str(), &end, 10);
      if (seed.empty() || *end != '\0' || errno != 0 || seed[0] == '-') {
        return "--seed " + seed + " is not a whole number";
      }
      a->options.calc.seed = n;
    } else if (arg == "-q" || arg == "--quiet") {
      a->options.quiet = true;
    } else if (arg == "--strict") {
      a->options.strict = true;
      a->shaping += " --strict";
    } else if (csv_out && (got = valued(&i, "--range", nullptr)) != 0) {
      if (got < 0) return arg + " needs a range such as A1..H20";
      if (!tolva::parse_show_range(value, &a->options.range)) {
        return value + " is not a range (A1..D20, B3:F9 or one cell)";
      }
      a->options.has_range = true;
      a->shaping += " --range " + value;
    } else if (csv_out && (got = valued(&i, "--from", nullptr)) != 0) {
      if (got < 0) return arg + " needs a format such as wk1";
      a->options.from = extension_option(value);
      if (a->options.from.empty()) return "--from needs an extension such as wk1";
      a->shaping += " --from " + value;
    } else if (converting && (got = valued(&i, "--to", nullptr)) != 0) {
      if (got < 0) return arg + " needs a value";
      a->to = value;
      a->has_to = true;
    } else if (converting && (got = valued(&i, "--output", "-o")) != 0) {
      if (got < 0) return arg + " needs a value";
      a->out_dir = value;
      a->has_out_dir = true;
    } else if (converting && (got = valued(&i, "--jobs", "-j")) != 0) {
      char* end = nullptr;
      const long n = got < 0 ? 0 : std::strtol(value.c_str(), &end, 10);
      if (got < 0 || value.empty() || *end != 0 || n < 1 || n > 4096) {
        return "--jobs needs a number of processes from 1 to 4096";
      }
      a->jobs = static_cast<unsigned>(n);
    } else if (converting && (got = valued(&i, "--manifest", nullptr)) != 0) {
      if (got < 0 || value.empty()) return "--manifest needs a file";
      a->manifest = value;
    } else if (converting && arg == "--resume") {
      a->resume = true;
    } else if (converting && (arg == "-r" || arg == "--recursive")) {
      // Folders are walked with or without it.
    } else if (converting && (arg == "-R" || arg == "--relative")) {
      a->relative = true;
      a->shaping += " -R";
    } else {
      return "unknown option " + arg;
    }
  }
  return "";
}

// Why no file of the extension `upper_ext` (".WK1") can be written: ""
// when an add-in saves it or tolva has a writer of it (one this build lacks
// gives its own reason with each file).
std::string unwritten_format(const std::string& upper_ext) {
  if (tolva::writer_for("x" + upper_ext).extension != nullptr) return "";
  const std::vector<const addin::Program*> programs = all_addins();
  for (const tolva::Format& f : tolva::formats(programs)) {
    if (f.saves && upper_ext == f.extension) return "";
  }
  // The usage line itself points at --help.
  std::string why = tolva::no_addin(programs, "x" + upper_ext, false);
  const std::string pointer = " (tolva --help lists the formats)";
  if (why.ends_with(pointer)) why.erase(why.size() - pointer.size());
  return why;
}

int convert(const std::vector<std::string>& args) {
  if (wants_help(args)) return show_help();
  Arguments a;
  std::string error = parse(args, Command::kConvert, &a);
  if (!error.empty()) return usage("convert: " + error);
  if (a.resume && a.manifest.empty()) return usage("convert: --resume goes with --manifest FILE");
  if (!a.has_to) {
    if (a.has_out_dir) return usage("convert: -o DIR goes with --to EXT");
    if (!a.manifest.empty()) return usage("convert: --manifest goes with --to EXT");
    if (a.files.size() != 2) return usage("convert needs IN and OUT, or FILE... --to EXT");
    if (a.files[1] == "-") return usage("convert: output - needs --to EXT for its format");
    if (a.files[0] == "-" && a.options.from.empty()) {
      return usage("convert: standard input needs --from EXT for its format");
    }
    return convert_file(a.files[0], a.files[1], false, "", a.options);
  }
  const std::string upper_ext = extension_option(a.to);
  if (upper_ext.empty()) return usage("convert: --to needs an extension such as wk1");
  const std::string unwritten = unwritten_format(upper_ext);
  if (!unwritten.empty()) return usage("convert: --to " + a.to + ": " + unwritten);
  std::string ext = a.to;
  if (ext[0] != '.') ext = "." + ext;
  // "IN -" with --to: the one input to standard output.
  bool to_stdout = a.has_out_dir && a.out_dir == "-";
  if (!a.has_out_dir && a.files.size() == 2 && a.files[1] == "-") {
    a.files.pop_back();
    to_stdout = true;
  }
  if (a.files.empty()) return usage("convert: no file given");
  if (to_stdout) {
    if (a.files.size() != 1) return usage("convert: standard output takes one file");
    if (!a.manifest.empty())
      return usage("convert: --manifest goes with files, not standard output");
    if (a.files[0] == "-" && a.options.from.empty()) {
      return usage("convert: standard input needs --from EXT for its format");
    }
    if (archive_folder(a.files[0]))
      return usage("convert: standard output takes one file, not a folder");
    return convert_file(a.files[0], "", true, upper_ext, a.options);
  }
  for (const std::string& f : a.files) {
    if (f == "-") {
      return usage("convert: standard input goes with an output: convert - OUT --from EXT");
    }
  }
  BatchOptions batch;
  batch.convert = a.options;
  batch.names = a.files;
  batch.ext = ext;
  batch.out_dir = a.out_dir;
  batch.jobs = a.jobs;
  batch.manifest = a.manifest;
  batch.resume = a.resume;
  batch.relative = a.relative;
  batch.summary = a.files.size() > 1 || !a.manifest.empty() ||
                  std::any_of(a.files.begin(), a.files.end(), archive_folder);
  batch.options_text = "--to " + a.to + (a.has_out_dir ? " -o " + a.out_dir : "") + a.shaping;
  return convert_batch(batch);
}

int dump(const std::vector<std::string>& args) {
  if (wants_help(args)) return show_help();
  Arguments a;
  std::string error = parse(args, Command::kDump, &a);
  if (!error.empty()) return usage("dump: " + error);
  if (a.files.size() != 1) return usage("dump needs one FILE");
  if (a.files[0] == "-" && a.options.from.empty()) {
    return usage("dump: standard input needs --from EXT for its format");
  }
  return dump_file(a.files[0], a.options);
}

// The terminal's width for show: its window size, else $COLUMNS; no limit
// when standard output is no terminal and $COLUMNS is not set.
size_t terminal_width() {
  winsize size{};
  if (isatty(1) && ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  const char* columns = std::getenv("COLUMNS");
  if (columns != nullptr) {
    const long n = std::strtol(columns, nullptr, 10);
    if (n > 0 && n < 100000) return static_cast<size_t>(n);
  }
  return isatty(1) ? 80 : 0;
}

int show(const std::vector<std::string>& args) {
  if (wants_help(args)) return show_help();
  Arguments a;
  std::string error = parse(args, Command::kShow, &a);
  if (!error.empty()) return usage("show: " + error);
  if (a.files.empty() || a.files.size() > 2) return usage("show needs FILE and at most a RANGE");
  if (a.files[0] == "-") return usage("show: standard input is not read; name a file");
  return show_file(a.files[0], a.files.size() == 2 ? a.files[1] : "", terminal_width(), a.options);
}

int check(const std::vector<std::string>& args) {
  if (wants_help(args)) return show_help();
  Arguments a;
  std::string error = parse(args, Command::kCheck, &a);
  if (!error.empty()) return usage("check: " + error);
  if (a.files.size() != 1) return usage("check needs one FILE");
  if (a.files[0] == "-") return usage("check: standard input is not read; name a file");
  return check_file(a.files[0], a.options);
}

// The commands of the first word, for the nearest to a mistyped one.
const char* const kCommandWords[] = {"convert", "dump", "show", "check", "formats", "manifest"};

// The edits (a letter put in, taken out or changed, or two neighbours
// swapped) from `a` to `b`, `a` taken in any case.
size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  const auto letter = [&a](size_t i) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(a[i])));
  };
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t same = letter(i - 1) == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + same});
      if (i > 1 && j > 1 && letter(i - 1) == b[j - 2] && letter(i - 2) == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// "unknown command conver (did you mean convert?)": the nearest command
// named when it is at most two edits away (one for a word of four letters
// or fewer).
std::string unknown_command(const std::string& word) {
  std::string nearest;
  size_t best = 0;
  for (const char* command : kCommandWords) {
    const size_t d = edit_distance(word, command);
    if (nearest.empty() || d < best) {
      nearest = command;
      best = d;
    }
  }
  const size_t close = word.size() <= 4 ? 1 : 2;
  std::string text = "unknown command " + word;
  if (best <= close) return text + " (did you mean " + nearest + "?)";
  return text + " (and no file of that name to run as a session script)";
}

int run_lines(std::istream& in, bool prompt) {
  host::Session s(all_addins(), false);
  tolva::Interpreter commands(s);
  bool ok = true;
  std::string line;
  for (;;) {
    if (prompt) {
      pc::dos::finish_console_line();
      std::fputs("tolva> ", stdout);
      std::fflush(stdout);
    }
    if (!std::getline(in, line)) break;
    std::fflush(stdout);
    if (!commands.command(line)) ok = false;
    std::fflush(stdout);
    if (s.quit_requested()) break;
  }
  if (prompt) std::fputs("\n", stdout);
  return ok ? 0 : 1;
}

int run_commands(const std::vector<std::string>& commands) {
  host::Session s(all_addins(), false);
  tolva::Interpreter interpreter(s);
  bool ok = true;
  for (const std::string& c : commands) {
    if (!interpreter.command(c)) ok = false;
    if (s.quit_requested()) break;
  }
  std::fflush(stdout);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  linux_files::fail_writes_past_size_limit();
  std::vector<std::string> args(argv + 1, argv + argc);
  // --encoding NAME before everything else: the code page of a session's
  // dump and import (convert, dump and show take it among their options).
  if (!args.empty() && (args[0] == "--encoding" || args[0].rfind("--encoding=", 0) == 0)) {
    if (args[0] == "--encoding" && args.size() < 2) return usage("--encoding needs a code page");
    const std::string name = args[0] == "--encoding" ? args[1] : args[0].substr(11);
    tolva::TextSettings text;
    std::string error = encoding_option(name, &text);
    if (!error.empty()) return usage(error);
    tolva::Charset charset;
    if (!charset.load(*text.encoding, &error)) {
      std::fprintf(stderr, "tolva: %s\n", error.c_str());
      return 1;
    }
    tolva::set_text_charset(charset);
    args.erase(args.begin(), args.begin() + (args[0] == "--encoding" ? 2 : 1));
    if (!args.empty() && (args[0] == "convert" || args[0] == "dump" || args[0] == "show")) {
      args.insert(args.begin() + 1, "--encoding=" + name);
    }
  }
  if (args.empty()) return run_lines(std::cin, isatty(0) != 0);
  if (args[0] == "--help" || args[0] == "-h") return show_help();
  if (args[0] == "--version")
    return print_text("tolva (Tolvacalc companion suite) " TOLVA_VERSION "\n");
  if (args[0] == "convert") return convert(args);
  if (args[0] == "manifest") return manifest_command(args);
  if (args[0] == "dump") return dump(args);
  if (args[0] == "show") return show(args);
  if (args[0] == "check") return check(args);
  if (args[0] == "formats") {
    if (args.size() != 1) return usage("formats takes no arguments");
    return print_text(formats_table());
  }
  if (args[0] == "-c") {
    std::vector<std::string> commands;
    for (size_t i = 0; i < args.size(); i += 2) {
      if (args[i] != "-c") return usage("after -c CMD only more -c CMD may follow");
      if (i + 1 >= args.size()) return usage("-c needs a command");
      commands.push_back(args[i + 1]);
    }
    return run_commands(commands);
  }
  // "--" ends the options: a script named like one follows it.
  const bool after_dashes = args[0] == "--";
  if (args[0] == "--") {
    args.erase(args.begin());
    if (args.empty()) return run_lines(std::cin, isatty(0) != 0);
  } else if (args[0] != "-" && args[0][0] == '-') {
    return usage("unknown option " + args[0]);
  }
  // A first word that is no file is a command tolva does not know.
  struct stat st;
  if (!after_dashes && args[0] != "-" && ::stat(args[0].c_str(), &st) != 0) {
    return usage(unknown_command(args[0]));
  }
  if (args.size() != 1) return usage("one session script at most");
  if (args[0] == "-") return run_lines(std::cin, isatty(0) != 0);
  if (::stat(args[0].c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return usage(args[0] + ": a directory, not a session script");
  }
  std::ifstream file(args[0]);
  if (!file) {
    std::fprintf(stderr, "tolva: %s: %s\n", args[0].c_str(), std::strerror(errno));
    return 2;
  }
  return run_lines(file, false);
}
