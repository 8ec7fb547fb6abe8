// An accounting data file and its key file at a path longer than a
// request's name holds: KORBALT sees the data file's last part and finds the
// key file beside it, in the folder of the path as typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "addin/support.h"
#include "fixture_files.h"
#include "korbalt/layouts.h"

namespace {

TEST(LongPaths, AnImportFindsItsKeyFileBesideTheDataFile) {
  const int layout = 3;  // the inventory file
  const std::string name = korbalt::kNames[layout];
  std::string key_name = name;
  key_name.replace(key_name.size() - 3, 3, "KEY");
  const korbalt::fixture::Files files =
      korbalt::fixture::make_files(layout, korbalt::fixture::standard_entries());
  testing_support::TempDir dir;
  const std::string folder = std::string(70, 'd') + "/" + std::string(70, 'e');
  std::string dumps[2];
  int k = 0;
  for (const std::string& place : {dir.file(folder), dir.file("s")}) {
    std::filesystem::create_directories(place);
    testing_support::write_file(place + "/" + name, files.data);
    testing_support::write_file(place + "/" + key_name, files.keys);
    const testing_support::RunResult r =
        testing_support::run(dir.path(), std::string(SUITE_BIN_DIR) + "/tolva dump --no-recalc '" +
                                             place + "/" + name + "'");
    EXPECT_EQ(r.status, 0) << place;
    dumps[k++] = r.out;
  }
  ASSERT_GE((dir.file(folder) + "/" + name).size(), 128u);
  EXPECT_NE(dumps[0].find("\"settings\""), std::string::npos) << dumps[0];
  EXPECT_EQ(dumps[0], dumps[1]);
}

}  // namespace
