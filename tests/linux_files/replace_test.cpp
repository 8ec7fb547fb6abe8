// Temporary names, the one-step replace and the replace that keeps a backup,
// with every step made to fail in turn.
#include "linux_files/replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "pc/dos_directory.h"

namespace dos = pc::dos;

namespace {

TEST(TemporaryName, ExtensionCutAndFilledWithTheMark) {
  const struct {
    const char* name;
    char mark;
    const char* temp;
  } cases[] = {
      {"KEYS.MAC", '$', "KEYS.MA$"},
      {"KEYS.TXT", '$', "KEYS.TX$"},
      {"keys", '$', "keys.$$$"},
      {"KEYS.", '$', "KEYS.$$$"},
      {"LIST.T", '$', "LIST.T$$"},
      {"KEYS.MACRO", '~', "KEYS.MA~"},
      {"A.B.MAC", '$', "A.B.MA$"},
      {"SUB.DIR\\KEYS", '$', "SUB.DIR\\KEYS.$$$"},
      {"/tmp/x.y/tolva.txt", '$', "/tmp/x.y/tolva.tx$"},
  };
  for (const auto& c : cases) {
    char out[64];
    ASSERT_TRUE(linux_files::temporary_name(c.name, c.mark, out, sizeof out)) << c.name;
    EXPECT_STREQ(out, c.temp);
  }
  char small[8];
  EXPECT_FALSE(linux_files::temporary_name("LONGNAME.MAC", '$', small, sizeof small));
}

TEST(TemporaryName, AvoidsTheNamesGiven) {
  char out[32];
  ASSERT_TRUE(
      linux_files::temporary_name_avoiding("KEYS.MAC", "keys.ma$", nullptr, out, sizeof out));
  EXPECT_STREQ(out, "KEYS.MA~");
  ASSERT_TRUE(
      linux_files::temporary_name_avoiding("KEYS.BAK", "KEYS.BA$", "KEYS.BA~", out, sizeof out));
  EXPECT_STREQ(out, "KEYS.BA!");
  ASSERT_TRUE(linux_files::temporary_name_avoiding("KEYS.MAC", nullptr, nullptr, out, sizeof out));
  EXPECT_STREQ(out, "KEYS.MA$");
}

class Replace : public DosDirectory {
 protected:
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> f;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      f[e.path().filename().string()] = ss.str();
    }
    return f;
  }
};

using Files = std::map<std::string, std::string>;

TEST_F(Replace, KeepingTheBackup) {
  const Files before = {{"keys.ma$", "new"}, {"keys.mac", "old"}, {"keys.bak", "older"}};
  const Files after = {{"keys.mac", "new"}, {"keys.bak", "old"}};
  const struct {
    const char* what;
    dos::Op op;
    int skip;
  } faults[] = {
      {"attributes of the target", dos::Op::kGetAttributes, 0},
      {"old file aside", dos::Op::kRename, 0},
      {"new file into its place", dos::Op::kRename, 1},
      {"old file over the backup", dos::Op::kReplace, 0},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.what);
    for (const auto& [name, bytes] : before) put(name, bytes);
    dos::inject_error(f.op, dos::kAccessDenied, f.skip);
    EXPECT_FALSE(
        linux_files::replace_keeping_backup("KEYS.MA$", "KEYS.MAC", "KEYS.BAK", "KEYS.BA$").ok());
    dos::clear_faults();
    EXPECT_EQ(files(), before);
  }
  EXPECT_TRUE(
      linux_files::replace_keeping_backup("KEYS.MA$", "KEYS.MAC", "KEYS.BAK", "KEYS.BA$").ok());
  EXPECT_EQ(files(), after);
}

TEST_F(Replace, WithoutOldFileOrBackup) {
  put("keys.ma$", "new");
  EXPECT_TRUE(
      linux_files::replace_keeping_backup("KEYS.MA$", "KEYS.MAC", "KEYS.BAK", "KEYS.BA$").ok());
  EXPECT_EQ(files(), (Files{{"keys.mac", "new"}}));
  put("keys.ma$", "newer");
  EXPECT_TRUE(
      linux_files::replace_keeping_backup("KEYS.MA$", "KEYS.MAC", nullptr, "KEYS.BA$").ok());
  EXPECT_EQ(files(), (Files{{"keys.mac", "newer"}}));
  // A directory of the target's name is not replaced.
  ASSERT_EQ(mkdir("keys.txt", 0755), 0);
  put("keys.tx$", "text");
  EXPECT_FALSE(
      linux_files::replace_keeping_backup("KEYS.TX$", "KEYS.TXT", "KEYS.BAK", "KEYS.BA$").ok());
}

TEST_F(Replace, DevicesAndLinksAreMarked) {
  put("plain", "x");
  ASSERT_EQ(symlink("plain", "link"), 0);
  EXPECT_EQ(dos::get_attributes("PLAIN").value & dos::kAttrDevice, 0);
  EXPECT_EQ(dos::get_attributes("LINK").value & dos::kAttrDevice, dos::kAttrDevice);
  EXPECT_EQ(dos::get_attributes("/dev/null").value & dos::kAttrDevice, dos::kAttrDevice);
}

}  // namespace
