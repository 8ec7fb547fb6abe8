#include "tolva/faces.h"

namespace tolva {

const addin::Face* face_for(const std::string& extension) {
  for (const addin::Face* f : faces()) {
    if (addin::find_format(*f, extension)) return f;
  }
  return nullptr;
}

const addin::FileFormat* format_for(const std::string& extension) {
  const addin::Face* f = face_for(extension);
  return f ? addin::find_format(*f, extension) : nullptr;
}

addin::Family family_of(const std::string& extension) {
  const addin::FileFormat* f = format_for(extension);
  return f ? f->family : addin::Family::kNone;
}

std::string family_extension(addin::Family family) {
  for (const addin::Face* f : faces()) {
    for (uint8_t i = 0; i < f->format_count; ++i) {
      if (f->formats[i].family == family) return f->formats[i].extension;
    }
  }
  return "";
}

const addin::Program* program_for(const std::vector<const addin::Program*>& programs,
                                  const std::string& extension) {
  for (const addin::Program* p : programs) {
    if (p->face && addin::find_format(*p->face, extension)) return p;
  }
  return nullptr;
}

}  // namespace tolva
