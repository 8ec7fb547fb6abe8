// Compile, decompile, compile again: the second macro file equals the
// first. For the shipped example (with its included file) and for a
// generated source that names every key of every table.
#include <gtest/gtest.h>

#include "vornec/compile_tables.h"
#include "vornec/key_tables.h"
#include "vornec_test_support.h"

namespace {

using vornec_test::Bytes;
using vornec_test::read_file;
using vornec_test::run_binary;
using vornec_test::write_file;

const std::string kExamples = std::string(SUITE_SOURCE_DIR) + "/examples/";

// Compiles `name` (in the current directory) and returns the macro file.
Bytes compile_file(const std::string& name, const std::string& mac_name) {
  vornec_test::RunResult r = run_binary({name});
  EXPECT_EQ(r.code, 0) << name << "\n" << r.console;
  return read_file(mac_name);
}

// Decompiles `mac` as back.mac at `width`, compiles back.txt, returns back.mac.
Bytes round_trip(const Bytes& mac, const std::string& width) {
  write_file("back.mac", mac);
  vornec_test::RunResult r = run_binary({"back.mac", width});
  EXPECT_EQ(r.code, 0) << r.console;
  std::filesystem::remove("back.mac");
  return compile_file("back.txt", "back.mac");
}

TEST(CompileRoundTrip, ShippedExample) {
  vornec_test::TempDir dir;
  std::filesystem::copy_file(kExamples + "keys.txt", "keys.txt");
  std::filesystem::copy_file(kExamples + "inc.txt", "inc.txt");
  const Bytes first = compile_file("keys.txt", "keys.mac");
  EXPECT_EQ(first, read_file(kExamples + "keys.mac"));
  for (const char* width : {"/W70", "/W0", "/W3"}) {
    EXPECT_EQ(round_trip(first, width), first) << width;
  }
}

// A backslash before each character the compiler reads as syntax.
std::string escaped(char c) {
  const std::string special = "[<\\\";";
  return special.find(c) != std::string::npos ? std::string("\\") + c : std::string(1, c);
}

Bytes every_key_source() {
  using namespace vornec;
  std::string s = "; every key name, every table\r\n[ASSIGN <Alt A> names]\r\n";
  for (const SpecialKey& k : kSpecialKeys) {
    switch (k.kind) {
      case SpecialKind::kCode:
        s += std::string("<") + k.name + ">";
        break;
      case SpecialKind::kRestart:
        s += "<Restart>";
        break;
      case SpecialKind::kLoop:
      case SpecialKind::kEndLoop:
      case SpecialKind::kAltPrefix:
      case SpecialKind::kCtrlPrefix:
      case SpecialKind::kShiftPrefix:
        break;
    }
  }
  s += "\r\n<Loop><Loop>[IF Found THEN LoopExit]<EndLoop><EndLoop>\r\n";
  s += "[ASSIGN <Ctl A> combinations]\r\n";
  for (const char* c = kAltKeyChars; *c != '\0'; ++c) s += std::string("<Alt ") + *c + ">";
  for (const KeyName& k : kAltFunctionKeys) s += std::string("<Alt ") + k.name + ">";
  for (const KeyName& k : kShiftKeys) s += std::string("<Shift ") + k.name + ">";
  for (const KeyName& k : kCtrlKeys) s += std::string("<Ctrl ") + k.name + ">";
  for (char c = 'A'; c <= 'Z'; ++c) s += std::string("<Ctrl ") + c + ">";
  for (char c : std::string("[\\]^_")) s += "<Ctrl " + escaped(c) + ">";
  s += "\r\n[ASSIGN ~ characters]\r\n";
  for (int c = 0x21; c < 0x7F; ++c) s += escaped(static_cast<char>(c)) + " ";
  s += "\" \"\x80\xE9\xFF\r\n";
  // Descriptions of every printable character but "]" and "\".
  std::string printable;
  for (int c = 0x20; c < 0x7F; ++c) {
    if (c != ']' && c != '\\') printable += static_cast<char>(c);
  }
  for (size_t i = 0; i < printable.size(); i += 25) {
    s += "[ASSIGN <F2> " + printable.substr(i, 25) + "]\r\n";
  }
  // Every condition with every action in both places.
  s += "[ASSIGN <F1> conditions]\r\n<Loop>\r\n";
  const char* conditions[] = {"NextKey(x)", "CursorKey(<Up>)", "Occupied", "Zero",  "(A1+B2)",
                              "Found",      "WithNote",        "TextEnd",  "ThreeD"};
  const char* actions[] = {"Run(<Alt A>)", "Goto(\\;)", "EndMacro",
                           "QuitMacros",   "Continue",  "LoopExit"};
  for (const char* c : conditions) {
    for (size_t a = 0; a < 6; ++a) {
      s += std::string("[IF ") + c + " THEN " + actions[a] + " ELSE " + actions[(a + 1) % 6] + "]";
    }
    s += std::string("[IF ") + c + " THEN Continue]\r\n";
  }
  s += "<EndLoop>\r\n";
  return s;
}

TEST(CompileRoundTrip, EveryKeyName) {
  vornec_test::TempDir dir;
  write_file("all.txt", every_key_source());
  const Bytes first = compile_file("all.txt", "all.mac");
  ASSERT_GT(first.size(), 1000u);
  for (const char* width : {"/W70", "/W0", "/W7"}) {
    EXPECT_EQ(round_trip(first, width), first) << width;
  }
}

}  // namespace
