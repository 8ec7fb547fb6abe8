// The add-ins' faces as tolva finds them (generated in src/tolva) against
// the add-ins tolva starts (generated in apps/tolva): two lists made apart,
// which must name the same add-ins, each face answering for the formats its
// program has.
#include "tolva/faces.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "addin/support.h"

namespace {

// Every format an add-in of the tolva program lists (`tolva formats`) has
// its face in the library's list, and no face of the library is missing
// from the program.
TEST(Faces, TheProgramsFormatsAndTheLibrarysFacesAgree) {
  testing_support::TempDir dir;
  const testing_support::RunResult r =
      testing_support::run(dir.path(), "'" + std::string(SUITE_BIN_DIR) + "/tolva' formats");
  ASSERT_EQ(r.status, 0);
  std::istringstream lines(r.out);
  std::string line, ext, addin;
  size_t listed = 0;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    fields >> ext >> addin;
    if (addin == "tolva") continue;
    ++listed;
    EXPECT_NE(tolva::format_for(ext), nullptr) << line;
  }
  size_t formats = 0;
  for (const addin::Face* f : tolva::faces()) formats += f->format_count;
  EXPECT_EQ(listed, formats);
}

// Each face's formats are its own: no extension is claimed twice.
TEST(Faces, EachExtensionHasOneFace) {
  for (const addin::Face* f : tolva::faces()) {
    for (uint8_t i = 0; i < f->format_count; ++i) {
      EXPECT_EQ(tolva::face_for(f->formats[i].extension), f) << f->formats[i].extension;
    }
  }
}

}  // namespace
