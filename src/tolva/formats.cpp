#include "tolva/formats.h"

#include "tolva/file_probe.h"
#include "tolva/writers.h"

namespace tolva {

std::vector<Format> formats(const std::vector<const addin::Program*>& programs) {
  std::vector<Format> list;
  for (const addin::Program* p : programs) {
    for (uint8_t i = 0; p->face && i < p->face->format_count; ++i) {
      const addin::FileFormat& f = p->face->formats[i];
      list.push_back(Format{f.extension, p->name, true, p->save != nullptr, f.description, f.names,
                            f.companion, f.companion_is});
    }
  }
  for (const Writer* w : writers()) {
    if (w->extension != nullptr && writer_available(*w)) {
      list.push_back(Format{w->extension, "tolva", w->reads, true, w->what});
    }
  }
  return list;
}

std::string no_addin(const std::vector<const addin::Program*>& programs, const std::string& path,
                     bool loading) {
  const std::string ext = extension_of(path);
  const std::string what = loading ? describe_file(path) : "";
  std::string reason = what.empty() ? "" : what + "; ";
  if (ext.empty()) return reason + "a name without an extension names no format (tolva --help)";
  const std::vector<Format> all = formats(programs);
  const Format* f = nullptr;
  for (const Format& each : all) {
    if (f == nullptr && ext == each.extension) f = &each;
  }
  if (f && loading && !f->loads) return reason + "files named " + ext + " are not read";
  if (f && loading && f->loads && f->names) {
    return reason + f->addin + " reads only " + f->names +
           (f->companion ? std::string(", each with its ") + f->companion : "");
  }
  if (f && !loading && !f->saves) {
    return reason + "files named " + ext + " are read only (" + f->addin + " does not save)";
  }
  return reason + "no add-in " + (loading ? "reads" : "writes") + " files named " + ext +
         " (tolva --help lists the formats)";
}

}  // namespace tolva
