// The add-ins' faces as tolva finds them (generated in src/tolva) against
// the add-ins tolva starts (generated in apps/tolva): two lists made apart,
// which must name the same add-ins, each face answering for the formats its
// program has.
#include "tolva/faces.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>

#include "addin/support.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kTolva = "'" + std::string(SUITE_BIN_DIR) + "/tolva'";
const std::string kData = std::string(SUITE_SOURCE_DIR) + "/tests/";

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The manifest line of the input named `name` of a batch's manifest.
std::string manifest_line(const std::string& manifest, const std::string& name) {
  std::istringstream lines(manifest);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"path\":\"in/" + name + "\"") != std::string::npos) return line;
  }
  return "";
}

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

// tolva's own code for a family of files serves every format a face puts
// in the family, by the face's extension in any case: tolva's table reader
// takes a dBASE IV table (which the add-in does not read) and finds it by
// its content under another name, a save gets the code page's
// language-driver byte; a Lotus worksheet cut short is refused naming
// --salvage and loads with it.
TEST(Faces, TolvasCodeForAFamilyServesEveryFormatOfIt) {
  const std::string table = read_file(kData + "tolva/data/dbase/iv.dbf");
  const std::string sheet = read_file(kData + "korshen/data/write_L2.wk1");
  ASSERT_GT(table.size(), 32u);
  ASSERT_GT(sheet.size(), 100u);
  size_t families = 0;
  for (const addin::Face* f : tolva::faces()) {
    for (uint8_t i = 0; i < f->format_count; ++i) {
      const addin::FileFormat& format = f->formats[i];
      const std::string ext = lower(format.extension);
      TempDir dir;
      std::string err;
      if (format.family == addin::Family::kDbaseTable) {
        ++families;
        write_file(dir.file("t" + ext), table);
        testing_support::RunResult r = testing_support::run(
            dir.path(), kTolva + " convert t" + ext + " t.csv", dir.file("err"));
        EXPECT_EQ(r.status, 0) << ext << read_file(dir.file("err"));
        EXPECT_EQ(r.out, "15 cells loaded from t" + ext + ", 15 cells saved to t.csv\n") << ext;

        std::filesystem::create_directory(dir.file("in"));
        write_file(dir.file("in/t.bin"), table);
        r = testing_support::run(dir.path(),
                                 kTolva + " convert in --to csv -o out -q --manifest m.jsonl");
        EXPECT_EQ(r.status, 0) << ext;
        EXPECT_NE(manifest_line(read_file(dir.file("m.jsonl")), "t.bin")
                      .find("\"identified_as\":\"" + std::string(format.extension + 1) + "\""),
                  std::string::npos)
            << ext;

        write_file(dir.file("a.csv"), "A,B\r\nx,1\r\n");
        r = testing_support::run(dir.path(), kTolva + " convert -q --encoding cp850 a.csv x" + ext);
        EXPECT_EQ(r.status, 0) << ext;
        const std::string saved = read_file(dir.file("x" + ext));
        ASSERT_GT(saved.size(), 29u) << ext;
        EXPECT_EQ(uint8_t(saved[29]), 0x02) << ext;  // cp850's language driver
      }
      if (format.family == addin::Family::kLotusWorksheet) {
        ++families;
        write_file(dir.file("cut" + ext), sheet.substr(0, sheet.size() - 10));
        testing_support::RunResult r = testing_support::run(
            dir.path(), kTolva + " convert cut" + ext + " x.csv", dir.file("err"));
        EXPECT_EQ(r.status, 1) << ext;
        EXPECT_NE(read_file(dir.file("err")).find("(--salvage loads the records before it)"),
                  std::string::npos)
            << ext << read_file(dir.file("err"));
        r = testing_support::run(dir.path(), kTolva + " convert -q --salvage cut" + ext + " x.csv");
        EXPECT_EQ(r.status, 0) << ext;
      }
    }
  }
  EXPECT_GT(families, 0u);
}

// In a folder tree, a face's companion file met alone is skipped in the
// face's words, and a file with the extension of a format that takes only
// some names is not claimed by its name when the face does not take it.
TEST(Faces, CompanionsAndNamedFilesAreSkippedInTheFacesWords) {
  size_t companions = 0;
  for (const addin::Face* f : tolva::faces()) {
    for (uint8_t i = 0; i < f->format_count; ++i) {
      const addin::FileFormat& format = f->formats[i];
      if (format.companion == nullptr) continue;
      ++companions;
      TempDir dir;
      std::filesystem::create_directory(dir.file("in"));
      write_file(dir.file("in/lone" + lower(format.companion)), "x");
      write_file(dir.file("in/other" + lower(format.extension)), "x");
      testing_support::run(dir.path(),
                           kTolva + " convert in --to csv -o out -q --manifest m.jsonl");
      const std::string manifest = read_file(dir.file("m.jsonl"));
      const std::string lone = manifest_line(manifest, "lone" + lower(format.companion));
      EXPECT_NE(lone.find("\"reason\":\"" + std::string(format.companion_is) + "\""),
                std::string::npos)
          << lone;
      EXPECT_NE(lone.find("\"outcome\":\"skipped\""), std::string::npos) << lone;
      if (format.names == nullptr) continue;
      const std::string other = manifest_line(manifest, "other" + lower(format.extension));
      EXPECT_NE(other.find("\"reason\":\"not a file of a format tolva reads\""), std::string::npos)
          << other;
    }
  }
  EXPECT_GT(companions, 0u);
}

}  // namespace
