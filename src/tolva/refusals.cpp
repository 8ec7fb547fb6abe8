#include "tolva/refusals.h"

#include "tolva/faces.h"
#include "tolva/file_probe.h"
#include "tolva/formats.h"

namespace tolva {
namespace {

// No resident add-in took the request: the one of this build that would
// have, when it is not resident, else why none does.
std::string none_took(const host::Session& s, const std::string& path, bool loading) {
  const addin::Program* p = program_for(s.programs(), extension_of(path));
  const addin::FileFormat* f = format_for(extension_of(path));
  // An add-in that takes only some names of its extension was asked, and
  // refused the name.
  if (p && (loading || p->save != nullptr) && !(f && f->names)) {
    const std::string what = loading ? describe_file(path) : "";
    return (what.empty() ? "" : what + "; ") + "no resident add-in takes files named " +
           extension_of(path) + " (" + p->name + " does: run " + p->name + " first)";
  }
  return no_addin(s.programs(), path, loading);
}

}  // namespace

std::string load_failure(const host::Session& s, const std::string& path, size_t requests_before) {
  std::string reason = unreadable_reason(path);
  if (!reason.empty()) return reason;
  if (s.host_requests().size() > requests_before) return none_took(s, path, true);
  const addin::Program* p = program_for(s.programs(), extension_of(path));
  return load_refusal(path, p ? addin::last_load(*p) : addin::LoadRecord{});
}

std::string save_failure(const host::Session& s, const std::string& path, size_t requests_before) {
  if (s.host_requests().size() > requests_before) return none_took(s, path, false);
  return save_refusal(path, s.view());
}

}  // namespace tolva
