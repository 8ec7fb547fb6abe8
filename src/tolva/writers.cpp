#include "tolva/writers.h"

#include <cstdio>

#include "tolva/file_probe.h"
#include "tolva/loss_report.h"

namespace tolva {

// The writers, one entry each (defined in src/tolva/writers/); the
// add-ins' saves last, as they take every name no other writer has.
extern const Writer kCsvWriter;
extern const Writer kTsvWriter;
extern const Writer kXlsxWriter;
extern const Writer kJsonlWriter;
extern const Writer kShowWriter;
extern const Writer kAddinWriter;

namespace {

const Writer* const kWriters[] = {
    &kCsvWriter, &kTsvWriter, &kXlsxWriter, &kJsonlWriter, &kShowWriter, &kAddinWriter,
};

}  // namespace

std::span<const Writer* const> writers() {
  return kWriters;
}

const Writer* find_writer(const std::string& name) {
  for (const Writer* w : kWriters) {
    if (name == w->name) return w;
  }
  return nullptr;
}

const Writer& writer_for(const std::string& path) {
  const std::string ext = extension_of(path);
  for (const Writer* w : kWriters) {
    if (w->extension != nullptr && ext == w->extension) return *w;
  }
  return kAddinWriter;
}

bool writer_available(const Writer& writer) {
  return writer.available == nullptr || writer.available();
}

bool session_save(host::Session& session, const Writer& writer, const std::string& name,
                  bool report) {
  if (!session.host_resident()) {
    std::fputs("Tolvacalc is not resident.\n", stdout);
    return false;
  }
  WriteRequest request;
  request.session = &session;
  request.path = name;
  LossReport losses;
  WriteResult result;
  const bool ok = writer.write(request, &losses, &result);
  std::fputs(ok ? "ok\n" : "failed\n", stdout);
  if (!ok) {
    // The reason as tolva convert gives it, on standard error.
    std::fflush(stdout);
    std::fprintf(stderr, "tolva: %s: %s\n", name.c_str(), result.why.c_str());
  }
  if (ok && report) {
    for (const std::string& l : losses.lines()) {
      std::printf("warning: %s: %s\n", name.c_str(), l.c_str());
    }
  }
  return ok;
}

bool write_standard_output(const std::string& text, WriteResult* result) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) {
    return true;
  }
  result->why = "cannot write to standard output";
  return false;
}

}  // namespace tolva
