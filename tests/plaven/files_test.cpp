// Loading, saving and merging: the refusals at load, the size limit, a
// damaged record found only when paged to, the save with its backup and its
// failures, the merge of a text file, and the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "pc/dos.h"

namespace {

using namespace plaven_test;

const std::vector<uint8_t> kTwoMacros =
    mac_file({{ALT_A, "First", keys_of("abc")}, {ALT_B, "Second", keys_of("xy")}});

std::vector<uint8_t> with(std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> patch) {
  for (size_t i = 0; i < patch.size(); ++i) bytes[at + i] = patch[i];
  return bytes;
}

struct Refusal {
  const char* what;
  std::vector<uint8_t> bytes;
  const char* message;
};

TEST(Load, RefusalsEndWithTheirMessages) {
  std::vector<uint8_t> no_end = kTwoMacros;
  no_end.back() = 0x01;
  std::vector<uint8_t> odd = kTwoMacros;
  odd.push_back(0);
  const Refusal cases[] = {
      {"bad signature", with(kTwoMacros, 0, {0x6D, 0x6E}), "Not a valid macro file."},
      {"no end word", no_end, "Not a valid macro file."},
      {"no record", {0x6D, 0x6D, 0x00, 0x00}, "Not a valid macro file."},
      {"signature only", {0x6D, 0x6D}, "Not a valid macro file."},
      {"empty", {}, "Not a valid macro file."},
      {"odd size", odd, "Not a valid macro file."},
      {"first record's terminator misplaced", with(kTwoMacros, 4, {0x0C, 0x00}),
       "Macro file corrupt!!\x07"},
      {"length beyond the file", with(kTwoMacros, 4, {0xF0, 0xFF}), "Macro file corrupt!!\x07"},
      {"descriptor over the terminator", with(kTwoMacros, 6, {0x0D}), "Macro file corrupt!!\x07"},
      {"descriptor longer than the record", with(kTwoMacros, 6, {0x0F}),
       "Macro file corrupt!!\x07"},
      {"descriptor of even length", with(kTwoMacros, 6, {0x04}), "Macro file corrupt!!\x07"},
      {"zero word inside the body", with(kTwoMacros, 14, {0x00, 0x00}), "Macro file corrupt!!\x07"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    write_file(s.path("keys.mac"), c.bytes);
    s.run({"keys"}, {{RIGHT}, {ESC}, {plain('Y')}});
    EXPECT_TRUE(s.editor().ended());
    EXPECT_FALSE(s.editor().ended_by_input());
    std::string message = c.message;
    std::string shown = message.substr(0, message.find('\x07'));
    EXPECT_EQ(s.row(0).substr(0, shown.size()), shown);
    EXPECT_EQ(s.attribute(0, 0), 0x07);
    EXPECT_EQ(std::string(s.editor().final_message()).substr(0, message.size()), message);
    // Nothing was saved: the file is as it was and no backup exists.
    EXPECT_EQ(read_file(s.path("keys.mac")), c.bytes);
    EXPECT_FALSE(file_exists(s.path("keys.bak")));
  }
}

TEST(Load, MissingFile) {
  Session s;
  s.run({"nothere"}, {});
  EXPECT_EQ(std::string(s.editor().final_message()), "file not found\r\n");
  EXPECT_EQ(s.row(0).substr(0, 15), "file not found ");
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_column(), 0);
}

// A file of exactly `size` bytes: one macro whose body fills it.
std::vector<uint8_t> file_of_size(size_t size) {
  size_t body = (size - 2 - 4 - 2 - 4 - 2) / 2;  // signature, key+R, L+text, terminator, end
  std::vector<uint8_t> f = mac_file({{ALT_A, "a", std::vector<uint16_t>(body, plain('z'))}});
  if (f.size() < size) f.insert(f.end() - 2, size - f.size(), 0x7A);
  return f;
}

TEST(Load, ExactlyFiftyThousandBytesLoadsWithoutRoom) {
  Session s;
  std::vector<uint8_t> f = file_of_size(50000);
  ASSERT_EQ(f.size(), 50000u);
  write_file(s.path("keys.mac"), f);
  // Type mode: the key finds no room. Delete one key, then one fits.
  s.run({"keys"}, {{F7}, {plain('q')}, {ALT_F7}});
  EXPECT_TRUE(s.editor().ended_by_input());
  EXPECT_EQ(s.editor().free_bytes(), 0u);
  EXPECT_EQ(s.image(), f);
}

TEST(Load, FiftyThousandAndOneBytesIsTooBig) {
  Session s;
  std::vector<uint8_t> f = file_of_size(50000);
  f.push_back(0);
  write_file(s.path("keys.mac"), f);
  s.run({"keys"}, {});
  EXPECT_EQ(std::string(s.editor().final_message()), "file too big\r\n");
}

TEST(Load, DamagedThirdRecordFoundWhenPagedTo) {
  std::vector<uint8_t> f = mac_file(
      {{ALT_A, "a", keys_of("one")}, {ALT_B, "b", keys_of("two")}, {ALT_Z, "z", keys_of("three")}});
  // The third record's length word says one word more than it holds.
  size_t third = 2 + (4 + 2 + 6 + 2) * 2;
  ASSERT_EQ(f[third], 0x00);
  ASSERT_EQ(f[third + 1], 0x2C);
  f[third + 2] += 2;
  Session s;
  write_file(s.path("keys.mac"), f);
  // It loads and the first two can be edited and paged through.
  s.run({"keys"}, {{PGDN}});
  EXPECT_FALSE(s.editor().ended() && !s.editor().ended_by_input());
  EXPECT_EQ(s.current_key(), ALT_B);
  Session t;
  write_file(t.path("keys.mac"), f);
  t.run({"keys"}, {{PGDN}, {PGDN}, {ESC}, {plain('y')}});
  EXPECT_FALSE(t.editor().ended_by_input());
  EXPECT_EQ(std::string(t.editor().final_message()), "Macro file corrupt!!\x07");
  EXPECT_EQ(t.row(0).substr(0, 21), "Macro file corrupt!! ");
  EXPECT_EQ(read_file(t.path("keys.mac")), f);
}

// Saving.

TEST(Save, UnchangedSaveWritesIdenticalBytesAndKeepsBackup) {
  Session s;
  std::vector<uint8_t> f = read_file(source_path("tests/plaven/data/keys.mac"));
  write_file(s.path("keys.mac"), f);
  write_file(s.path("keys.bak"), {1, 2, 3});
  s.run({"keys"}, {{PGDN}, {RIGHT}, {RIGHT}, {PGDN}, {ESC}, {plain('y')}});
  EXPECT_FALSE(s.editor().ended_by_input());
  EXPECT_EQ(std::string(s.editor().final_message()), "");
  EXPECT_EQ(read_file(s.path("keys.mac")), f);
  EXPECT_EQ(read_file(s.path("keys.bak")), f);
  EXPECT_EQ(s.row(0), std::string(80, ' '));
  EXPECT_EQ(s.attribute(0, 0), 0x07);
}

TEST(Save, NoSavesNothing) {
  Session s;
  write_file(s.path("keys.mac"), kTwoMacros);
  s.run({"keys"}, {{F7}, {plain('q')}, {ALT_F7}, {F10}, {plain('n')}});
  EXPECT_FALSE(s.editor().ended_by_input());
  EXPECT_EQ(read_file(s.path("keys.mac")), kTwoMacros);
  EXPECT_FALSE(file_exists(s.path("keys.bak")));
}

TEST(Save, EditedMacroSavedWithItsLength) {
  Session s;
  write_file(s.path("keys.mac"), kTwoMacros);
  s.run({"keys"}, {{RIGHT}, {F7}, {plain('Q')}, {ALT_F7}, {ESC}, {plain('Y')}});
  EXPECT_EQ(read_file(s.path("keys.mac")),
            mac_file({{ALT_A, "First", keys_of("aQbc")}, {ALT_B, "Second", keys_of("xy")}}));
  EXPECT_EQ(read_file(s.path("keys.bak")), kTwoMacros);
}

struct WriteFault {
  const char* what;
  void (*arm)();
};

// The new file is written under a name of its own: a failed write or close
// leaves the old file in its place, makes no backup and leaves nothing else.
TEST(Save, FailedWriteOrCloseTellsAndKeepsTheOldFile) {
  const WriteFault faults[] = {
      {"first write fails", [] { pc::dos::inject_error(pc::dos::Op::kWrite, 29); }},
      {"second write fails", [] { pc::dos::inject_error(pc::dos::Op::kWrite, 29, 1); }},
      {"disk full in the first write", [] { pc::dos::inject_short_write(10); }},
      {"disk full in the second write", [] { pc::dos::inject_short_write(3, 1); }},
      {"close fails", [] { pc::dos::inject_error(pc::dos::Op::kClose, 5); }},
  };
  for (const WriteFault& fault : faults) {
    SCOPED_TRACE(fault.what);
    Session s;
    write_file(s.path("keys.mac"), kTwoMacros);
    // The cursor inside the second macro, so that both parts of the buffer
    // hold bytes; the fault is armed when the exit prompt is answered.
    struct Arm : ScriptHost {};
    std::vector<ScriptKey> keys = {{PGDN}, {RIGHT}, {F7}, {plain('Q')}, {ALT_F7}, {ESC}};
    s.run({"keys"}, keys);
    ASSERT_TRUE(s.editor().ended_by_input());
    fault.arm();
    pc::bios::push_key(plain('Y'));
    s.editor().cmd_exit();
    pc::dos::clear_faults();
    std::string message = s.editor().final_message();
    EXPECT_EQ(message, "Error in writing output file\r\nThe edits are not saved.\r\n");
    EXPECT_EQ(s.row(0).substr(0, 29), "Error in writing output file ");
    EXPECT_EQ(s.row(1).substr(0, 25), "The edits are not saved. ");
    EXPECT_EQ(read_file(s.path("keys.mac")), kTwoMacros);
    EXPECT_FALSE(file_exists(s.path("keys.bak")));
    EXPECT_FALSE(file_exists(s.path("keys.ma$")));
  }
}

TEST(Save, FailedWriteOfANewFileSaysNothingOfABackup) {
  Session s;
  write_file(s.path("keys.mac"), kTwoMacros);
  s.run({"keys"}, {});
  // The file went away while it was edited: no old file to keep.
  ASSERT_EQ(::unlink(s.path("keys.mac").c_str()), 0);
  pc::dos::inject_short_write(0);
  pc::bios::push_key(plain('Y'));
  s.editor().cmd_exit();
  EXPECT_EQ(std::string(s.editor().final_message()),
            "Error in writing output file\r\nThe edits are not saved.\r\n");
  EXPECT_FALSE(file_exists(s.path("keys.mac")));
  EXPECT_FALSE(file_exists(s.path("keys.bak")));
}

TEST(Save, RenameAndCreateFailures) {
  {
    Session s;
    write_file(s.path("keys.mac"), kTwoMacros);
    s.run({"keys"}, {});
    pc::dos::inject_error(pc::dos::Op::kReplace, pc::dos::kAccessDenied);
    pc::bios::push_key(plain('Y'));
    s.editor().cmd_exit();
    EXPECT_EQ(std::string(s.editor().final_message()), "Strange delete error on old file!\r\n");
    EXPECT_EQ(read_file(s.path("keys.mac")), kTwoMacros);
  }
  {
    Session s;
    write_file(s.path("keys.mac"), kTwoMacros);
    s.run({"keys"}, {});
    pc::dos::inject_error(pc::dos::Op::kCreate, pc::dos::kAccessDenied);
    pc::bios::push_key(plain('Y'));
    s.editor().cmd_exit();
    EXPECT_EQ(std::string(s.editor().final_message()), "Couldn't create output file\r\n");
    EXPECT_EQ(read_file(s.path("keys.mac")), kTwoMacros);
    EXPECT_FALSE(file_exists(s.path("keys.bak")));
  }
}

TEST(Save, BackupNameReplacesTheExtensionOfTheNameOnly) {
  Session s;
  ASSERT_EQ(::mkdir(s.path("sub.dir").c_str(), 0755), 0);
  write_file(s.path("sub.dir/keys.v2.mac"), kTwoMacros);
  s.run({"sub.dir/keys.v2.mac"}, {{ESC}, {plain('y')}});
  EXPECT_EQ(read_file(s.path("sub.dir/keys.bak")), kTwoMacros);
  EXPECT_EQ(read_file(s.path("sub.dir/keys.v2.mac")), kTwoMacros);
}

// Merging.

// Runs a merge of `text` into the first macro "abc", after its "a".
void merge_after_a(Session& s, const std::vector<uint8_t>& text) {
  write_file(s.path("keys.mac"), kTwoMacros);
  write_file(s.path("part.txt"), text);
  std::vector<ScriptKey> keys = {{RIGHT}, {F8}};
  for (ScriptKey k : typed("part.txt")) keys.push_back(k);
  keys.push_back({ENTER});
  s.run({"keys"}, keys);
}

TEST(Merge, TextBytesBecomeKeys) {
  Session s;
  merge_after_a(s, {'x', '\r', '\n', '\t', 0x00});
  EXPECT_EQ(s.body(),
            (std::vector<uint16_t>{plain('a'), 0x0078, 0x000D, 0x0009, plain('b'), plain('c')}));
  // The cursor stands after the merged keys; the main screen is back.
  EXPECT_EQ(s.cells(11, 0, 14), "ax<CR><Tab>bc ");
  EXPECT_EQ(s.cursor_column(), 11);
  EXPECT_EQ(s.cells(6, 46, 17), "<Alt A> = First  ");
}

// Line ends: a CR LF pair gives one 000Dh as it always did; a line feed
// that follows no carriage return (a file written on Linux) gives one too,
// so that its lines do not run together.
TEST(Merge, LineEndsOfEitherKindGiveOneCarriageReturn) {
  constexpr uint16_t CR = 0x000D;
  const uint16_t x = 0x0078, y = 0x0079;
  struct Case {
    const char* what;
    std::vector<uint8_t> text;
    std::vector<uint16_t> merged;
  };
  const Case cases[] = {
      {"CR LF, unchanged", {'x', '\r', '\n', 'y', '\r', '\n'}, {x, CR, y, CR}},
      {"bare LF", {'x', '\n', 'y', '\n'}, {x, CR, y, CR}},
      {"LF first in the file", {'\n', 'x'}, {CR, x}},
      {"CR last in the file", {'x', '\r'}, {x, CR}},
      {"CR alone", {'x', '\r', 'y'}, {x, CR, y}},
      {"empty lines of LF", {'\n', '\n', 'x'}, {CR, CR, x}},
      {"empty lines of CR LF", {'\r', '\n', '\r', '\n', 'x'}, {CR, CR, x}},
      {"LF CR LF", {'\n', '\r', '\n'}, {CR, CR}},
      {"CR CR LF", {'\r', '\r', '\n'}, {CR, CR}},
      {"a control byte between CR and LF", {'\r', 0x01, '\n'}, {CR, CR}},
      {"LF after a tab", {'\t', '\n'}, {0x0009, CR}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    merge_after_a(s, c.text);
    std::vector<uint16_t> want = {plain('a')};
    want.insert(want.end(), c.merged.begin(), c.merged.end());
    want.push_back(plain('b'));
    want.push_back(plain('c'));
    EXPECT_EQ(s.body(), want);
  }

  // The CR and the LF of a pair on either side of a 4 KiB boundary of the
  // file (where a buffered read would part them) still give one key.
  std::vector<uint8_t> text(4095, 'x');
  text.push_back('\r');
  text.push_back('\n');
  text.push_back('y');
  Session s;
  merge_after_a(s, text);
  const std::vector<uint16_t> body = s.body();
  ASSERT_EQ(body.size(), 1 + 4095 + 2 + 2u);
  EXPECT_EQ(std::vector<uint16_t>(body.begin() + 4095, body.end()),
            (std::vector<uint16_t>{x, CR, y, plain('b'), plain('c')}));
}

TEST(Merge, PromptAndEveryByteRule) {
  Session s;
  write_file(s.path("keys.mac"), kTwoMacros);
  std::vector<uint8_t> all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
  write_file(s.path("all.bin"), all);
  std::vector<ScriptKey> keys = {{F8}};
  for (ScriptKey k : typed("all.bin")) keys.push_back(k);
  s.run({"keys"}, keys);
  EXPECT_EQ(s.row(0).substr(0, 31), "Give filename to merge: all.bin");
  Session t;
  write_file(t.path("keys.mac"), kTwoMacros);
  write_file(t.path("all.bin"), all);
  keys.push_back({ENTER});
  t.run({"keys"}, keys);
  // The tab; the line feed, after the tab, and the carriage return each
  // end a line; then every byte from 20h up.
  std::vector<uint16_t> want = {0x0009, 0x000D, 0x000D};
  for (int b = 0x20; b < 256; ++b) want.push_back(static_cast<uint16_t>(b));
  for (uint16_t k : keys_of("abc")) want.push_back(k);
  EXPECT_EQ(t.body(), want);
}

TEST(Merge, EmptyNameOrMissingFileChangesNothing) {
  for (const char* name : {"", "missing.txt"}) {
    Session s;
    write_file(s.path("keys.mac"), kTwoMacros);
    std::vector<ScriptKey> keys = {{F8}};
    for (ScriptKey k : typed(name)) keys.push_back(k);
    keys.push_back({ENTER});
    s.run({"keys"}, keys);
    EXPECT_EQ(s.image(), kTwoMacros);
    EXPECT_EQ(s.cells(11, 0, 4), "abc ");
    EXPECT_EQ(s.cells(0, 0, 3), "\u2554\u2550\u2550");
  }
}

TEST(Merge, NoRoomDropsTheRest) {
  Session s;
  std::vector<uint8_t> f = file_of_size(49996);
  write_file(s.path("keys.mac"), f);
  write_file(s.path("t.txt"), {'1', '2', '3', '4'});
  std::vector<ScriptKey> keys = {{F8}};
  for (ScriptKey k : typed("t.txt")) keys.push_back(k);
  keys.push_back({ENTER});
  s.run({"keys"}, keys);
  std::vector<uint16_t> b = s.body();
  EXPECT_EQ(b[0], 0x0031);
  EXPECT_EQ(b[1], 0x0032);
  EXPECT_EQ(b[2], plain('z'));
  EXPECT_EQ(s.editor().free_bytes(), 0u);
}

// The command line.

TEST(CommandLine, NamesAndOptions) {
  struct Case {
    std::vector<std::string> args;
    const char* file_name;
    bool mono;
  };
  const Case cases[] = {
      {{"keys"}, "KEYS.MAC", false},          {{"/b", "keys.mac"}, "KEYS.MAC", true},
      {{"keys.mac", "/B"}, "KEYS.MAC", true},  // the blank before /B is dropped
      {{"../keys"}, "../KEYS", false},        {{"  keys.x  "}, "KEYS.X", false},
      {{"/x", "keys"}, "KEYS.MAC", false},    {{"/tmp/keys", "/b"}, "/TMP/KEYS.MAC", true},
      {{"sub/b"}, "SUB/B.MAC", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    Session s;
    s.run(c.args, {});
    EXPECT_EQ(std::string(s.editor().file_name), c.file_name);
    EXPECT_EQ(s.editor().mono_colours, c.mono);
  }
}

TEST(CommandLine, NoNameLeavesTheScreenAlone) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"/B"}, {"/"}}) {
    Session s;
    s.run(args, {});
    EXPECT_FALSE(s.editor().ended());
    EXPECT_EQ(s.row(0).substr(0, 56), "PLAVEN needs the name of a macro file in the command lin");
    EXPECT_EQ(s.cursor_row(), 1);
  }
}

}  // namespace

namespace {

// Damaged files, made by changing bytes of sound ones, loaded and worked
// on with every command: each run ends with a message or with the script,
// and the buffer stays whole (the sanitizer build checks the reads).
TEST(Load, DamagedFilesAreRefusedOrEditedSafely) {
  std::vector<uint8_t> base = read_file(source_path("tests/plaven/data/keys.mac"));
  std::vector<ScriptKey> keys = {{RIGHT}, {PGDN}, {DEL},  {PGDN}, {F4},   {PGDN}, {F9},
                                 {F6},    {ESC},  {PGUP}, {F5},   {F6},   {PGDN}, {PGDN},
                                 {DOWN},  {BKSP}, {INS},  {F4},   {PGUP}, {UP}};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> f = base;
    int changes = 1 + static_cast<int>(next() % 3);
    for (int c = 0; c < changes; ++c) f[2 + next() % (f.size() - 4)] = static_cast<uint8_t>(next());
    Session s;
    write_file(s.path("keys.mac"), f);
    s.run({"keys"}, keys);
    ASSERT_TRUE(s.editor().ended());
    if (s.editor().ended_by_input()) {
      std::vector<uint8_t> image = s.image();
      ASSERT_GE(image.size(), 4u);
      ASSERT_EQ(image[0], 0x6D);
    }
  }
}

}  // namespace
