// The editing commands, driven as scenarios: each checks the file a save
// would write, and the screen or the buffers where they matter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace plaven_test;

constexpr uint16_t ALT_N = 0x3100;
constexpr uint16_t ALT_Q = 0x1000;

const Macro kA{ALT_A, "First", keys_of("abc")};
const Macro kB{ALT_B, "Second", keys_of("de")};
const Macro kZ{ALT_Z, "Third", keys_of("fgh")};
const std::vector<uint8_t> kThree = mac_file({kA, kB, kZ});

std::vector<ScriptKey> operator+(std::vector<ScriptKey> a, const std::vector<ScriptKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<ScriptKey> times(int n, uint16_t key) {
  return std::vector<ScriptKey>(static_cast<size_t>(n), ScriptKey{key});
}
// A line typed at the description prompt, with its Enter.
std::vector<ScriptKey> line(const std::string& text) {
  return typed(text) + std::vector<ScriptKey>{{ENTER}};
}

size_t words_before(const Session& s) {
  const plaven::Editor& e = s.editor();
  return (e.gap_start() - (e.current_record() + 5 + e.buffer()[e.current_record() + 4])) / 2;
}

struct Scenario {
  const char* what;
  std::vector<uint8_t> file;
  std::vector<ScriptKey> keys;
  std::vector<uint8_t> saved;  // what a save writes afterwards
  uint16_t current;            // the current macro's key
  size_t before;               // body words before the cursor
  unsigned bells;
};

void run_scenarios(const std::vector<Scenario>& cases) {
  for (const Scenario& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    write_file(s.path("keys.mac"), c.file);
    s.run({"keys"}, c.keys);
    ASSERT_TRUE(s.editor().ended_by_input()) << s.editor().final_message();
    EXPECT_EQ(s.image(), c.saved);
    EXPECT_EQ(s.current_key(), c.current);
    EXPECT_EQ(words_before(s), c.before);
    EXPECT_EQ(pc::bios::bell_count(), c.bells);
  }
}

TEST(Editing, DeleteAndPasteKeys) {
  run_scenarios({
      {"Del x3 then Ins x3 on abc", kThree, times(3, DEL) + times(3, INS), kThree, ALT_A, 0, 0},
      {"Del x3 leaves the body empty", kThree, times(3, DEL),
       mac_file({{ALT_A, "First", {}}, kB, kZ}), ALT_A, 0, 0},
      {"Del at the end does nothing", kThree, times(3, RIGHT) + times(2, DEL), kThree, ALT_A, 3, 0},
      {"I and i paste as Ins does", kThree,
       times(2, DEL) + std::vector<ScriptKey>{{0x1749}, {0x1769}}, kThree, ALT_A, 0, 0},
      {"Ins with nothing deleted", kThree, times(2, INS), kThree, ALT_A, 0, 0},
      {"Backspace deletes the key before the cursor", kThree, times(2, RIGHT) + times(1, BKSP),
       mac_file({{ALT_A, "First", keys_of("ac")}, kB, kZ}), ALT_A, 1, 0},
      {"Backspace then Ins puts it back under the cursor", kThree,
       times(2, RIGHT) + times(1, BKSP) + times(1, INS), kThree, ALT_A, 1, 0},
      {"Backspace at the start does nothing", kThree, times(2, BKSP), kThree, ALT_A, 0, 0},
      {"deleted keys paste into another macro", kThree,
       times(2, DEL) + times(1, PGDN) + times(2, INS),
       mac_file({{ALT_A, "First", keys_of("c")}, {ALT_B, "Second", keys_of("abde")}, kZ}), ALT_B, 0,
       0},
  });
}

TEST(Editing, TwentyFiveHundredDeletionsKeepTheNewest2499) {
  std::vector<uint16_t> body;
  for (uint16_t i = 0; i < 2500; ++i) body.push_back(static_cast<uint16_t>(0x8000 + i));
  std::vector<uint8_t> file = mac_file({{ALT_A, "x", body}});
  Session s;
  write_file(s.path("keys.mac"), file);
  s.run({"keys"}, times(2500, DEL) + times(2499, INS));
  EXPECT_EQ(s.editor().delete_count, 0u);
  EXPECT_EQ(s.body(), std::vector<uint16_t>(body.begin() + 1, body.end()));
  EXPECT_EQ(words_before(s), 0u);
  Session t;
  write_file(t.path("keys.mac"), file);
  t.run({"keys"}, times(2500, DEL) + times(2500, INS));
  EXPECT_EQ(t.body(), std::vector<uint16_t>(body.begin() + 1, body.end()));
}

TEST(Editing, PasteIntoAFullBufferTakesTheKeyAndMovesLeft) {
  // 49998 bytes plus the key typed back fill the buffer.
  std::vector<uint16_t> body(24994, plain('z'));
  std::vector<uint8_t> file = mac_file({{ALT_A, "a", body}});
  ASSERT_EQ(file.size(), 50000u);
  Session s;
  write_file(s.path("keys.mac"), file);
  s.run({"keys"}, times(3, RIGHT) + times(1, DEL) + times(1, F7) + typed("q") + times(1, ALT_F7) +
                      times(1, INS));
  EXPECT_EQ(s.editor().free_bytes(), 0u);
  EXPECT_EQ(s.editor().delete_count, 0u);
  EXPECT_EQ(words_before(s), 3u);
  EXPECT_EQ(s.body()[3], plain('q'));
}

TEST(Editing, Rename) {
  run_scenarios({
      {"Enter at both prompts keeps key and description",
       kThree,
       {{F2}, {ENTER}, {ENTER}},
       kThree,
       ALT_A,
       0,
       0},
      {"a one-character description keeps the old one",
       kThree,
       {{F2}, {ENTER}, {plain('x')}, {ENTER}},
       kThree,
       ALT_A,
       0,
       0},
      {"a new key only",
       kThree,
       {{F2}, {ALT_N}, {ENTER}},
       mac_file({{ALT_N, "First", keys_of("abc")}, kB, kZ}),
       ALT_N,
       0,
       0},
      {"a new key and description", kThree,
       std::vector<ScriptKey>{{F2}, {ALT_N}} + line("Hello there"),
       mac_file({{ALT_N, "Hello there", keys_of("abc")}, kB, kZ}), ALT_N, 0, 0},
      {"the old description's words paste back", kThree,
       std::vector<ScriptKey>{{F2}, {ENTER}} + line("Hi") + times(3, INS),
       mac_file(
           {{ALT_A, "Hi", {0x4605, 0x7269, 0x7473, plain('a'), plain('b'), plain('c')}}, kB, kZ}),
       ALT_A, 0, 0},
      {"Esc at the key prompt", kThree, {{F2}, {ESC}}, kThree, ALT_A, 0, 0},
      {"Esc at the description drops the key given",
       kThree,
       {{F2}, {ALT_N}, {plain('a')}, {ESC}},
       kThree,
       ALT_A,
       0,
       0},
      {"an existing key is asked again", kThree,
       std::vector<ScriptKey>{{F2}, {ALT_B}, {plain('x')}, {ALT_A}, {plain('x')}, {ALT_Q}} +
           line("Q"),
       mac_file({{ALT_Q, "First", keys_of("abc")}, kB, kZ}), ALT_Q, 0, 2},
      {"Ctrl Break is no key", kThree, std::vector<ScriptKey>{{F2}, {0x0000}, {ALT_Q}, {ENTER}},
       mac_file({{ALT_Q, "First", keys_of("abc")}, kB, kZ}), ALT_Q, 0, 0},
  });
}

TEST(Editing, PromptsOnTheScreen) {
  Session s;
  write_file(s.path("keys.mac"), kThree);
  s.run({"keys"}, {{F2}, {ALT_B}});
  EXPECT_EQ(s.cells(6, 33, 20), "Macro already exists");
  EXPECT_EQ(pc::bios::bell_count(), 1u);
  Session t;
  write_file(t.path("keys.mac"), kThree);
  t.run({"keys"}, std::vector<ScriptKey>{{F2}, {ALT_N}} + typed("abcdefghijklmnopqrstuvwxyz") +
                      std::vector<ScriptKey>{{BKSP}, {F1}});
  EXPECT_EQ(t.cells(6, 33, 22), "Give new description: ");
  EXPECT_EQ(t.cells(6, 55, 22), "abcdefghijklmnopqrstu ");
  EXPECT_EQ(t.cursor_column(), 76);
}

TEST(Editing, DescriptionInputKeeps22Characters) {
  run_scenarios({
      {"26 typed, 22 kept and padded", kThree,
       std::vector<ScriptKey>{{F2}, {ENTER}} + line("abcdefghijklmnopqrstuvwxyz"),
       mac_file({{ALT_A, "abcdefghijklmnopqrstuv", keys_of("abc")}, kB, kZ}), ALT_A, 0, 0},
      {"backspace and extended keys", kThree,
       std::vector<ScriptKey>{{F2}, {ENTER}} + typed("abx") +
           std::vector<ScriptKey>{{BKSP}, {F1}, {LEFT}} + line("c"),
       mac_file({{ALT_A, "abc", keys_of("abc")}, kB, kZ}), ALT_A, 0, 0},
  });
}

TEST(Editing, Split) {
  run_scenarios({
      {"at the start of a body", kThree, std::vector<ScriptKey>{{F3}, {ALT_N}} + line("New"),
       mac_file({{ALT_A, "First", {}}, {ALT_N, "New", keys_of("abc")}, kB, kZ}), ALT_N, 0, 0},
      {"in the middle", kThree, std::vector<ScriptKey>{{RIGHT}, {F3}, {ALT_N}} + line("New"),
       mac_file({{ALT_A, "First", keys_of("a")}, {ALT_N, "New", keys_of("bc")}, kB, kZ}), ALT_N, 0,
       0},
      {"at the end creates an empty macro", kThree,
       times(3, RIGHT) + std::vector<ScriptKey>{{F3}, {ALT_N}} + line(""),
       mac_file({kA, {ALT_N, "", {}}, kB, kZ}), ALT_N, 0, 0},
      {"of the last macro", kThree,
       std::vector<ScriptKey>{{PGDN}, {PGDN}, {RIGHT}, {F3}, {ENTER}} + line("cr"),
       mac_file({kA, kB, {ALT_Z, "Third", keys_of("f")}, {ENTER, "cr", keys_of("gh")}}), ENTER, 0,
       0},
      {"Esc at the key", kThree, {{RIGHT}, {F3}, {ESC}}, kThree, ALT_A, 1, 0},
      {"Esc at the description", kThree, {{RIGHT}, {F3}, {ALT_N}, {ESC}}, kThree, ALT_A, 1, 0},
  });
}

TEST(Editing, Join) {
  const std::vector<uint8_t> with_empty = mac_file({kA, {ALT_B, "Empty", {}}, kZ});
  run_scenarios({
      {"with the next macro",
       kThree,
       {{RIGHT}, {F4}},
       mac_file({{ALT_A, "First", keys_of("abcde")}, kZ}),
       ALT_A,
       3,
       0},
      {"on the last macro does nothing",
       kThree,
       {{PGDN}, {PGDN}, {RIGHT}, {F4}},
       kThree,
       ALT_Z,
       1,
       0},
      {"with an empty next macro drops its head",
       with_empty,
       {{F4}},
       mac_file({kA, kZ}),
       ALT_A,
       3,
       0},
      {"twice",
       kThree,
       {{F4}, {F4}},
       mac_file({{ALT_A, "First", keys_of("abcdefgh")}}),
       ALT_A,
       5,
       0},
  });
}

TEST(Editing, CutCopyPaste) {
  const Macro kN{ALT_N, "Fourth", keys_of("ij")};
  const std::vector<uint8_t> four = mac_file({kA, kB, kZ, kN});
  run_scenarios({
      {"cut of the only macro beeps", mac_file({kA}), {{F5}}, mac_file({kA}), ALT_A, 0, 1},
      {"cut of the last makes the previous current",
       kThree,
       {{PGDN}, {PGDN}, {F5}},
       mac_file({kA, kB}),
       ALT_B,
       0,
       0},
      {"cut of the first makes the next current", kThree, {{F5}}, mac_file({kB, kZ}), ALT_B, 0, 0},
      {"cut then paste restores the file", kThree, {{PGDN}, {F5}, {F6}}, kThree, ALT_B, 0, 0},
      {"cut of the first then paste", kThree, {{RIGHT}, {F5}, {F6}}, kThree, ALT_A, 0, 0},
      {"paste with an empty buffer beeps", kThree, {{RIGHT}, {F6}}, kThree, ALT_A, 0, 1},
      {"copy then paste asks a key; Esc pastes nothing",
       kThree,
       {{F9}, {F6}, {ESC}},
       kThree,
       ALT_A,
       0,
       0},
      {"copy then paste with a new key",
       kThree,
       {{PGDN}, {F9}, {F6}, {ALT_N}},
       mac_file({kA, {ALT_N, "Second", keys_of("de")}, kB, kZ}),
       ALT_N,
       0,
       0},
      {"copy keeps the entry after Esc",
       kThree,
       {{F9}, {F6}, {ESC}, {F6}, {ALT_Q}},
       mac_file({{ALT_Q, "First", keys_of("abc")}, kA, kB, kZ}),
       ALT_Q,
       0,
       0},
      {"two neighbours cut and pasted twice", four, {{F5}, {F5}, {F6}, {F6}}, four, ALT_A, 0, 0},
      {"two neighbours in the middle", four, {{PGDN}, {F5}, {F5}, {F6}, {F6}}, four, ALT_B, 0, 0},
      {"paste into another place",
       kThree,
       {{F5}, {PGDN}, {F6}},
       mac_file({kB, kA, kZ}),
       ALT_A,
       0,
       0},
  });
}

TEST(Editing, CopyKeepsTheTemporaryEntry) {
  Session s;
  write_file(s.path("keys.mac"), kThree);
  s.run({"keys"}, {{F9}, {F6}, {ESC}});
  // The entry's record form: key, R, descriptor, body, terminator.
  EXPECT_EQ(s.editor().temp_used, 2u + 2 + 6 + 6 + 2);
  std::vector<uint8_t> want = mac_file({kA});
  EXPECT_EQ(std::vector<uint8_t>(s.editor().temp_buffer(), s.editor().temp_buffer() + 18),
            std::vector<uint8_t>(want.begin() + 2, want.end() - 2));
}

TEST(Editing, CopyOfAMacroTheTemporaryBufferCannotHoldBeeps) {
  // Two macros of 20000 body words each: the second copy does not fit in
  // 65535 bytes.
  std::vector<uint16_t> big(11000, plain('b'));
  std::vector<uint8_t> file = mac_file({{ALT_A, "a", big}, {ALT_B, "b", big}});
  Session s;
  write_file(s.path("keys.mac"), file);
  s.run({"keys"}, {{F9}, {F9}, {F9}, {F5}});
  EXPECT_EQ(pc::bios::bell_count(), 2u);
  EXPECT_EQ(s.editor().temp_used, 2 * (22000u + 4 + 4));
  EXPECT_EQ(s.image(), file);
}

TEST(Editing, NoRoomForSplitOrRenameChangesNothing) {
  std::vector<uint8_t> full = mac_file({{ALT_A, "a", std::vector<uint16_t>(24994, plain('z'))}});
  ASSERT_EQ(full.size(), 50000u);
  run_scenarios({
      {"split", full, std::vector<ScriptKey>{{RIGHT}, {F3}, {ALT_N}} + line("x"), full, ALT_A, 1,
       1},
      {"rename to a longer description", full,
       std::vector<ScriptKey>{{F2}, {ALT_N}} + line("longer"), full, ALT_A, 0, 1},
      {"rename to a shorter one fits",
       mac_file({{ALT_A, "abcde", std::vector<uint16_t>(24992, plain('z'))}}),
       std::vector<ScriptKey>{{F2}, {ENTER}} + line("abc"),
       mac_file({{ALT_A, "abc", std::vector<uint16_t>(24992, plain('z'))}}), ALT_A, 0, 0},
  });
}

// Help.

TEST(Help, PagesAsLaidOut) {
  Session s;
  write_file(s.path("keys.mac"), kThree);
  s.run({"keys"}, {{F1}});
  EXPECT_EQ(s.row(0),
            "╔══════════ F1 Help ═══════ The Macro Editor ══════════════════════════════════╗");
  EXPECT_EQ(s.row(1), "║" + std::string(78, ' ') + "║");
  EXPECT_EQ(s.row(2),
            "║ Edits any macros in a macro file.  Macros are in order like pages in a book. ║");
  EXPECT_EQ(s.row(5),
            "║ PgUp/PgDn: View all macros. Show name/description & keystrokes \"Now Editing\".║");
  EXPECT_EQ(s.row(16),
            "║ INS or I: Pastes those deleted. Keep pasting to insert all deleted. I=repeat.║");
  EXPECT_EQ(s.row(23),
            "║                                                   Press any key for more...  ║");
  EXPECT_EQ(
      s.row(24), "╚" + [] {
        std::string r;
        for (int i = 0; i < 78; ++i) r += "═";
        return r;
      }() + "╝");
  // Key names in entry 4, the rest in entry 3.
  EXPECT_EQ(s.attribute(5, 0), 0x30);
  EXPECT_EQ(s.attribute(5, 1), 0x30);
  EXPECT_EQ(s.attribute(5, 2), 0x1F);
  EXPECT_EQ(s.attribute(5, 10), 0x1F);
  EXPECT_EQ(s.attribute(5, 11), 0x30);
  EXPECT_EQ(s.attribute(16, 2), 0x1F);
  EXPECT_EQ(s.attribute(16, 5), 0x30);
  EXPECT_EQ(s.attribute(16, 9), 0x1F);
  EXPECT_EQ(s.attribute(24, 79), 0x30);

  Session t;
  write_file(t.path("keys.mac"), kThree);
  t.run({"keys"}, {{F1}, {plain('x')}});
  EXPECT_EQ(t.row(0), s.row(0));
  EXPECT_EQ(t.row(2), "║ Editing macros" + std::string(63, ' ') + "║");
  EXPECT_EQ(t.row(4),
            "║   one macro at a time, but can page through macros with PgDn and PgUp.       ║");
  EXPECT_EQ(t.row(11),
            "║   Whole macros can themselves can be placed in a temporary buffer:           ║");
  EXPECT_EQ(t.row(23),
            "║   F10 or Esc lets you exit with or without saving changes.                   ║");
  EXPECT_EQ(t.attribute(23, 4), 0x1F);
  EXPECT_EQ(t.attribute(23, 7), 0x30);
}

TEST(Help, EscOnPageOneReturnsAtOnce) {
  Session s;
  write_file(s.path("keys.mac"), kThree);
  s.run({"keys"}, {{RIGHT}, {F1}, {ESC}});
  EXPECT_EQ(s.cells(1, 0, 26), "║    Affects characters   ");
  EXPECT_EQ(s.cells(11, 0, 4), "abc ");
  EXPECT_EQ(s.cursor_column(), 1);
  EXPECT_EQ(s.host().snapshots.size(), 3u);
  Session t;
  write_file(t.path("keys.mac"), kThree);
  t.run({"keys"}, {{F1}, {plain('x')}, {plain('x')}});
  EXPECT_EQ(t.cells(1, 0, 26), "║    Affects characters   ");
}

}  // namespace
