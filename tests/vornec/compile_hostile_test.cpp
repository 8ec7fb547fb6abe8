// Hostile sources: random mixtures of the language's own pieces. Every one
// either compiles or stops with one error; none reads or writes outside its
// buffers (run this under the sanitizers) and none leaves a .TMP file.
#include <gtest/gtest.h>

#include <random>

#include "compile_test_support.h"

namespace {

const std::vector<std::string> PIECES = {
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
  std::uniform_int_distribution<size_t> pick(0, PIECES.size() - 1);
  std::uniform_int_distribution<int> length(1, 60);
  std::string s = "[ASSIGN a]";
  for (int n = length(rng); n > 0; --n) s += PIECES[pick(rng)];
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
