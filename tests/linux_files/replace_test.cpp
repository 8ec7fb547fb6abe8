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

#include "linux_files/backup.h"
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

// The old file gets a second name, the new one takes the target's name, the
// second name becomes the backup: each step failing in turn leaves the old
// files as they were (the new one is the caller's to delete; after the last
// step it is gone, the old file having taken its name back over it).
TEST_F(Replace, KeepingTheBackup) {
  const Files before = {{"keys.ma$", "new"}, {"keys.mac", "old"}, {"keys.bak", "older"}};
  const Files after = {{"keys.mac", "new"}, {"keys.bak", "old"}};
  const struct {
    const char* what;
    dos::Op op;
    int skip;
    bool new_file_kept;
  } faults[] = {
      {"attributes of the target", dos::Op::kGetAttributes, 0, true},
      {"old file's second name", dos::Op::kReplace, 0, true},
      {"new file into its place", dos::Op::kReplace, 1, true},
      {"old file over the backup", dos::Op::kReplace, 2, false},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.what);
    for (const auto& [name, bytes] : before) put(name, bytes);
    dos::inject_error(f.op, dos::kAccessDenied, f.skip);
    EXPECT_FALSE(linux_files::replace_keeping_backup("keys.ma$", "KEYS.MAC", "KEYS.BAK").ok());
    dos::clear_faults();
    Files expected = before;
    if (!f.new_file_kept) expected.erase("keys.ma$");
    EXPECT_EQ(files(), expected);
  }
  put("keys.ma$", "new");
  EXPECT_TRUE(linux_files::replace_keeping_backup("keys.ma$", "KEYS.MAC", "KEYS.BAK").ok());
  EXPECT_EQ(files(), after);
  // A backup that is already another name of the old file.
  put("keys.ma$", "newer");
  ASSERT_EQ(::unlink("keys.bak"), 0);
  ASSERT_EQ(::link("keys.mac", "keys.bak"), 0);
  EXPECT_TRUE(linux_files::replace_keeping_backup("keys.ma$", "KEYS.MAC", "KEYS.BAK").ok());
  EXPECT_EQ(files(), (Files{{"keys.mac", "newer"}, {"keys.bak", "new"}}));
}

TEST_F(Replace, WithoutOldFileOrBackup) {
  put("keys.ma$", "new");
  EXPECT_TRUE(linux_files::replace_keeping_backup("keys.ma$", "KEYS.MAC", "KEYS.BAK").ok());
  EXPECT_EQ(files(), (Files{{"keys.mac", "new"}}));
  put("keys.ma$", "newer");
  EXPECT_TRUE(linux_files::replace_keeping_backup("keys.ma$", "KEYS.MAC", nullptr).ok());
  EXPECT_EQ(files(), (Files{{"keys.mac", "newer"}}));
  // A directory of the target's name is not replaced.
  ASSERT_EQ(mkdir("keys.txt", 0755), 0);
  put("keys.tx$", "text");
  EXPECT_FALSE(linux_files::replace_keeping_backup("keys.tx$", "KEYS.TXT", "KEYS.BAK").ok());
}

TEST_F(Replace, DevicesAndLinksAreMarked) {
  put("plain", "x");
  ASSERT_EQ(symlink("plain", "link"), 0);
  EXPECT_EQ(dos::get_attributes("PLAIN").value & dos::kAttrDevice, 0);
  EXPECT_EQ(dos::get_attributes("LINK").value & dos::kAttrDevice, dos::kAttrDevice);
  EXPECT_EQ(dos::get_attributes("/dev/null").value & dos::kAttrDevice, dos::kAttrDevice);
}

}  // namespace
