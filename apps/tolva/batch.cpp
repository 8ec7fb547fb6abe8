#include "batch.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "addins.h"
#include "linux_files/durable.h"
#include "tolva/archive/identify.h"
#include "tolva/archive/manifest.h"
#include "tolva/archive/pool.h"
#include "tolva/archive/sha256.h"
#include "tolva/archive/tree.h"
#include "tolva/file_probe.h"
#include "tolva/formats.h"

namespace ar = tolva::archive;

namespace {

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_signal = 0;

void on_signal(int signal) {
  g_signal = signal;
  g_stop = g_stop + 1;
}

// One input of the batch and what is planned for it.
struct Item {
  ar::TreeEntry entry;
  ar::Identity identity;
  std::string from;     // the format it is read as, when its name does not say it
  std::string output;   // "" when it is not converted
  std::string refusal;  // planned: why it is refused before any conversion
  std::string skip;     // why it is skipped
  bool convert = false;
  const ar::Record* earlier = nullptr;  // the earlier run's record, with --resume
};

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator<(const FileId& o) const {
    return device != o.device ? device < o.device : inode < o.inode;
  }
};

bool file_id(const std::string& path, FileId* id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  *id = {st.st_dev, st.st_ino};
  return true;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);  // with its slash
}

std::string name_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

std::string stem_of(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
}

std::string join(const std::string& dir, const std::string& rest) {
  if (dir.empty()) return rest;
  return dir.back() == '/' ? dir + rest : dir + "/" + rest;
}

// One spelling for every path of a file that may not exist yet.
std::string same_file_key(const std::string& path) {
  std::error_code error;
  const std::filesystem::path key = std::filesystem::weakly_canonical(path, error);
  return error ? path : key.string();
}

// The formats tolva converts, as tolva formats lists them.
const std::vector<tolva::Format>& known_formats() {
  static const std::vector<tolva::Format> kFormats = tolva::formats(all_addins());
  return kFormats;
}

// The format of the extension `ext`, or nullptr.
const tolva::Format* format_named(const std::string& ext) {
  for (const tolva::Format& f : known_formats()) {
    if (!ext.empty() && ext == f.extension) return &f;
  }
  return nullptr;
}

// The formats a name's extension says tolva reads.
bool read_by_name(const std::string& ext) {
  const tolva::Format* f = format_named(ext);
  return f && f->loads;
}

// Whether a file named with `ext` is taken as one tolva reads by its name
// alone: not when the format takes only some files of the extension.
bool claimed_by_name(const std::string& ext) {
  const tolva::Format* f = format_named(ext);
  return f && f->loads && f->names == nullptr;
}

// What a file named with `ext` is when it is read only with a file of
// another format beside it ("a key file, ..."); nullptr when it is not.
const char* companion_is(const std::string& ext) {
  for (const tolva::Format& f : known_formats()) {
    if (!ext.empty() && f.companion && ext == f.companion) return f.companion_is;
  }
  return nullptr;
}

// The path below the output folder of a file given with -R: as given,
// without a leading "/" or "./"; "" when it climbs out with "..".
std::string given_path(const std::string& path) {
  std::string p = path;
  while (!p.empty() && p[0] == '/') p.erase(0, 1);
  while (p.rfind("./", 0) == 0) p.erase(0, 2);
  for (size_t at = 0; at <= p.size();) {
    const size_t end = std::min(p.find('/', at), p.size());
    if (p.compare(at, end - at, "..") == 0) return "";
    at = end + 1;
  }
  return p;
}

// Whether another file of the folder of `path` has its name up to the
// extension and is one tolva converts (by its name, or by its content when
// `by_content`): the two outputs would have one name, so each takes its
// input's whole name ("budget.wk1.xlsx"). It depends only on the folder, so
// that runs that share out a tree's files name them alike.
bool has_twin(const std::string& path, bool by_content) {
  const std::string folder = folder_of(path);
  const std::string name = name_of(path);
  const std::string stem = stem_of(name);
  std::error_code error;
  std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string other = it->path().filename().string();
    if (other == name || stem_of(other) != stem || other.size() == stem.size()) continue;
    std::error_code type_error;
    if (!it->is_regular_file(type_error) || it->is_symlink(type_error)) continue;
    const std::string ext = tolva::extension_of(other);
    if (claimed_by_name(ext)) return true;
    ar::Identity identity;
    std::string why;
    if (by_content && ar::identify(folder + other, &identity, &why) && !identity.format.empty()) {
      return true;
    }
  }
  return false;
}

// What each input is and where its output goes.
void plan(const BatchOptions& o, std::vector<Item>* items) {
  std::set<FileId> inputs;
  std::map<FileId, std::string> first_named;
  for (Item& it : *items) {
    const ar::TreeEntry& e = it.entry;
    if (!e.skipped.empty()) {
      (e.failed ? it.refusal : it.skip) = e.skipped;
      continue;
    }
    std::string error;
    if (!ar::identify(e.path, &it.identity, &error)) {
      std::string why = tolva::unreadable_reason(e.path);
      it.refusal = why.empty() ? error : why;
      continue;
    }
    FileId id;
    if (file_id(e.path, &id)) {
      const auto [at, added] = first_named.emplace(id, e.path);
      if (!added) {
        it.skip = "the same file as " + at->second + ", converted once";
        continue;
      }
      inputs.insert(id);
    }
    const std::string ext = tolva::extension_of(e.path);
    const std::string& found = it.identity.format;
    if (!o.convert.from.empty()) {
      it.from = o.convert.from;
    } else if (e.given && read_by_name(ext)) {
      // A file named as a format tolva reads is read as that format.
    } else if (!found.empty()) {
      if (found != ext) it.from = found;
    } else if (claimed_by_name(ext)) {
      // Named as ours but not what the name says: the conversion says why.
    } else if (const char* alone = companion_is(ext)) {
      it.skip = alone;
      continue;
    } else {
      it.skip = it.identity.what.empty() ? "not a file of a format tolva reads"
                                         : it.identity.what + ", not a format tolva reads";
      continue;
    }
    const std::string name = stem_of(name_of(e.path)) + o.ext;
    if (o.out_dir.empty()) {
      it.output = folder_of(e.path) + name;
    } else if (!e.given) {
      it.output = join(o.out_dir, folder_of(e.relative) + name);
    } else if (o.relative) {
      const std::string below = given_path(e.path);
      if (below.empty()) {
        it.refusal = "-R takes no path that climbs out with \"..\"";
        continue;
      }
      it.output = join(o.out_dir, folder_of(below) + name);
    } else {
      it.output = join(o.out_dir, name);
    }
    it.convert = true;
    if (has_twin(e.path, o.convert.from.empty())) {
      it.output = folder_of(it.output) + name_of(e.path) + o.ext;
    }
  }
  // Outputs that would still be one file, or would be an input: named with the
  // input's whole name ("budget.wk1.xlsx"), and then with a number, until
  // each is a file of its own. An output that is its own input is refused.
  for (Item& it : *items) {
    if (!it.convert) continue;
    FileId out_id, in_id;
    if (file_id(it.output, &out_id) && file_id(it.entry.path, &in_id) && !(out_id < in_id) &&
        !(in_id < out_id)) {
      it.refusal = "not converted: the output " + it.output + " is this file itself";
      it.convert = false;
    }
  }
  std::map<std::string, std::vector<Item*>> by_output;
  for (Item& it : *items) {
    if (it.convert) by_output[same_file_key(it.output)].push_back(&it);
  }
  std::set<std::string> taken;
  for (auto& [key, group] : by_output) {
    FileId out_id;
    const bool is_input = file_id(group[0]->output, &out_id) && inputs.count(out_id) > 0;
    if (group.size() == 1 && !is_input) taken.insert(key);
  }
  for (auto& [key, group] : by_output) {
    FileId out_id;
    const bool is_input = file_id(group[0]->output, &out_id) && inputs.count(out_id) > 0;
    if (group.size() == 1 && !is_input) continue;
    for (Item* it : group) {
      const std::string folder = folder_of(it->output);
      const std::string whole = name_of(it->entry.path);
      std::string candidate = folder + whole + o.ext;
      for (int n = 2; taken.count(same_file_key(candidate)) > 0 ||
                      (file_id(candidate, &out_id) && inputs.count(out_id) > 0);
           ++n) {
        candidate = folder + whole + "-" + std::to_string(n) + o.ext;
      }
      taken.insert(same_file_key(candidate));
      it->output = candidate;
    }
  }
}

void fill_losses(const std::vector<tolva::LossReport::Kind>& kinds, const char* side,
                 ar::Record* r) {
  for (const tolva::LossReport::Kind& k : kinds) {
    r->losses.push_back({k.key, k.count, k.places, side, k.line});
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The record of an item that is not converted.
ar::Record plain_record(const Item& it) {
  ar::Record r;
  r.path = it.entry.path;
  r.identified = it.identity.format.empty() ? "" : it.identity.format.substr(1);
  r.what = it.identity.what;
  if (!it.entry.failed && it.entry.skipped.empty()) {
    std::string error;
    unsigned long long size = 0;
    if (ar::sha256_file(it.entry.path, &r.sha256, &size, &error)) r.size = size;
  }
  r.reason = it.refusal.empty() ? it.skip : it.refusal;
  r.outcome = it.refusal.empty() ? ar::Outcome::kSkipped : ar::Outcome::kRefused;
  r.status = it.refusal.empty() ? 0 : 1;
  return r;
}

// Whether the earlier run's record still stands for the file: it
// converted, the file is the same (size and SHA-256), and the output still
// has its SHA-256.
bool still_stands(const ar::Record& earlier, const Item& it, const std::string& sha,
                  uint64_t size) {
  if (earlier.outcome != ar::Outcome::kConverted &&
      earlier.outcome != ar::Outcome::kConvertedWithLosses) {
    return false;
  }
  if (earlier.sha256 != sha || earlier.size != size || earlier.output != it.output) return false;
  std::string out_sha, error;
  return ar::sha256_file(it.output, &out_sha, nullptr, &error) && out_sha == earlier.output_sha256;
}

// In the child: converts one item and sets its record as a manifest line.
int convert_item(const Item& it, const ConvertOptions& options, std::string* line) {
  const auto start = std::chrono::steady_clock::now();
  ar::Record r;
  r.path = it.entry.path;
  r.identified = it.identity.format.empty() ? "" : it.identity.format.substr(1);
  r.what = it.identity.what;
  std::string error;
  unsigned long long size = 0;
  if (!ar::sha256_file(it.entry.path, &r.sha256, &size, &error)) {
    std::fprintf(stderr, "tolva: %s: %s\n", r.path.c_str(), error.c_str());
    r.reason = error;
    r.status = 1;
    r.seconds = seconds_since(start);
    *line = ar::to_line(r);
    return 1;
  }
  r.size = size;
  if (it.earlier && still_stands(*it.earlier, it, r.sha256, r.size)) {
    *line = "=" + ar::to_line(*it.earlier);  // kept from the earlier run
    return it.earlier->status;
  }
  std::error_code made;
  const std::string folder = folder_of(it.output);
  if (!folder.empty()) std::filesystem::create_directories(folder, made);
  // The output is synced before it takes its name, as every save is; its
  // folder is noted in a batch that this process never ends (it leaves
  // with _exit), and the parent syncs each folder once after the last file.
  static linux_files::FolderSyncBatch* const deferred = new linux_files::FolderSyncBatch;
  (void)deferred;
  ConvertOptions own = options;
  own.from = it.from;
  ConvertReport report;
  r.status = convert_file(it.entry.path, it.output, false, "", own, &report);
  r.cells_loaded = report.cells_loaded;
  r.cells_saved = report.cells_saved;
  r.warnings = report.warnings;
  fill_losses(report.load_losses, "load", &r);
  fill_losses(report.save_losses, "save", &r);
  if (report.cells_saved >= 0) {
    r.output = it.output;
    unsigned long long out_size = 0;
    ar::sha256_file(it.output, &r.output_sha256, &out_size, &error);
    r.outcome = r.losses.empty() ? ar::Outcome::kConverted : ar::Outcome::kConvertedWithLosses;
  } else {
    r.reason = report.reason;
    r.outcome = ar::Outcome::kRefused;
  }
  r.seconds = seconds_since(start);
  *line = ar::to_line(r);
  return r.status;
}

// The progress line: files and bytes done of the total, failures, the
// time gone and the time left at this pace.
class Progress {
 public:
  Progress(bool shown, size_t files, unsigned long long bytes)
      : shown_(shown), files_(files), bytes_(bytes), start_(std::chrono::steady_clock::now()) {}
  void done(unsigned long long bytes, bool failed) {
    ++files_done_;
    bytes_done_ += bytes;
    if (failed) ++failed_;
  }
  void draw(bool now) {
    if (!shown_) return;
    const auto t = std::chrono::steady_clock::now();
    if (!now && t - last_ < std::chrono::milliseconds(100)) return;
    last_ = t;
    const double gone = std::chrono::duration<double>(t - start_).count();
    std::string line = "tolva: " + std::to_string(files_done_) + "/" + std::to_string(files_) +
                       " files, " + megabytes(bytes_done_) + "/" + megabytes(bytes_) + ", " +
                       std::to_string(failed_) + " failed, " + clock(gone);
    if (bytes_done_ > 0 && bytes_done_ < bytes_) {
      line += ", about " +
              clock(gone * static_cast<double>(bytes_ - bytes_done_) /
                    static_cast<double>(bytes_done_)) +
              " left";
    }
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
  }
  // Clears the line before other text is printed.
  void clear() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
  }

 private:
  static std::string megabytes(unsigned long long bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
  }
  static std::string clock(double seconds) {
    const long s = static_cast<long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
  }
  bool shown_;
  size_t files_;
  unsigned long long bytes_;
  std::chrono::steady_clock::time_point start_, last_;
  size_t files_done_ = 0, failed_ = 0;
  unsigned long long bytes_done_ = 0;
  bool drawn_ = false;
};

unsigned long long size_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
}

}  // namespace

int convert_batch(const BatchOptions& o) {
  // The earlier run's records, when resuming.
  ar::Manifest earlier;
  std::string error;
  if (!o.manifest.empty() && o.resume) {
    if (!ar::read_manifest(o.manifest, true, &earlier, &error)) {
      std::fprintf(stderr, "tolva: %s: %s\n", o.manifest.c_str(), error.c_str());
      return 1;
    }
    if (!earlier.bad_lines.empty()) {
      std::fprintf(stderr, "tolva: %s: %s; --resume goes on only from a manifest of tolva's\n",
                   o.manifest.c_str(), earlier.bad_lines.front().c_str());
      return 2;
    }
    if (earlier.has_run && earlier.run.options != o.options_text) {
      std::fprintf(stderr,
                   "tolva: %s: the earlier run had other options (%s); --resume goes on only "
                   "with the same\n",
                   o.manifest.c_str(), earlier.run.options.c_str());
      return 2;
    }
  }
  std::map<std::string, const ar::Record*> earlier_by_path;
  for (const ar::Record& r : earlier.records) earlier_by_path[r.path] = &r;

  // The output folder and the manifest exist before the walk, so that the
  // walk leaves them out.
  std::error_code made;
  if (!o.out_dir.empty()) std::filesystem::create_directories(o.out_dir, made);
  ar::ManifestWriter writer;
  ar::RunLine run;
  run.version = TOLVA_VERSION;
  run.start = ar::utc_now();
  run.inputs = o.names;
  run.options = o.options_text;
  if (!o.manifest.empty()) {
    if (!writer.open(o.manifest, o.resume, earlier.whole_bytes, &error) ||
        ((!o.resume || earlier.whole_bytes == 0) && !writer.append(ar::to_line(run), &error))) {
      std::fprintf(stderr, "tolva: %s: %s\n", o.manifest.c_str(), error.c_str());
      return 1;
    }
  }
  std::vector<std::string> excluded;
  if (!o.out_dir.empty()) excluded.push_back(o.out_dir);
  if (!o.manifest.empty()) excluded.push_back(o.manifest);
  std::vector<Item> items;
  for (ar::TreeEntry& e : ar::walk(o.names, excluded)) items.push_back(Item{std::move(e)});
  plan(o, &items);

  std::vector<size_t> tasks;  // the items converted, by index
  unsigned long long total_bytes = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].convert) continue;
    const auto found = earlier_by_path.find(items[i].entry.path);
    if (found != earlier_by_path.end()) items[i].earlier = found->second;
    tasks.push_back(i);
    total_bytes += size_of(items[i].entry.path);
  }

  std::vector<ar::Record> records(items.size());
  std::vector<bool> have(items.size(), false);
  // What each item printed, shown in the order of the items.
  std::vector<std::pair<std::string, std::string>> printed(items.size());
  size_t next_shown = 0;
  Progress progress(isatty(2) && !o.convert.quiet, tasks.size(), total_bytes);
  const bool stdout_terminal = isatty(1) != 0;
  auto show_ready = [&]() {
    while (next_shown < items.size() && have[next_shown]) {
      const auto& [out, err] = printed[next_shown];
      // The progress line gives way to text that goes to the terminal.
      if (!err.empty() || (!out.empty() && stdout_terminal)) progress.clear();
      std::fwrite(out.data(), 1, out.size(), stdout);
      std::fflush(stdout);
      std::fwrite(err.data(), 1, err.size(), stderr);
      std::fflush(stderr);
      ++next_shown;
    }
  };
  bool manifest_ok = true;
  auto keep = [&](size_t i, const ar::Record& r, bool append) {
    records[i] = r;
    have[i] = true;
    if (append && manifest_ok && !o.manifest.empty() && !writer.append(ar::to_line(r), &error)) {
      progress.clear();
      std::fprintf(stderr, "tolva: %s: %s\n", o.manifest.c_str(), error.c_str());
      manifest_ok = false;
    }
  };
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].convert) continue;
    const ar::Record r = plain_record(items[i]);
    if (!items[i].refusal.empty()) {
      printed[i].second = "tolva: " + items[i].entry.path + ": " + items[i].refusal + "\n";
    }
    keep(i, r, true);
  }
  show_ready();

  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  struct sigaction old_int {
  }, old_term{}, old_hup{};
  sigaction(SIGINT, &action, &old_int);
  sigaction(SIGTERM, &action, &old_term);
  sigaction(SIGHUP, &action, &old_hup);

  const unsigned jobs = o.jobs ? o.jobs : ar::processor_count();
  const bool ran = ar::run_tasks(
      tasks.size(), jobs,
      [&](size_t t, std::string* result) {
        return convert_item(items[tasks[t]], o.convert, result);
      },
      [&](size_t t, const ar::TaskEnd& end) {
        const size_t i = tasks[t];
        ar::Record r;
        bool kept_earlier = false;
        std::string line = end.result;
        if (!line.empty() && line[0] == '=') {
          kept_earlier = true;
          line.erase(0, 1);
        }
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (end.signal != 0 || !ar::from_line(line, &r)) {
          r = plain_record(items[i]);
          r.reason = end.signal ? std::string("the conversion was ended by a signal (") +
                                      ::strsignal(end.signal) + ")"
                                : "the conversion ended without a record";
          r.outcome = ar::Outcome::kRefused;
          r.status = 1;
          printed[i].second = end.err + "tolva: " + items[i].entry.path + ": " + r.reason + "\n";
        } else {
          printed[i] = {end.out, end.err};
        }
        progress.done(size_of(items[i].entry.path), r.outcome == ar::Outcome::kRefused);
        keep(i, r, !kept_earlier);
        show_ready();
        progress.draw(false);
      },
      [&]() { progress.draw(false); }, &g_stop, &error);
  progress.clear();
  show_ready();
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  sigaction(SIGHUP, &old_hup, nullptr);
  if (!ran) std::fprintf(stderr, "tolva: %s\n", error.c_str());

  size_t counts[4] = {};
  size_t missing = 0;
  int status = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!have[i]) {
      ++missing;
      continue;
    }
    ++counts[static_cast<int>(records[i].outcome)];
    if (records[i].status != 0) status = 1;
  }
  const bool stopped = g_stop != 0 || missing > 0;
  // Each folder that got an output synced once (the children leave that to
  // this process).
  std::set<std::string> folders;
  for (size_t i = 0; i < items.size(); ++i) {
    if (have[i] && !records[i].output.empty() &&
        folders.insert(same_file_key(folder_of(records[i].output) + ".")).second) {
      linux_files::sync_folder_of(records[i].output);
    }
  }
  if (!o.manifest.empty()) {
    if (stopped) {
      writer.sync();
    } else if (manifest_ok) {
      // The whole manifest in the order of the inputs, then the records of
      // an earlier run's other files.
      writer.close();
      std::string text = ar::to_line(run);
      std::set<std::string> paths;
      for (const ar::Record& r : records) {
        text += ar::to_line(r);
        paths.insert(r.path);
      }
      for (const ar::Record& r : earlier.records) {
        if (paths.insert(r.path).second) text += ar::to_line(r);
      }
      if (!ar::replace_file(o.manifest, text, &error)) {
        std::fprintf(stderr, "tolva: %s: %s\n", o.manifest.c_str(), error.c_str());
        manifest_ok = false;
      }
    }
  }
  if (!manifest_ok) status = 1;
  if (o.summary && !o.convert.quiet) {
    for (ar::Outcome outcome : {ar::Outcome::kConverted, ar::Outcome::kConvertedWithLosses,
                                ar::Outcome::kRefused, ar::Outcome::kSkipped}) {
      std::printf("%s: %zu\n", ar::outcome_name(outcome), counts[static_cast<int>(outcome)]);
    }
    std::fflush(stdout);
  }
  if (stopped) {
    std::fprintf(stderr, "tolva: interrupted: %zu of %zu files not converted%s\n", missing,
                 items.size(),
                 o.manifest.empty() ? "" : "; the same command with --resume goes on");
    if (g_signal != 0) {
      const int signal = g_signal;
      ::signal(signal, SIG_DFL);
      ::raise(signal);
    }
    return 1;
  }
  return status;
}

int manifest_command(const std::vector<std::string>& args) {
  // args[0] "manifest", args[1] "merge".
  if (args.size() < 2 || args[1] != "merge") {
    std::fputs("tolva: manifest takes merge FILE... [-o OUT] (tolva --help explains)\n", stderr);
    return 2;
  }
  std::vector<std::string> inputs;
  std::string out;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 >= args.size()) {
        std::fputs("tolva: manifest merge: -o needs a file (tolva --help explains)\n", stderr);
        return 2;
      }
      out = args[++i];
    } else {
      inputs.push_back(args[i]);
    }
  }
  if (inputs.empty()) {
    std::fputs("tolva: manifest merge needs FILE... (tolva --help explains)\n", stderr);
    return 2;
  }
  std::string text, error;
  if (!ar::merge_manifests(inputs, TOLVA_VERSION, ar::utc_now(), &text, &error)) {
    std::fprintf(stderr, "tolva: manifest merge: %s\n", error.c_str());
    return 1;
  }
  if (out.empty() || out == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) {
      std::fputs("tolva: cannot write to standard output\n", stderr);
      return 1;
    }
    return 0;
  }
  if (!ar::replace_file(out, text, &error)) {
    std::fprintf(stderr, "tolva: %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
