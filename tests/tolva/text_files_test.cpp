// Whole text files: a write replaces the old file only when it is whole and
// leaves no temporary file; the file beside a table is found in any case.
#include "tolva/text_files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "linux_files/temporary.h"

namespace {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/host_text_files_XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    DIR* d = opendir(path_.c_str());
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2) out.push_back(e->d_name);
    }
    closedir(d);
    return out;
  }

 private:
  std::string path_;
};

TEST(TextFiles, AWriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  TempDir dir;
  std::string why, back;
  ASSERT_TRUE(tolva::write_file_replacing(dir.file("a.csv"), "old\n", &why)) << why;
  ASSERT_TRUE(tolva::write_file_replacing(dir.file("a.csv"), "new,text\n", &why)) << why;
  ASSERT_TRUE(tolva::read_whole_file(dir.file("a.csv"), &back, &why));
  EXPECT_EQ(back, "new,text\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"a.csv"});
}

// The temporary file is named for its target, as every save of tolva names
// its own: a file a killed run leaves says what it was to become.
TEST(TextFiles, TheTemporaryFileIsNamedForItsTarget) {
  TempDir dir;
  std::string temp;
  const int fd = linux_files::create_temporary_file(dir.file("a.csv"), "tolva", &temp);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(temp.substr(0, dir.file(".a.csv.tolva-").size()), dir.file(".a.csv.tolva-"));
  EXPECT_EQ(temp.size(), dir.file(".a.csv.tolva-").size() + 6);
  EXPECT_EQ(linux_files::commit_temporary_file(temp, dir.file("a.csv")), 0);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"a.csv"});
}

TEST(TextFiles, FailuresGiveTheSystemsReason) {
  TempDir dir;
  std::string why, back;
  EXPECT_FALSE(tolva::write_file_replacing(dir.file("no/such/dir.csv"), "x", &why));
  EXPECT_EQ(why, "cannot create it: No such file or directory");
  // A directory in the way of the target: the old one stays, no temporary
  // file is left.
  ASSERT_EQ(mkdir(dir.file("d.csv").c_str(), 0755), 0);
  EXPECT_FALSE(tolva::write_file_replacing(dir.file("d.csv"), "x", &why));
  EXPECT_EQ(why, "cannot replace it: Is a directory");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"d.csv"});
  EXPECT_FALSE(tolva::read_whole_file(dir.file("none.csv"), &back, &why));
  EXPECT_EQ(why, "No such file or directory");
  EXPECT_FALSE(tolva::read_whole_file(dir.file(""), &back, &why));
}

TEST(TextFiles, TheFileBesideATableIsFoundInAnyCase) {
  TempDir dir;
  std::ofstream(dir.file("PEOPLE.DBT")) << "x";
  std::ofstream(dir.file("other.dbt")) << "x";
  EXPECT_EQ(tolva::file_beside(dir.file("people.dbf"), ".dbt"), dir.file("PEOPLE.DBT"));
  EXPECT_EQ(tolva::file_beside(dir.file("Other.DBF"), ".dbt"), dir.file("other.dbt"));
  EXPECT_EQ(tolva::file_beside(dir.file("none.dbf"), ".dbt"), "");
  EXPECT_EQ(tolva::file_beside(dir.file("missing/x.dbf"), ".dbt"), "");
}

}  // namespace
