// Every failure of decompile mode, most of them by making a DOS operation
// fail, and the order of the effects on the user's files.
#include <gtest/gtest.h>

#include <algorithm>

#include "vornec_test_support.h"

namespace {

using pc::dos::Op;
using vornec_test::Bytes;
using vornec_test::exists;
using vornec_test::read_file;
using vornec_test::words;
using vornec_test::write_file;

// Alt Z "Go" <Home>, and its text.
const Bytes kGoFile = words({0x6D6D, 0x2C00, 8, 0x4703, 0x206F, 0x4700, 0, 0});
const Bytes kGoText = "[ASSIGN <ALT Z> Go ]\r\n<HOME>";
const Bytes kOldText = "old text\r\n";
const Bytes kOldBackup = "old backup\r\n";

// A fault to arm before the run; `fault` false: none.
struct FaultCase {
  const char* name;
  bool fault;
  Op op;
  int skip;
  uint16_t short_write;  // non-zero: a short write of this many bytes instead
  Bytes input;
  const char* message;
  // The files afterwards; nullptr: the file does not exist.
  const char* keys_txt;
  const char* keys_bak;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

const Bytes kLongFile = [] {
  Bytes b = words({0x6D6D, 0x2C00, static_cast<uint16_t>(6 + 2 * 300), 0x4703, 0x206F});
  for (int i = 0; i < 300; ++i) b += words({0x1E61});
  return b + words({0, 0});
}();
const char* const OLD = "old text\r\n";
const char* const BAK = "old backup\r\n";

// Every failure leaves the old text and the old backup as they were: the
// new text is written to a temporary file of its own and takes the place
// of the old one only when it is whole.
const FaultCase kCases[] = {
    // Reading the macro file.
    {"open_fails", true, Op::kOpen, 0, 0, kGoFile, "Cannot open source file", OLD, BAK},
    {"read_fails", true, Op::kRead, 0, 0, kGoFile, "Error in reading macro file", OLD, BAK},
    {"close_of_macro_file_fails", true, Op::kClose, 0, 0, kGoFile, "Error in closing source file",
     OLD, BAK},
    // Creating the new text file.
    {"create_fails", true, Op::kCreate, 0, 0, kGoFile, "Cannot create text file", OLD, BAK},
    // Writing it: whole blocks written before the failure go with it.
    {"write_fails", true, Op::kWrite, 0, 0, kGoFile, "Error in writing text macro file", OLD, BAK},
    {"short_write", false, Op::kWrite, 0, 10, kGoFile, "Error in writing text macro file", OLD,
     BAK},
    {"second_block_write_fails", true, Op::kWrite, 1, 0, kLongFile,
     "Error in writing text macro file", OLD, BAK},
    {"close_of_text_file_fails", true, Op::kClose, 1, 0, kGoFile, "Error in closing source file",
     OLD, BAK},
    // The text is whole, but the old text cannot get a second name, the new
    // one cannot take its name, or the old backup cannot be replaced.
    {"attributes_unreadable", true, Op::kGetAttributes, 0, 0, kGoFile, "Cannot create text file",
     OLD, BAK},
    {"second_name_fails", true, Op::kReplace, 0, 0, kGoFile, "Cannot create text file", OLD, BAK},
    {"rename_fails", true, Op::kReplace, 1, 0, kGoFile, "Cannot create text file", OLD, BAK},
    {"old_backup_cannot_be_replaced", true, Op::kReplace, 2, 0, kGoFile, "Cannot create text file",
     OLD, BAK},
    // Not a macro file: found before anything takes the old text's place.
    {"not_a_macro_file", false, Op::kOpen, 0, 0, words({0x1234, 0}), "Not a valid macro file", OLD,
     BAK},
};

class DecompileFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DecompileFaults, ReportsAndLeavesFiles) {
  const FaultCase& c = GetParam();
  vornec_test::TempDir dir;
  write_file("keys.mac", c.input);
  write_file("keys.txt", kOldText);
  write_file("keys.bak", kOldBackup);
  if (c.fault) pc::dos::inject_error(c.op, pc::dos::kAccessDenied, c.skip);
  if (c.short_write) pc::dos::inject_short_write(c.short_write);
  const auto r = vornec_test::run_in_process({"keys.mac"});
  pc::dos::clear_faults();
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.console, vornec_test::banner() + "ERROR: " + c.message);
  if (c.keys_txt == nullptr) {
    EXPECT_FALSE(exists("keys.txt"));
  } else {
    EXPECT_EQ(read_file("keys.txt"), c.keys_txt);
  }
  if (c.keys_bak == nullptr) {
    EXPECT_FALSE(exists("keys.bak"));
  } else {
    EXPECT_EQ(read_file("keys.bak"), c.keys_bak);
  }
  EXPECT_EQ(read_file("keys.mac"), c.input);  // never written
  EXPECT_EQ(vornec_test::files_here(),
            (std::set<std::string>{"keys.bak", "keys.mac", "keys.txt"}));  // no temporary file
}

INSTANTIATE_TEST_SUITE_P(Faults, DecompileFaults, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A failed read closes the macro file: runs in one process do not use up
// the handles.
TEST(DecompileFiles, FailedReadClosesTheMacroFile) {
  vornec_test::TempDir dir;
  write_file("keys.mac", kGoFile);
  vornec_test::CaptureConsole console;
  pc::dos::set_console(&console);
  uint8_t psp[pc::dos::kPspSize] = {};
  const char* argv[] = {"keys.mac"};
  pc::dos::set_command_tail(psp, 1, argv);
  pc::dos::inject_error(Op::kRead, pc::dos::kAccessDenied, 0);
  EXPECT_EQ(vornec::run_vornec(psp), 1);
  const pc::dos::Result opened = pc::dos::open("keys.mac", pc::dos::kOpenRead);
  pc::dos::set_console(nullptr);
  pc::dos::reset();
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value, 5u);  // the first file handle is free again
}

TEST(DecompileFiles, MissingMacroFileTouchesNothing) {
  vornec_test::TempDir dir;
  write_file("keys.txt", kOldText);
  const auto r = vornec_test::run_in_process({"keys.mac"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.console, vornec_test::banner() + "ERROR: Cannot open source file");
  EXPECT_EQ(read_file("keys.txt"), kOldText);
  EXPECT_FALSE(exists("keys.bak"));
}

// The old text replaces the old backup; the names match files on disk in
// any case: the new text takes the old one's name as it is spelt, and the
// backup made anew gets a lower-case name.
TEST(DecompileFiles, BackupReplacesOldBackup) {
  vornec_test::TempDir dir;
  write_file("Keys.Mac", kGoFile);
  write_file("KEYS.TXT", kOldText);
  write_file("keys.bak", kOldBackup);
  const auto r = vornec_test::run_in_process({"keys.mac"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.console, vornec_test::banner());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "KEYS.TXT");
  EXPECT_EQ(names[1], "Keys.Mac");
  EXPECT_EQ(names[2], "keys.bak");
  EXPECT_EQ(read_file("keys.bak"), kOldText);
  EXPECT_EQ(read_file("KEYS.TXT"), kGoText);
}

// Without an old text file nothing is backed up, and a new file gets a
// lower-case name.
TEST(DecompileFiles, NoOldTextNoBackup) {
  vornec_test::TempDir dir;
  write_file("KEYS.MAC", kGoFile);
  const auto r = vornec_test::run_binary({"keys.mac"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(read_file("keys.txt"), kGoText);
  EXPECT_FALSE(exists("keys.bak"));
}

// A directory in a DOS name: backslashes, any case.
TEST(DecompileFiles, NameWithDirectory) {
  vornec_test::TempDir dir;
  std::filesystem::create_directory("sub");
  write_file("sub/keys.mac", kGoFile);
  const auto r = vornec_test::run_binary({"SUB\\KEYS.MAC", "/W10"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(read_file("sub/keys.txt"), "[ASSIGN <A\r\nLT Z> Go ]\r\n\r\n<HOME>");
}

}  // namespace
