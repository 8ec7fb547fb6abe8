#include "linux_files/temporary.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/dos_directory.h"

namespace dos = pc::dos;

namespace {

class Temporaries : public DosDirectory {
 protected:
  static std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    if (d) closedir(d);
    return names;
  }
};

// True when `path` is `stem` and six random lower-case letters and digits.
bool temporary_of(const std::string& path, const std::string& stem) {
  if (path.size() != stem.size() + 6 || path.compare(0, stem.size(), stem) != 0) return false;
  for (size_t i = stem.size(); i < path.size(); ++i) {
    const char c = path[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

TEST_F(Temporaries, NamedAfterTheTargetInItsDirectory) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  put("Keys.Cdf", "old");
  const struct {
    const char* target;
    const char* stem;
  } cases[] = {
      {"KEYS.CDF", ".Keys.Cdf.tolva-"},         // an existing file: its own name
      {"SUB\\OUT.WK1", "sub/.out.wk1.tolva-"},  // a new one: the name it gets
      {"C:sub\\X", "sub/.x.tolva-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::string first, second;
    dos::Result a = linux_files::create_temporary(c.target, "tolva", &first);
    dos::Result b = linux_files::create_temporary(c.target, "tolva", &second);
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    EXPECT_TRUE(temporary_of(first, c.stem)) << first;
    EXPECT_TRUE(temporary_of(second, c.stem)) << second;
    EXPECT_NE(first, second);
    dos::close(static_cast<uint16_t>(a.value));
    dos::close(static_cast<uint16_t>(b.value));
    linux_files::discard_temporary(first);
    linux_files::discard_temporary(second);
  }
  EXPECT_EQ(entries("."), (std::set<std::string>{"Keys.Cdf", "sub"}));
  EXPECT_EQ(entries("sub"), std::set<std::string>{});
  EXPECT_EQ(get("Keys.Cdf"), "old");
}

TEST_F(Temporaries, CommittedTheyReplaceTheTarget) {
  put("Keys.Cdf", "old");
  std::string path;
  dos::Result h = linux_files::create_temporary("KEYS.CDF", "tolva", &path);
  ASSERT_TRUE(h.ok());
  ASSERT_EQ(dos::write(static_cast<uint16_t>(h.value), "new", 3).value, 3u);
  ASSERT_TRUE(dos::close(static_cast<uint16_t>(h.value)).ok());
  EXPECT_EQ(get("Keys.Cdf"), "old");
  EXPECT_TRUE(linux_files::commit_temporary(path, "KEYS.CDF").ok());
  EXPECT_EQ(get("Keys.Cdf"), "new");
  EXPECT_EQ(entries("."), std::set<std::string>{"Keys.Cdf"});
  // A target that cannot be replaced (a directory) keeps what it is, and
  // the temporary file is deleted.
  ASSERT_EQ(mkdir("dir", 0755), 0);
  h = linux_files::create_temporary("DIR", "tolva", &path);
  ASSERT_TRUE(h.ok());
  dos::close(static_cast<uint16_t>(h.value));
  EXPECT_FALSE(linux_files::commit_temporary(path, "DIR").ok());
  EXPECT_EQ(entries("."), (std::set<std::string>{"Keys.Cdf", "dir"}));
}

TEST_F(Temporaries, CreatedOnlyWhereNoFileIs) {
  put("mine", "mine");
  dos::Result r = dos::create_new_host(dir_ + "/mine");
  EXPECT_EQ(r.error, dos::kFileExists);
  EXPECT_EQ(get("mine"), "mine");
  r = dos::create_new_host(dir_ + "/new");
  ASSERT_TRUE(r.ok());
  dos::close(static_cast<uint16_t>(r.value));
  // The fault injection counts it as a create.
  dos::inject_error(dos::Op::kCreate, dos::kAccessDenied);
  std::string path;
  EXPECT_EQ(linux_files::create_temporary("OTHER", "tolva", &path).error, dos::kAccessDenied);
  EXPECT_FALSE(dos::faults_pending());
  EXPECT_EQ(entries("."), (std::set<std::string>{"mine", "new"}));
}

TEST_F(Temporaries, ALongNameIsCutToFitOneComponent) {
  const std::string name(NAME_MAX, 'n');
  put(name, "old");
  std::string path;
  dos::Result h = linux_files::create_temporary(name.c_str(), "tolva", &path);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(path.size(), static_cast<size_t>(NAME_MAX));
  EXPECT_TRUE(temporary_of(path, "." + name.substr(0, NAME_MAX - 14) + ".tolva-")) << path;
  dos::close(static_cast<uint16_t>(h.value));
  EXPECT_TRUE(linux_files::commit_temporary(path, name.c_str()).ok());
  EXPECT_EQ(get(name), "");
}

TEST_F(Temporaries, AsManyPendingAsTheRegistryHolds) {
  std::vector<std::string> paths;
  for (int i = 0; i < linux_files::kMaxTemporaries; ++i) {
    std::string path;
    dos::Result h = linux_files::create_temporary("T", "tolva", &path);
    ASSERT_TRUE(h.ok()) << i;
    dos::close(static_cast<uint16_t>(h.value));
    paths.push_back(path);
  }
  std::string path;
  EXPECT_EQ(linux_files::create_temporary("T", "tolva", &path).error, dos::kTooManyOpenFiles);
  EXPECT_EQ(entries(".").size(), paths.size());
  linux_files::discard_temporary(paths.back());
  paths.pop_back();
  dos::Result h = linux_files::create_temporary("T", "tolva", &path);
  ASSERT_TRUE(h.ok());
  dos::close(static_cast<uint16_t>(h.value));
  paths.push_back(path);
  for (const std::string& p : paths) linux_files::discard_temporary(p);
  EXPECT_EQ(entries("."), std::set<std::string>{});
}

}  // namespace
