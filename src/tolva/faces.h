// The faces of the add-ins (addin/face.h) as tolva finds them: every
// add-in folder's <name>_format library, listed at build time, so a new
// add-in needs no edit here.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "addin/face.h"
#include "addin/program.h"

namespace tolva {

// Every add-in's face of this build, in the order of their folders.
std::span<const addin::Face* const> faces();
// The face with a format of `extension` (upper-case, with its dot), or
// nullptr; and that format.
const addin::Face* face_for(const std::string& extension);
const addin::FileFormat* format_for(const std::string& extension);
// The family of the format of `extension` (upper-case, with its dot), so
// that tolva's own code for the family applies to its files; kNone when no
// face has the format.
addin::Family family_of(const std::string& extension);
// The extension of the first format of `family` among the faces, "" when
// none has one.
std::string family_extension(addin::Family family);
// The program of `programs` whose face has a format of `extension`, or
// nullptr.
const addin::Program* program_for(const std::vector<const addin::Program*>& programs,
                                  const std::string& extension);

}  // namespace tolva
