// The manifest of a batch conversion: JSON Lines, a first line naming the
// run, then one line per input file saying what became of it. Lines are
// appended whole, each in one write, as the files finish; a line cut short
// by a power cut is never read as a record (a reader stops at the last
// line end) and a resumed run cuts it away before it appends. At the end of
// a run the manifest is rewritten in the order of the inputs, so that it is
// the same whatever the order the files finished in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolva::archive {

// What became of a file.
enum class Outcome { kConverted, kConvertedWithLosses, kRefused, kSkipped };
const char* outcome_name(Outcome outcome);  // "converted", "converted with losses", ...
bool outcome_from_name(const std::string& name, Outcome* outcome);

struct LossLine {
  std::string kind;                 // "labels_cut"
  uint64_t count = 0;               // how many
  std::vector<std::string> places;  // the first few ("A1 (300 to 239 characters)")
  std::string side;                 // "load" or "save"
  std::string text;                 // the report's line, as printed
};

struct Record {
  std::string path;
  uint64_t size = 0;
  std::string sha256;      // "" when the file could not be read
  std::string identified;  // the reader's extension ("WK1"), "" for none
  std::string what;        // what the file is, in words
  std::string output;      // "" when nothing was written
  std::string output_sha256;
  int64_t cells_loaded = -1;  // -1: not loaded
  int64_t cells_saved = -1;
  std::vector<LossLine> losses;
  std::vector<std::string> warnings;
  std::string reason;  // why it was refused or skipped
  Outcome outcome = Outcome::kRefused;
  int status = 0;  // the exit status of its conversion
  double seconds = 0;
};

struct RunLine {
  std::string version;              // tolva's
  std::string start;                // "2027-01-03T00:17:54Z"
  std::vector<std::string> inputs;  // the names given
  std::string options;              // the options that shape the outputs, as one text
  std::vector<std::string> merged;  // for a merged manifest: the manifests it joins
};

std::string to_line(const Record& r);  // one JSON object and "\n"
std::string to_line(const RunLine& r);
// Reads one line (without its line end); false when it is no record.
bool from_line(const std::string& line, Record* r);
bool from_line(const std::string& line, RunLine* r);

// A manifest as read: its run line and its records in file order.
struct Manifest {
  bool has_run = false;
  RunLine run;
  std::vector<Record> records;
  uint64_t whole_bytes = 0;            // the bytes up to the end of the last whole line
  std::vector<std::string> bad_lines;  // "line 7: not a record"
};

// Reads the manifest at `path`; false with the reason when it cannot be
// read (a missing file is an empty manifest when `missing_ok`).
bool read_manifest(const std::string& path, bool missing_ok, Manifest* m, std::string* error);

// Appends whole lines to a manifest. open() creates it anew, or with `keep`
// keeps the first `keep_bytes` (the whole lines of an earlier run) and
// appends after them.
class ManifestWriter {
 public:
  ManifestWriter() = default;
  ~ManifestWriter();
  ManifestWriter(const ManifestWriter&) = delete;
  ManifestWriter& operator=(const ManifestWriter&) = delete;
  bool open(const std::string& path, bool keep, uint64_t keep_bytes, std::string* error);
  // One line in one write; its data synced to the disk at most once a second.
  bool append(const std::string& line, std::string* error);
  bool sync();
  void close();

 private:
  int fd_ = -1;
  int64_t last_sync_ = 0;
};

// Replaces the file at `path` with `text` whole: a new file beside it,
// synced, renamed over it, the folder synced.
bool replace_file(const std::string& path, const std::string& text, std::string* error);

// The manifests `inputs` joined into one text: one run line naming them,
// then every record, ordered by path; where a path is in more than one, the
// record of the manifest given last. False with the reason when a manifest
// cannot be read or their runs' options differ.
bool merge_manifests(const std::vector<std::string>& inputs, const std::string& version,
                     const std::string& start, std::string* text, std::string* error);

// The time now as "2027-01-03T00:17:54Z".
std::string utc_now();

}  // namespace tolva::archive
