// Hostile sources: random mixtures of the language's own pieces. Every one
// either compiles or stops with one error; none reads or writes outside its
// buffers (run this under the sanitizers) and none leaves a .TMP file.
#include <gtest/gtest.h>

#include <random>

#include "compile_test_support.h"

namespace {

const std::vector<std::string> kPieces = {
    "[",
    "]",
    "<",
    ">",
    "\"",
    "\\",
    ";",
    "(",
    ")",
    ",",
    " ",
    "\t",
    "\r\n",
    "\r",
    "\n",
    "x",
    "A",
    "#DEFINE ",
    "#define F(A,B) ",
    "#DEFINE G ",
    "#INCLUDE inc.txt",
    "#INCLUDE ",
    "F(",
    "G ",
    "[ASSIGN ",
    "[IF ",
    "NextKey(",
    "CursorKey(",
    "Zero",
    "THEN ",
    "ELSE ",
    "Run(",
    "Goto(",
    "LoopExit",
    "EndMacro",
    "<Loop>",
    "<EndLoop>",
    "<Alt",
    "<Ctrl ",
    "<Shift ",
    "Restart",
    "Home",
    "\x1A",
    std::string(1, '\0'),
    "\xFF",
    std::string(300, 'w'),
    std::string(40, '('),
};

std::string random_source(std::mt19937& rng) {
  std::uniform_int_distribution<size_t> pick(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 60);
  std::string s = "[ASSIGN a]";
  for (int n = length(rng); n > 0; --n) s += kPieces[pick(rng)];
  return s;
}

TEST(CompileHostile, RandomSourcesCompileOrStopCleanly) {
  std::mt19937 rng(12345);
  vornec_test::TempDir dir;
  vornec_test::write_file("inc.txt", "F(x,y) G ;c\r\n#DEFINE H(Q) Q\r\n");
  for (int i = 0; i < 1500; ++i) {
    const std::string source = random_source(rng);
    for (const char* option : {"", "/N"}) {
      std::vector<std::string> options;
      if (*option != '\0') options.push_back(option);
      compile_test::Outcome o = compile_test::compile_here(source, options);
      ASSERT_TRUE(o.code == 0 || o.code == 1) << i;
      if (o.code == 1) {
        ASSERT_NE(o.console.find("ERROR: "), std::string::npos) << i;
        ASSERT_FALSE(o.mac_exists) << i;
      } else {
        ASSERT_EQ(o.console, "") << i;
        ASSERT_TRUE(o.mac_exists) << i;
        std::filesystem::remove("keys.mac");
      }
      ASSERT_FALSE(o.tmp_exists) << i;
      std::filesystem::remove("keys.bak");
    }
  }
}

}  // namespace

namespace {

// A source that includes the .TMP file the preprocessor is writing would copy
// it into itself without end (found by fuzzing: the .TMP grew until the disk
// was full). Every name of that file is refused as a source.
TEST(CompileHostile, IncludingTheTmpFileItselfStops) {
  // The fuzzer's input, minimised: two comment lines, then "#INCLUDE" with a
  // NUL for its blank, naming KEYS.TMP.
  const std::string found =
      std::string("; KEYStePACth every\r\n; featuracro s ut direcre.\r\n#INCLUDE") + '\0' +
      "; KEYS.TMP --\r\n\r\n o in pere.\r\n#INCLUDE" + '\0' + "; KEYS.txt\r\n\r\n o";
  const std::string long_text = "; " + std::string(600, 'x') + "\r\n";
  const std::vector<std::string> sources = {
      found,
      long_text + "#INCLUDE keys.tmp\r\n\r\n",
      long_text + "#INCLUDE KEYS.TMP\r\n\r\n",
      long_text + "#INCLUDE ./Keys.Tmp\r\n\r\n",
      long_text + "#INCLUDE link.txt\r\n\r\n",
      long_text + "#INCLUDE inner.txt\r\n\r\n",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source.substr(source.size() - 24));
    vornec_test::TempDir dir;
    std::filesystem::create_symlink("keys.tmp", "link.txt");
    vornec_test::write_file("inner.txt", long_text + "#INCLUDE keys.tmp\r\n\r\n");
    const compile_test::Outcome o = compile_test::compile_here(source);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.console, "ERROR: Cannot open source file");
    EXPECT_FALSE(o.tmp_exists);
    EXPECT_FALSE(o.mac_exists);
  }
}

}  // namespace
