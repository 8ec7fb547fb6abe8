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

const addin::Program* program_for(const std::vector<const addin::Program*>& programs,
                                  const std::string& extension) {
  for (const addin::Program* p : programs) {
    if (p->face && addin::find_format(*p->face, extension)) return p;
  }
  return nullptr;
}

}  // namespace tolva
