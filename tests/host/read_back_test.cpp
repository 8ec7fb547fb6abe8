// A save read back is the file that save wrote, held open since: another
// file put under its name afterwards (as a second run saving to the same
// target does) is not what the read-back sees.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "addin/support.h"
#include "host/session.h"
#include "korcelt/program.h"
#include "pc/dos.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

std::vector<std::string> labels(const host::Session& s) {
  std::vector<std::string> out;
  for (const host::Cell& c : s.cells()) out.push_back(std::string(c.text()));
  return out;
}

TEST(ReadBack, LoadsTheFileTheSaveWroteNotTheNameAfterIt) {
  TempDir dir;
  host::Session s({&korcelt::program()});
  s.start_host();
  s.run(korcelt::program(), "");
  s.take_output();
  // Nothing saved yet: nothing to read back, whatever is at the name.
  write_file(dir.file("out.cdf"), "\"other\"");
  EXPECT_FALSE(s.load_saved(dir.file("out.cdf")));

  ASSERT_TRUE(s.put_label(1, 1, 7, "mine"));
  ASSERT_TRUE(s.save_path(dir.file("out.cdf")));
  const std::string mine = read_file(dir.file("out.cdf"));
  // Another run's file takes the name, then the name is removed altogether.
  write_file(dir.file("theirs.cdf"), "\"theirs\"");
  ASSERT_EQ(::rename(dir.file("theirs.cdf").c_str(), dir.file("out.cdf").c_str()), 0);
  s.new_sheet();
  ASSERT_TRUE(s.load_saved(dir.file("out.cdf")));
  EXPECT_EQ(labels(s), (std::vector<std::string>{"mine"}));
  ASSERT_EQ(::remove(dir.file("out.cdf").c_str()), 0);
  s.new_sheet();
  ASSERT_TRUE(s.load_saved(dir.file("out.cdf")));
  EXPECT_EQ(labels(s), (std::vector<std::string>{"mine"}));
  EXPECT_FALSE(mine.empty());
  pc::dos::reset();
}

}  // namespace
