// The fault sweep itself: it counts the runs that reach their fault, and it
// catches a writer that writes over its old file in place.
#include "fault_sweep.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "linux_files/replace.h"

namespace {

namespace dos = pc::dos;

class SweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fault_sweep_XXXXXX";
    dir_ = ::mkdtemp(pattern);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, old_;
};

void old_file() {
  std::ofstream("out.txt", std::ios::binary) << "old";
}

// Writes "new text" in two writes straight into OUT.TXT.
bool in_place(const std::function<void()>& arm) {
  arm();
  const dos::Result h = dos::create("OUT.TXT");
  if (!h.ok()) return false;
  const auto handle = static_cast<uint16_t>(h.value);
  const dos::Result a = dos::write(handle, "new ", 4);
  const dos::Result b = dos::write(handle, "text", 4);
  const bool closed = dos::close(handle).ok();
  return a.ok() && a.value == 4 && b.ok() && b.value == 4 && closed;
}

TEST_F(SweepTest, CatchesAWriterThatWritesInPlace) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    fault_sweep::sweep(old_file, in_place);
  }
  // The close failing (op 2), the first write failing (op 4) and the two
  // short writes each leave a half-written file.
  ASSERT_GE(results.size(), 4);
  for (int i = 0; i < results.size(); ++i) {
    EXPECT_NE(std::strstr(results.GetTestPartResult(i).message(), "out.txt changed"), nullptr)
        << results.GetTestPartResult(i).message();
  }
}

// The same through a temporary file and replace_file: nothing to catch.
TEST_F(SweepTest, PassesAWriterThatReplacesTheFileWhenWhole) {
  const int runs = fault_sweep::sweep(old_file, [](const std::function<void()>& arm) {
    arm();
    const dos::Result h = dos::create("OUT.TX$");
    if (!h.ok()) return false;
    const auto handle = static_cast<uint16_t>(h.value);
    const dos::Result a = dos::write(handle, "new ", 4);
    const dos::Result b = dos::write(handle, "text", 4);
    const bool closed = dos::close(handle).ok();
    if (!(a.ok() && a.value == 4 && b.ok() && b.value == 4 && closed) ||
        !linux_files::replace_file("OUT.TX$", "OUT.TXT").ok()) {
      dos::remove("OUT.TX$");
      return false;
    }
    return true;
  });
  // create, 2 writes, close, replace, and the 2 short writes; the removes
  // after a failure are reached too.
  EXPECT_GE(runs, 7);
}

}  // namespace
