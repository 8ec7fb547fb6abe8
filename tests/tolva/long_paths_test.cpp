// Paths longer than the 128 bytes a request's file name holds: the add-ins
// see a short name of the stand-in's own with the path's extension, and
// every conversion reads and writes the file at the path as typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "addin/support.h"

namespace {

using testing_support::read_file;
using testing_support::run;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kTolva = std::string(SUITE_BIN_DIR) + "/tolva";

// Each conversion of the chain gives the same bytes at a long path as the
// same conversion at a short one.
TEST(LongPaths, EveryAddInFormatReadsAndWrites) {
  TempDir dir;
  // Two folder names of 60 characters: every long path below is longer
  // than 128 characters; the last file name alone is longer still.
  const std::string folder = std::string(60, 'd') + "/" + std::string(60, 'e');
  std::filesystem::create_directories(dir.file(folder));
  std::filesystem::create_directories(dir.file("s"));
  const std::string cdf = "\"name\",\"value\"\r\n\"one\",1\r\n\"two\",2.5\r\n";
  const std::string long_name = std::string(140, 'n');
  const struct {
    std::string in, out;
  } steps[] = {
      {"sheet.cdf", "sheet.wk1"}, {"sheet.wk1", "sheet.wks"},       {"sheet.wks", "sheet.dbf"},
      {"sheet.dbf", "back.cdf"},  {"back.cdf", long_name + ".WK1"}, {long_name + ".WK1", "end.cdf"},
  };
  for (const std::string& place : {dir.file(folder), dir.file("s")}) {
    write_file(place + "/sheet.cdf", cdf);
    for (const auto& s : steps) {
      SCOPED_TRACE(place + ": " + s.in + " -> " + s.out);
      const std::string in = place + "/" + s.in;
      const std::string out = place + "/" + s.out;
      const std::string err = dir.file("err.txt");
      const auto r =
          run(dir.path(), "'" + kTolva + "' convert --quiet '" + in + "' '" + out + "'", err);
      EXPECT_EQ(r.status, 0) << read_file(err);
    }
  }
  ASSERT_GE((dir.file(folder) + "/sheet.cdf").size(), 128u);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.out);
    const std::string made = read_file(dir.file(folder) + "/" + s.out);
    EXPECT_FALSE(made.empty());
    EXPECT_EQ(made, read_file(dir.file("s") + "/" + s.out));
  }
}

}  // namespace
