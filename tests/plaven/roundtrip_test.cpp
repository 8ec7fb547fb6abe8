// A round trip through the compiler: VORNEC compiles a source, a scripted
// session splits, joins, renames, cuts and pastes macros and saves, and
// VORNEC decompiles the result, which must read as expected.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace plaven_test;

std::string text_file(const std::string& path) {
  std::vector<uint8_t> b = read_file(path);
  return std::string(b.begin(), b.end());
}

int run_vornec(const std::string& dir, const std::string& name) {
  std::string cmd = "cd '" + dir + "' && '" + SUITE_BIN_DIR + "/vornec' " + name + " >/dev/null";
  return std::system(cmd.c_str());
}

TEST(RoundTrip, EditedFileDecompilesAsExpected) {
  Session s;
  write_file(s.path("keys.txt"), [] {
    std::string src =
        "[ASSIGN <Alt A> Alpha]abc<Home>\n"
        "[ASSIGN <Alt B> Beta]de\n"
        "[ASSIGN <Alt C> Gamma]fg\n"
        "[ASSIGN <Alt D> Delta]<Loop><Down>[IF Zero THEN EndMacro]<EndLoop>\n";
    return std::vector<uint8_t>(src.begin(), src.end());
  }());
  ASSERT_EQ(run_vornec(s.dir(), "keys.txt"), 0);
  ASSERT_TRUE(file_exists(s.path("keys.mac")));
  ::remove(s.path("keys.txt").c_str());
  ::remove(s.path("keys.bak").c_str());

  constexpr uint16_t ALT_S = 0x1F00, ALT_R = 0x1300;
  std::vector<ScriptKey> keys = {{RIGHT}, {RIGHT}, {F3}, {ALT_S}};  // split Alpha after "ab"
  for (ScriptKey k : typed("Split")) keys.push_back(k);
  keys.push_back({ENTER});
  keys.push_back({PGDN});  // to Beta
  keys.push_back({F4});    // joined with Gamma
  keys.push_back({F2});    // renamed
  keys.push_back({ALT_R});
  for (ScriptKey k : typed("Renamed")) keys.push_back(k);
  keys.push_back({ENTER});
  keys.push_back({PGDN});  // to Delta, the last
  keys.push_back({F5});    // cut: Renamed is current
  keys.push_back({PGUP});  // to Split
  keys.push_back({F6});    // Delta pasted before it
  keys.push_back({ESC});
  keys.push_back({plain('Y')});
  s.run({"keys"}, keys);
  ASSERT_FALSE(s.editor().ended_by_input());
  ASSERT_EQ(std::string(s.editor().final_message()), "");

  ASSERT_EQ(run_vornec(s.dir(), "keys.mac"), 0);
  // The decompiler writes DOS text: CR LF line ends.
  EXPECT_EQ(text_file(s.path("keys.txt")),
            "[ASSIGN <ALT A> Alpha]\r\n"
            "ab\r\n"
            "\r\n"
            "[ASSIGN <ALT D> Delta]\r\n"
            "<LOOP>\r\n"
            "<DN>\r\n"
            "[IF ZERO\r\n"
            " THEN ENDMACRO\r\n"
            " ELSE CONTINUE]\r\n"
            "<ENDLOOP>\r\n"
            "\r\n"
            "[ASSIGN <ALT S> Split]\r\n"
            "c<HOME>\r\n"
            "\r\n"
            "[ASSIGN <ALT R> Renamed]\r\n"
            "defg");
}

}  // namespace
