// The tolva command end to end: scripted sessions against their expected
// console text (tests/tolva/sessions/*.tolva and *.out), convert, dump,
// import and the exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "addin/support.h"

namespace {

using testing_support::read_file;
using testing_support::run;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kTolva = std::string(SUITE_BIN_DIR) + "/tolva";
const std::string kSessions = std::string(SUITE_SOURCE_DIR) + "/tests/tolva/sessions";

TEST(TolvaSessions, ScriptsPrintTheExpectedText) {
  int scripts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kSessions)) {
    if (entry.path().extension() != ".tolva") continue;
    ++scripts;
    SCOPED_TRACE(entry.path().filename().string());
    TempDir dir;
    for (const char* data : {"T.CDF", "t.cdf"}) {
      std::filesystem::copy_file(kSessions + "/" + data, dir.file(data));
    }
    std::string expected = entry.path().string();
    expected.replace(expected.size() - 6, 6, ".out");
    testing_support::RunResult r = run(dir.path(), kTolva + " '" + entry.path().string() + "'");
    EXPECT_EQ(r.out, read_file(expected));
  }
  EXPECT_GT(scripts, 0);
}

TEST(TolvaSessions, CommandsFromStandardInputAndFromArguments) {
  TempDir dir;
  testing_support::RunResult a =
      run(dir.path(), "printf 'tolvacalc\\nKorcelt ?\\n# nothing\\n\\nchain\\n' | " + kTolva);
  testing_support::RunResult b =
      run(dir.path(), kTolva + " -c tolvacalc -c 'Korcelt ?' -c '# nothing' -c '' -c chain");
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out.find("KORCELT is not installed."), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("(end of chain)"), std::string::npos) << a.out;
}

TEST(TolvaSessions, ARunWithAFailedCommandExitsOne) {
  // The same commands as a script, on standard input and as -c arguments:
  // each run exits 1 when any command failed, 0 when all went well, and
  // prints the same text either way.
  const struct {
    std::vector<std::string> commands;
    int status;
    std::string last_line;
  } cases[] = {
      {{"TOLVACALC", "KORCELT", "load T.CDF", "save OUT.CDF"}, 0, "ok"},
      {{"TOLVACALC", "KORCELT", "load NOPE.CDF"}, 1, "name \"\""},
      {{"TOLVACALC", "KORCELT", "save NO/SUCH/DIR.CDF"}, 1, "failed"},
      {{"TOLVACALC", "save OUT.XYZ"}, 1, "failed"},
      {{"TOLVACALC", "import NOPE.JSONL"}, 1, "import: cannot open NOPE.JSONL"},
      {{"TOLVACALC", "bogus"}, 1, "unknown command: bogus"},
      {{"load T.CDF"}, 1, "Tolvacalc is not resident."},
      {{"TOLVACALC", "TOLVACALC"}, 1, "Tolvacalc is already resident."},
      // A failure early on counts although later commands succeed.
      {{"TOLVACALC", "KORCELT", "load NOPE.CDF", "load T.CDF", "dump", "new"}, 1, "{\"settings\""},
  };
  for (const auto& c : cases) {
    std::string script, args;
    for (const std::string& line : c.commands) {
      script += line + "\n";
      args += " -c '" + line + "'";
    }
    SCOPED_TRACE(script);
    TempDir dir;
    write_file(dir.file("t.cdf"), "1,x\r\n");
    write_file(dir.file("script.tolva"), script);
    const testing_support::RunResult runs[] = {
        run(dir.path(), kTolva + " script.tolva"),
        run(dir.path(), kTolva + " < script.tolva"),
        run(dir.path(), kTolva + args),
    };
    for (const testing_support::RunResult& r : runs) {
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, runs[0].out);
    }
    std::string out = runs[0].out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    const std::string last = out.substr(out.rfind('\n') + 1);
    EXPECT_EQ(last.substr(0, c.last_line.size()), c.last_line) << runs[0].out;
  }
}

TEST(TolvaConvert, LoadsAndSavesThroughTheAddIns) {
  TempDir dir;
  write_file(dir.file("budget.cdf"), "Item,Cost\r\n\"Desk, oak\",120.50\r\n");
  testing_support::RunResult r = run(dir.path(), kTolva + " convert budget.cdf out.cdf");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "5 cells loaded from budget.cdf, 5 cells saved to out.cdf\n");
  EXPECT_EQ(read_file(dir.file("out.cdf")),
            "\"Item\",\"Cost\"\r\n\"Desk, oak\",\"120.50\"\r\n\"\"\x1a");
  // Converting the copy again gives the same bytes.
  r = run(dir.path(), kTolva + " convert out.cdf again.cdf");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir.file("again.cdf")), read_file(dir.file("out.cdf")));
}

TEST(TolvaConvert, FailuresExitOneWithTheReason) {
  TempDir dir;
  write_file(dir.file("a.cdf"), "1");
  write_file(dir.file("a.xyz"), "1");
  write_file(dir.file("old.cdf"), "keep me");
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"convert missing.cdf x.cdf", "tolva: missing.cdf: No such file or directory\n"},
      {"convert a.cdf x.unknown",
       "tolva: x.unknown: no add-in writes files named .UNKNOWN (tolva --help lists the "
       "formats)\n"},
      {"convert a.xyz x.cdf",
       "tolva: a.xyz: no add-in reads files named .XYZ (tolva --help lists the formats)\n"},
      {"convert a.cdf nodir/x.cdf",
       "tolva: nodir/x.cdf: cannot create it: No such file or directory\n"},
      {"dump missing.cdf", "tolva: missing.cdf: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    testing_support::RunResult r = run(dir.path(), kTolva + " " + c.args, dir.file("err.txt"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir.file("err.txt")), c.message);
  }
  EXPECT_EQ(read_file(dir.file("old.cdf")), "keep me");
}

TEST(TolvaDump, PrintsJsonLinesThatImportReadsBack) {
  TempDir dir;
  write_file(dir.file("in.cdf"), "x,\"\x84t\xe9\",-1.5e3\r\n,,y\xff");
  testing_support::RunResult r = run(dir.path(), kTolva + " dump in.cdf");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find("{\"settings\"")),
            "{\"cell\":\"A1\",\"row\":1,\"col\":1,\"kind\":7,\"label\":\"x\"}\n"
            "{\"cell\":\"B1\",\"row\":1,\"col\":2,\"kind\":7,\"label\":\"\xc3\xa4t\xce\x98\"}\n"
            "{\"cell\":\"C1\",\"row\":1,\"col\":3,\"kind\":128,\"dec\":15,\"fmt\":255,"
            "\"number\":\"-1.5e3\"}\n"
            "{\"cell\":\"A2\",\"row\":2,\"col\":1,\"kind\":7,\"label\":\"\"}\n"
            "{\"cell\":\"B2\",\"row\":2,\"col\":2,\"kind\":7,\"label\":\"\"}\n"
            "{\"cell\":\"C2\",\"row\":2,\"col\":3,\"kind\":7,\"label\":\"y\xc2\xa0\"}\n");
  EXPECT_NE(r.out.find("\"load_done\":1"), std::string::npos);
  write_file(dir.file("sheet.jsonl"), r.out);
  testing_support::RunResult back =
      run(dir.path(), kTolva + " -c TOLVACALC -c 'import sheet.jsonl' -c dump");
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(back.out, "Tolvacalc is resident.\n" + r.out);
  // And saved by KORCELT from the imported sheet, the bytes come back.
  back = run(dir.path(),
             kTolva + " -c TOLVACALC -c KORCELT -c 'import sheet.jsonl' -c 'save OUT.CDF'");
  EXPECT_NE(back.out.find("ok\n"), std::string::npos);
  EXPECT_EQ(read_file(dir.file("OUT.CDF")),
            "\"x\",\"\x84t\xe9\",\"-1.5e3\"\r\n\"\",\"\",\"y\xff\"\x1a");
}

TEST(TolvaDump, AFailedWriteExitsOne) {
  TempDir dir;
  write_file(dir.file("in.cdf"), "x\r\n");
  testing_support::RunResult r =
      run(dir.path(), kTolva + " dump in.cdf >/dev/full", dir.file("err.txt"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(dir.file("err.txt")), "tolva: cannot write to standard output\n");
}

TEST(TolvaDump, ImportTakesEveryKindAndRefusesBadLines) {
  TempDir dir;
  write_file(dir.file("cells.jsonl"),
             "{\"cell\":\"IT9\",\"row\":9,\"col\":254,\"kind\":129,\"dec\":2,\"fmt\":0,"
             "\"value\":3.0,\"code\":\"80010001\"}\n"
             "{\"row\":65535,\"col\":27,\"kind\":192,\"dec\":2,\"fmt\":0,\"value\":1.5}\n"
             "{\"settings\":{\"default_width\":12,\"widths\":{\"B\":0,\"AA\":20}}}\n");
  testing_support::RunResult r =
      run(dir.path(), kTolva + " -c TOLVACALC -c 'import cells.jsonl' -c dump");
  EXPECT_EQ(r.status, 0);
  // The code is cut short inside its reference: its text shows how far it
  // goes.
  EXPECT_NE(r.out.find("{\"cell\":\"IT9\",\"row\":9,\"col\":254,\"kind\":129,\"dec\":2,\"fmt\":0,"
                       "\"value\":3.0,\"code\":\"80010001\",\"formula\":\"A1?\"}\n"
                       "{\"cell\":\"AA65535\",\"row\":65535,\"col\":27,\"kind\":192,\"dec\":2,"
                       "\"fmt\":0,\"value\":1.5}\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"default_width\":12"), std::string::npos);
  EXPECT_NE(r.out.find("\"widths\":{\"B\":0,\"AA\":20}"), std::string::npos);
  const char* bad[] = {
      "{\"row\":0,\"col\":1,\"kind\":7,\"label\":\"x\"}",
      "{\"row\":1,\"col\":255,\"kind\":7,\"label\":\"x\"}",
      "{\"row\":1,\"col\":1,\"kind\":9,\"label\":\"x\"}",
      "{\"row\":1,\"col\":1,\"kind\":7}",
      "{\"row\":1,\"col\":1,\"kind\":129,\"value\":1,\"code\":\"8g\"}",
      "not json",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    write_file(dir.file("bad.jsonl"), std::string("\n") + line + "\n");
    r = run(dir.path(), kTolva + " -c TOLVACALC -c 'import bad.jsonl' -c dump");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("import: line 2: "), std::string::npos) << r.out;
  }
}

TEST(TolvaDump, DamagedImportLinesAreRefusedNotFatal) {
  // Every cut and every single-byte change of a dump line either imports or
  // is refused with a message; the session goes on.
  const std::string line =
      "{\"cell\":\"C1\",\"row\":1,\"col\":3,\"kind\":129,\"dec\":2,\"fmt\":0,"
      "\"value\":3.0,\"code\":\"8001\",\"x\":[1,{\"y\":\"\\u00e9\"}]}";
  TempDir dir;
  std::string script;
  for (size_t i = 0; i < line.size(); ++i) {
    std::string cut = line.substr(0, i);
    std::string changed = line;
    changed[i] = static_cast<char>(changed[i] ^ 0x25);
    write_file(dir.file("cut" + std::to_string(i) + ".jsonl"), cut + "\n");
    write_file(dir.file("chg" + std::to_string(i) + ".jsonl"), changed + "\n");
    script +=
        "import cut" + std::to_string(i) + ".jsonl\nimport chg" + std::to_string(i) + ".jsonl\n";
  }
  write_file(dir.file("script.tolva"), "TOLVACALC\n" + script + "dump\n");
  testing_support::RunResult r = run(dir.path(), kTolva + " script.tolva");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("{\"settings\""), std::string::npos);
}

TEST(TolvaUsage, HelpAndWrongUsage) {
  TempDir dir;
  testing_support::RunResult r = run(dir.path(), kTolva + " --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("tolva convert IN OUT"), std::string::npos);
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"convert a", "convert needs IN and OUT, or FILE... --to EXT"},
      {"dump", "dump needs one FILE"},
      {"-c", "-c needs a command"},
      {"-x", "unknown option -x"},
      {"a b", "unknown command a (and no file of that name to run as a session script)"},
      {"script b", "one session script at most"},
      {"convert a b c", "convert needs IN and OUT, or FILE... --to EXT"},
  };
  write_file(dir.file("script"), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    r = run(dir.path(), kTolva + " " + c.args, dir.file("err.txt"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_file(dir.file("err.txt")),
              std::string("tolva: ") + c.message + " (tolva --help explains)\n");
  }
  r = run(dir.path(), kTolva + " no-such-script", dir.file("err.txt"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(read_file(dir.file("err.txt")),
            "tolva: unknown command no-such-script (and no file of that name to run as a session "
            "script) (tolva --help explains)\n");
  // After "--" the word is a script's name.
  r = run(dir.path(), kTolva + " -- no-such-script", dir.file("err.txt"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(read_file(dir.file("err.txt")), "tolva: no-such-script: No such file or directory\n");
}

}  // namespace
