#include "tolva/archive/manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "linux_files/temporary.h"
#include "linux_files/write_all.h"
#include "tolva/json.h"

namespace tolva::archive {
namespace {

struct OutcomeName {
  Outcome outcome;
  const char* name;
};
const OutcomeName kOutcomeNames[] = {
    {Outcome::kConverted, "converted"},
    {Outcome::kConvertedWithLosses, "converted with losses"},
    {Outcome::kRefused, "refused"},
    {Outcome::kSkipped, "skipped"},
};

void put_key(std::string& out, const char* key) {
  out += out.back() == '{' ? "\"" : ",\"";
  out += key;
  out += "\":";
}

void put_text(std::string& out, const char* key, const std::string& value) {
  put_key(out, key);
  json::put_string(out, value);
}

void put_whole(std::string& out, const char* key, long long value) {
  put_key(out, key);
  out += std::to_string(value);
}

void put_texts(std::string& out, const char* key, const std::vector<std::string>& values) {
  put_key(out, key);
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    json::put_string(out, values[i]);
  }
  out += ']';
}

std::string text_of(const json::Value& v, const char* key) {
  const json::Value* m = v.get(key);
  return m && m->kind == json::Value::kString ? m->text : "";
}

bool whole_of(const json::Value& v, const char* key, long long* out) {
  const json::Value* m = v.get(key);
  if (!m || m->kind != json::Value::kNumber || m->number != std::floor(m->number)) return false;
  *out = static_cast<long long>(m->number);
  return true;
}

std::vector<std::string> texts_of(const json::Value& v, const char* key) {
  std::vector<std::string> out;
  const json::Value* m = v.get(key);
  if (!m || m->kind != json::Value::kArray) return out;
  for (const auto& item : m->items) {
    if (item->kind == json::Value::kString) out.push_back(item->text);
  }
  return out;
}

int64_t now_ms() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

const char* outcome_name(Outcome outcome) {
  for (const OutcomeName& o : kOutcomeNames) {
    if (o.outcome == outcome) return o.name;
  }
  return "refused";
}

bool outcome_from_name(const std::string& name, Outcome* outcome) {
  for (const OutcomeName& o : kOutcomeNames) {
    if (name == o.name) {
      *outcome = o.outcome;
      return true;
    }
  }
  return false;
}

std::string to_line(const Record& r) {
  std::string out = "{";
  put_text(out, "path", r.path);
  put_whole(out, "size", static_cast<long long>(r.size));
  put_text(out, "sha256", r.sha256);
  put_text(out, "identified_as", r.identified);
  put_text(out, "what", r.what);
  put_text(out, "outcome", outcome_name(r.outcome));
  put_text(out, "output", r.output);
  put_text(out, "output_sha256", r.output_sha256);
  put_whole(out, "cells_loaded", r.cells_loaded);
  put_whole(out, "cells_saved", r.cells_saved);
  put_key(out, "losses");
  out += '[';
  for (size_t i = 0; i < r.losses.size(); ++i) {
    const LossLine& l = r.losses[i];
    out += i ? ",{" : "{";
    put_text(out, "kind", l.kind);
    put_whole(out, "count", static_cast<long long>(l.count));
    put_texts(out, "first", l.places);
    put_text(out, "side", l.side);
    put_text(out, "text", l.text);
    out += '}';
  }
  out += ']';
  put_texts(out, "warnings", r.warnings);
  put_text(out, "reason", r.reason);
  put_whole(out, "status", r.status);
  put_key(out, "seconds");
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
  out += seconds;
  out += "}\n";
  return out;
}

std::string to_line(const RunLine& r) {
  std::string out = "{\"run\":{";
  put_text(out, "tolva", r.version);
  put_text(out, "start", r.start);
  put_texts(out, "inputs", r.inputs);
  put_text(out, "options", r.options);
  if (!r.merged.empty()) put_texts(out, "merged", r.merged);
  out += "}}\n";
  return out;
}

bool from_line(const std::string& line, Record* r) {
  json::Value v;
  if (!json::parse(line, &v) || v.kind != json::Value::kObject || !v.get("path")) return false;
  *r = Record{};
  r->path = text_of(v, "path");
  long long n = 0;
  if (!whole_of(v, "size", &n) || n < 0) return false;
  r->size = static_cast<uint64_t>(n);
  r->sha256 = text_of(v, "sha256");
  r->identified = text_of(v, "identified_as");
  r->what = text_of(v, "what");
  if (!outcome_from_name(text_of(v, "outcome"), &r->outcome)) return false;
  r->output = text_of(v, "output");
  r->output_sha256 = text_of(v, "output_sha256");
  if (whole_of(v, "cells_loaded", &n)) r->cells_loaded = n;
  if (whole_of(v, "cells_saved", &n)) r->cells_saved = n;
  if (const json::Value* losses = v.get("losses"); losses && losses->kind == json::Value::kArray) {
    for (const auto& item : losses->items) {
      if (item->kind != json::Value::kObject) return false;
      LossLine l;
      l.kind = text_of(*item, "kind");
      if (whole_of(*item, "count", &n) && n >= 0) l.count = static_cast<uint64_t>(n);
      l.places = texts_of(*item, "first");
      l.side = text_of(*item, "side");
      l.text = text_of(*item, "text");
      r->losses.push_back(l);
    }
  }
  r->warnings = texts_of(v, "warnings");
  r->reason = text_of(v, "reason");
  if (whole_of(v, "status", &n)) r->status = static_cast<int>(n);
  if (const json::Value* s = v.get("seconds"); s && s->kind == json::Value::kNumber) {
    r->seconds = s->number;
  }
  return true;
}

bool from_line(const std::string& line, RunLine* r) {
  json::Value v;
  if (!json::parse(line, &v) || v.kind != json::Value::kObject) return false;
  const json::Value* run = v.get("run");
  if (!run || run->kind != json::Value::kObject) return false;
  *r = RunLine{};
  r->version = text_of(*run, "tolva");
  r->start = text_of(*run, "start");
  r->inputs = texts_of(*run, "inputs");
  r->options = text_of(*run, "options");
  r->merged = texts_of(*run, "merged");
  return true;
}

bool read_manifest(const std::string& path, bool missing_ok, Manifest* m, std::string* error) {
  *m = Manifest{};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (missing_ok && errno == ENOENT) return true;
    *error = std::strerror(errno);
    return false;
  }
  std::string text;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    *error = "a read of it failed";
    return false;
  }
  size_t at = 0, number = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    ++number;
    const std::string line = text.substr(at, end - at);
    m->whole_bytes = end + 1;
    if (line.empty()) continue;
    if (number == 1) {
      if (from_line(line, &m->run)) {
        m->has_run = true;
        continue;
      }
    }
    Record r;
    if (from_line(line, &r)) {
      m->records.push_back(r);
    } else {
      m->bad_lines.push_back("line " + std::to_string(number) + ": not a record of a manifest");
    }
  }
  return true;
}

ManifestWriter::~ManifestWriter() {
  close();
}

bool ManifestWriter::open(const std::string& path, bool keep, uint64_t keep_bytes,
                          std::string* error) {
  close();
  fd_ =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (keep ? 0 : O_TRUNC), 0666);
  if (fd_ < 0) {
    *error = std::strerror(errno);
    return false;
  }
  // A line cut short at the end of an earlier run's manifest is cut away.
  if (keep && ::ftruncate(fd_, static_cast<off_t>(keep_bytes)) != 0) {
    *error = std::strerror(errno);
    close();
    return false;
  }
  last_sync_ = now_ms();
  return true;
}

bool ManifestWriter::append(const std::string& line, std::string* error) {
  if (!linux_files::write_all(fd_, line)) {
    *error = std::strerror(errno ? errno : EIO);
    return false;
  }
  const int64_t now = now_ms();
  if (now - last_sync_ >= 1000) {
    ::fdatasync(fd_);
    last_sync_ = now;
  }
  return true;
}

bool ManifestWriter::sync() {
  return fd_ < 0 || ::fdatasync(fd_) == 0;
}

void ManifestWriter::close() {
  if (fd_ >= 0) {
    ::fdatasync(fd_);
    ::close(fd_);
  }
  fd_ = -1;
}

bool replace_file(const std::string& path, const std::string& text, std::string* error) {
  // A temporary file of its own beside the manifest (see
  // linux_files/temporary.h): runs beside this one never share it, the
  // signals delete it, and it is synced before it takes the manifest's name.
  std::string temporary;
  const int fd = linux_files::create_temporary_file(path, "tolva", &temporary);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  const bool written = linux_files::write_all(fd, text);
  const int saved = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    *error = std::strerror(written ? errno : saved);
    linux_files::discard_temporary(temporary);
    return false;
  }
  if (const int failed = linux_files::commit_temporary_file(temporary, path)) {
    *error = std::strerror(failed);
    return false;
  }
  return true;
}

bool merge_manifests(const std::vector<std::string>& inputs, const std::string& version,
                     const std::string& start, std::string* text, std::string* error) {
  RunLine run;
  run.version = version;
  run.start = start;
  run.merged = inputs;
  bool first = true;
  std::map<std::string, std::string> lines;  // by path: ordered, the last given kept
  for (const std::string& input : inputs) {
    Manifest m;
    std::string why;
    if (!read_manifest(input, false, &m, &why)) {
      *error = input + ": " + why;
      return false;
    }
    if (!m.bad_lines.empty()) {
      *error = input + ": " + m.bad_lines.front();
      return false;
    }
    if (m.has_run) {
      if (first) {
        run.options = m.run.options;
        first = false;
      } else if (m.run.options != run.options) {
        *error =
            input + ": its run had other options (" + m.run.options + ", not " + run.options + ")";
        return false;
      }
      for (const std::string& name : m.run.inputs) {
        if (std::find(run.inputs.begin(), run.inputs.end(), name) == run.inputs.end()) {
          run.inputs.push_back(name);
        }
      }
    }
    for (const Record& r : m.records) lines[r.path] = to_line(r);
  }
  *text = to_line(run);
  for (const auto& [path, line] : lines) *text += line;
  return true;
}

std::string utc_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return out;
}

}  // namespace tolva::archive
