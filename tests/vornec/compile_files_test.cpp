// What a compilation does to the files beside the source: the .TMP file
// (deleted, kept with /K, never made with /N), the macro file and its
// backup, and every file error, made to happen by fault injection.
#include <gtest/gtest.h>

#include "compile_test_support.h"

namespace {

using compile_test::Bytes;
using compile_test::compile_here;
using compile_test::mac;
using compile_test::record;
using pc::dos::Op;
using vornec_test::exists;
using vornec_test::read_file;
using vornec_test::TempDir;
using vornec_test::write_file;

const Bytes kGood = "#DEFINE K x\r\n[ASSIGN a]\r\nK\r\n";
const Bytes kGoodTmp = "\r\n[ASSIGN a]\r\nx\r\n";
const Bytes kGoodMac = mac({record(0x1E61, "", {0x2D78})});
const Bytes kOldMac = "old macro file";
const Bytes kOldBak = "old backup";

TEST(CompileFiles, TmpDeletedAfterSuccess) {
  TempDir dir;
  compile_test::Outcome o = compile_here(kGood);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.mac, kGoodMac);
  EXPECT_FALSE(o.tmp_exists);
}

TEST(CompileFiles, TmpKeptWithK) {
  TempDir dir;
  compile_test::Outcome o = compile_here(kGood, {"/K"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.mac, kGoodMac);
  EXPECT_EQ(o.tmp, kGoodTmp);
}

TEST(CompileFiles, TmpDeletedAfterErrors) {
  for (const Bytes& source : {Bytes(kGood + "<Sp>"), Bytes(kGood + "#DEFINE F(\r\n")}) {
    TempDir dir;
    compile_test::Outcome o = compile_here(source);
    EXPECT_EQ(o.code, 1) << o.console;
    EXPECT_FALSE(o.tmp_exists);
  }
}

TEST(CompileFiles, TmpKeptWithKAfterCompileError) {
  TempDir dir;
  compile_test::Outcome o = compile_here(kGood + "<Sp>", {"/K"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.tmp, kGoodTmp + "<Sp>");
}

TEST(CompileFiles, NoTmpWithKWhenTheExpansionStops) {
  // The error comes while 600 characters are copied: the expanded text is
  // not whole, so it does not become the .TMP file, and an old one stays.
  TempDir dir;
  write_file("keys.tmp", "old expansion");
  const Bytes text(600, 'x');
  compile_test::Outcome o = compile_here(text + "\r\n#DEFINE F(\r\n", {"/K"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.console,
            compile_test::at_line("KEYS.TXT", 2, "End of line in #DEFINE parameter list"));
  EXPECT_EQ(o.tmp, "old expansion");
  EXPECT_EQ(vornec_test::files_here(), (std::set<std::string>{"keys.tmp", "keys.txt"}));
}

TEST(CompileFiles, OldTmpReplacedWithKAndGoneWithout) {
  // As with any .TMP file the compiler writes: /K keeps the new one, a run
  // without /K leaves none.
  TempDir dir;
  write_file("keys.tmp", "old expansion");
  compile_test::Outcome o = compile_here(kGood, {"/K"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.tmp, kGoodTmp);
  o = compile_here(kGood);
  EXPECT_EQ(o.code, 0);
  EXPECT_FALSE(o.tmp_exists);
  EXPECT_EQ(vornec_test::files_here(), (std::set<std::string>{"keys.bak", "keys.mac", "keys.txt"}));
}

TEST(CompileFiles, NoTmpWithN) {
  TempDir dir;
  compile_test::Outcome o = compile_here("[ASSIGN a]x", {"/N"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.mac, kGoodMac);
  EXPECT_FALSE(o.tmp_exists);
  o = compile_here("[ASSIGN a]<Sp>", {"/N", "/K"});
  EXPECT_EQ(o.code, 1);
  EXPECT_FALSE(o.tmp_exists);
}

TEST(CompileFiles, OldTmpLeftAloneWithN) {
  TempDir dir;
  write_file("keys.tmp", "someone's file");
  compile_test::Outcome o = compile_here("[ASSIGN a]<Sp>", {"/N"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.tmp, "someone's file");
}

TEST(CompileFiles, BackupOnlyOnSuccess) {
  TempDir dir;
  write_file("keys.mac", kOldMac);
  write_file("keys.bak", kOldBak);
  compile_test::Outcome o = compile_here(kGood);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.mac, kGoodMac);
  EXPECT_EQ(read_file("keys.bak"), kOldMac);
}

TEST(CompileFiles, OldMacroFileUntouchedAfterAnyError) {
  const std::vector<Bytes> sources = {
      kGood + "<Sp>",                            // statement compiler
      kGood + "#DEFINE F(\r\n",                  // preprocessor
      "[ASSIGN a]" + std::string(2042, 'x'),     // image too big
      "[ASSIGN a]\r\n#INCLUDE missing.txt\r\n",  // file error
  };
  for (const Bytes& source : sources) {
    TempDir dir;
    write_file("keys.mac", kOldMac);
    compile_test::Outcome o = compile_here(source);
    EXPECT_EQ(o.code, 1) << o.console;
    EXPECT_EQ(o.mac, kOldMac) << o.console;
    EXPECT_FALSE(exists("keys.bak")) << o.console;
  }
}

TEST(CompileFiles, SourceNamedLikeTheBackupSurvives) {
  TempDir dir;
  write_file("keys.bak", "[ASSIGN a]x");
  write_file("keys.mac", kOldMac);
  vornec_test::RunResult r = vornec_test::run_in_process({"keys.bak"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(read_file("keys.bak"), "[ASSIGN a]x");
  EXPECT_EQ(read_file("keys.mac"), kGoodMac);
}

struct FaultCase {
  const char* name;
  Op op;
  int skip;
  std::vector<std::string> options;
  const char* message;
  Bytes source = kGood;
  bool short_write = false;
};

std::vector<FaultCase> fault_cases() {
  const Bytes with_include = "[ASSIGN a]\r\n#INCLUDE inc.txt\r\nx";
  return {
      {"OpenSource", Op::kOpen, 0, {}, "Cannot open source file"},
      {"OpenIncluded", Op::kOpen, 1, {}, "Cannot open source file", with_include},
      {"CreateTmp", Op::kCreate, 0, {}, "Error in creating .TMP file"},
      {"ReadSource", Op::kRead, 0, {}, "Error in reading source file"},
      {"ReadTmp", Op::kRead, 1, {}, "Error in reading source file"},
      {"ReadWithN", Op::kRead, 0, {"/N"}, "Error in reading source file", "[ASSIGN a]x"},
      {"RepositionAtInclude",
       Op::kSeek,
       0,
       {},
       "Error occurred in moving read/write pointer",
       with_include},
      {"RewindTmp", Op::kSeek, 0, {}, "Failure to reset read/write pointer for .TMP file"},
      {"WriteTmp", Op::kWrite, 0, {}, "Error in writing text macro file"},
      {"CloseSource", Op::kClose, 0, {}, "Error in closing source file"},
      {"CloseIncluded", Op::kClose, 0, {}, "Error in closing source file", with_include},
      {"CloseTmpInput", Op::kClose, 1, {}, "Error in closing source file"},
      {"CloseSourceWithN", Op::kClose, 0, {"/N"}, "Error in closing source file", "[ASSIGN a]x"},
      {"CreateMac", Op::kCreate, 1, {}, "Cannot create macro file"},
      {"WriteMac", Op::kWrite, 0, {"/N"}, "Error in writing macro file", "[ASSIGN a]x"},
      {"DiskFull", Op::kWrite, 0, {"/N"}, "Disk full error", "[ASSIGN a]x", true},
      {"CloseMac", Op::kClose, 1, {"/N"}, "Error in closing macro file", "[ASSIGN a]x"},
  };
}

class CompileFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CompileFault, StopsWithItsMessage) {
  const FaultCase& c = GetParam();
  TempDir dir;
  write_file("inc.txt", "y\r\n");
  write_file("keys.mac", kOldMac);
  pc::dos::clear_faults();
  if (c.short_write) {
    pc::dos::inject_short_write(3, c.skip);
  } else {
    pc::dos::inject_error(c.op, pc::dos::kAccessDenied, c.skip);
  }
  compile_test::Outcome o = compile_here(c.source, c.options);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.console, std::string("ERROR: ") + c.message);
  EXPECT_FALSE(o.tmp_exists);
  // The new macro file is written under a name of its own and takes the
  // old one's place only when it is whole: every failure leaves the old
  // file as it was, makes no backup and leaves no temporary file.
  EXPECT_EQ(o.mac, kOldMac);
  EXPECT_FALSE(exists("keys.bak"));
  EXPECT_EQ(vornec_test::files_here(), (std::set<std::string>{"inc.txt", "keys.mac", "keys.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Faults, CompileFault, ::testing::ValuesIn(fault_cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The whole new macro file takes the old one's place in three steps: the
// old file gets a second name of its own, the new one takes its name, and
// the second name replaces the old backup. When a step fails (or whether the
// old file exists cannot be told) the steps before it are undone: the run
// stops and every old file stays as it was.
TEST(CompileFiles, OldFilesStayWhenTheNewFileCannotTakeItsPlace) {
  const Bytes plain = "[ASSIGN a]x";  // the same macro file, without directives for /N
  const struct {
    const char* what;
    Op op;
    int skip;
    bool old_mac;  // keys.mac exists before the run
    bool old_bak;  // keys.bak exists before the run
    std::vector<std::string> options;
    bool stops;
    const Bytes* bak_after;  // keys.bak afterwards; nullptr: none
  } cases[] = {
      {"old backup cannot be replaced", Op::kReplace, 2, true, true, {}, true, &kOldBak},
      {"old backup cannot be replaced, /N", Op::kReplace, 2, true, true, {"/N"}, true, &kOldBak},
      {"no second name", Op::kReplace, 0, true, false, {}, true, nullptr},
      {"no second name, /N", Op::kReplace, 0, true, false, {"/N"}, true, nullptr},
      {"no second name, with an old backup", Op::kReplace, 0, true, true, {}, true, &kOldBak},
      {"new file cannot take the name", Op::kReplace, 1, true, true, {"/N"}, true, &kOldBak},
      {"attributes cannot be read", Op::kGetAttributes, 0, true, true, {}, true, &kOldBak},
      // No step deletes a file: a failing delete loses nothing.
      {"a delete fails", Op::kRemove, 0, true, false, {"/N"}, false, &kOldMac},
      // No old macro file: the new one only takes its name.
      {"no old macro file, rename fails", Op::kReplace, 0, false, true, {}, true, &kOldBak},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.old_mac) write_file("keys.mac", kOldMac);
    if (c.old_bak) write_file("keys.bak", kOldBak);
    pc::dos::clear_faults();
    pc::dos::inject_error(c.op, pc::dos::kAccessDenied, c.skip);
    compile_test::Outcome o = compile_here(c.options.empty() ? kGood : plain, c.options);
    pc::dos::clear_faults();
    EXPECT_FALSE(o.tmp_exists);
    std::set<std::string> files = {"keys.txt"};
    if (c.stops) {
      EXPECT_EQ(o.code, 1);
      EXPECT_EQ(o.console, "ERROR: Cannot create macro file");
      EXPECT_EQ(o.mac_exists, c.old_mac);
      if (c.old_mac) {
        EXPECT_EQ(o.mac, kOldMac);
        files.insert("keys.mac");
      }
    } else {
      EXPECT_EQ(o.code, 0) << o.console;
      EXPECT_EQ(o.mac, kGoodMac);
      files.insert("keys.mac");
    }
    if (c.bak_after == nullptr) {
      EXPECT_FALSE(exists("keys.bak"));
    } else {
      EXPECT_EQ(read_file("keys.bak"), *c.bak_after);
      files.insert("keys.bak");
    }
    EXPECT_EQ(vornec_test::files_here(), files);
  }
}

// The temporary files are of the run's own making: files beside the output
// named as DOS programs name theirs (KEYS.MA$, KEYS.BA$, KEYS.TM$) are a
// user's, and stay as they were.
TEST(CompileFiles, FilesNamedLikeTemporariesAreLeftAlone) {
  TempDir dir;
  write_file("keys.mac", kOldMac);
  write_file("keys.bak", kOldBak);
  write_file("keys.ma$", "half written");
  write_file("keys.ba$", "older macro file");
  write_file("keys.tm$", "expanded");
  compile_test::Outcome o = compile_here(kGood);
  EXPECT_EQ(o.code, 0) << o.console;
  EXPECT_EQ(o.mac, kGoodMac);
  EXPECT_EQ(read_file("keys.bak"), kOldMac);
  EXPECT_EQ(read_file("keys.ma$"), "half written");
  EXPECT_EQ(read_file("keys.ba$"), "older macro file");
  EXPECT_EQ(read_file("keys.tm$"), "expanded");
  EXPECT_EQ(vornec_test::files_here(), (std::set<std::string>{"keys.bak", "keys.ba$", "keys.mac",
                                                              "keys.ma$", "keys.tm$", "keys.txt"}));
}

// A source whose name is one of the temporary names is never written over.
TEST(CompileFiles, SourceNamedLikeATemporaryFileSurvives) {
  for (const char* name : {"keys.ma$", "keys.tm$", "keys.ba$"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    write_file(name, kGood);
    write_file("keys.mac", kOldMac);
    vornec_test::RunResult r = vornec_test::run_in_process({name});
    EXPECT_EQ(r.code, 0) << r.console;
    EXPECT_EQ(read_file(name), kGood);
    EXPECT_EQ(read_file("keys.mac"), kGoodMac);
    EXPECT_EQ(read_file("keys.bak"), kOldMac);
    EXPECT_EQ(vornec_test::files_here(), (std::set<std::string>{name, "keys.bak", "keys.mac"}));
  }
}

TEST(CompileFiles, RepeatedRunsInOneProcessLeaveNoFileOpen) {
  // Every run, failed or not, closes what it opened: 30 runs that stop
  // inside a nested inclusion would run out of the 20 handles otherwise.
  TempDir dir;
  write_file("inc.txt", "#INCLUDE inc2.txt\r\n");
  write_file("inc2.txt", "#DEFINE F(\r\n");
  for (int i = 0; i < 30; ++i) {
    write_file("keys.txt", "[ASSIGN a]\r\n#INCLUDE inc.txt\r\n");
    std::vector<const char*> argv = {"keys.txt"};
    uint8_t psp[pc::dos::kPspSize] = {};
    pc::dos::set_command_tail(psp, 1, argv.data());
    vornec_test::CaptureConsole console;
    pc::dos::set_console(&console);
    int code = vornec::run_vornec(psp);
    pc::dos::set_console(nullptr);
    ASSERT_EQ(code, 1);
    ASSERT_EQ(console.text.substr(vornec_test::banner().size()),
              compile_test::at_line("inc2.txt", 1, "End of line in #DEFINE parameter list"));
  }
  pc::dos::reset();
}

}  // namespace
