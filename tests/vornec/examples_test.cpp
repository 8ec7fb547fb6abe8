// The shipped example: examples/keys.src compiles to examples/keys.mac,
// which decompiles to the expected text, and that text compiles back to the
// same bytes at every width.
#include <gtest/gtest.h>

#include "vornec_test_support.h"

namespace {

const std::string kExamples = std::string(SUITE_SOURCE_DIR) + "/examples/";
const std::string kData = std::string(SUITE_SOURCE_DIR) + "/tests/vornec/data/";

TEST(Example, DecompilesToTheExpectedText) {
  vornec_test::TempDir dir;
  std::filesystem::copy_file(kExamples + "keys.mac", "keys.mac");
  const auto r = vornec_test::run_binary({"keys.mac"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.console, vornec_test::as_stdout(vornec_test::banner()));
  EXPECT_EQ(vornec_test::read_file("keys.txt"),
            vornec_test::read_file(kData + "keys_expected.txt"));
}

TEST(Example, SourceCompilesToTheShippedMacroFile) {
  vornec_test::TempDir dir;
  std::filesystem::copy_file(kExamples + "keys.src", "keys.src");
  const auto r = vornec_test::run_binary({"keys.src"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(vornec_test::read_file("keys.mac"), vornec_test::read_file(kExamples + "keys.mac"));
}

// Line breaks may fall anywhere, even inside names, and the compiler still
// reads the same macros.
TEST(Example, DecompiledTextCompilesBackAtEveryWidth) {
  const vornec_test::Bytes original = vornec_test::read_file(kExamples + "keys.mac");
  for (const char* width : {"/W0", "/W1", "/W2", "/W5", "/W9", "/W70", "/W255"}) {
    vornec_test::TempDir dir;
    vornec_test::write_file("keys.mac", original);
    ASSERT_EQ(vornec_test::run_binary({"keys.mac", width}).code, 0) << width;
    std::filesystem::rename("keys.txt", "back.txt");
    ASSERT_EQ(vornec_test::run_binary({"back.txt"}).code, 0) << width;
    EXPECT_EQ(vornec_test::read_file("back.mac"), original) << width;
  }
}

}  // namespace
