// The main screen: both frames cell by cell in both attribute sets, the
// "Now editing" field, the file name, the macro text laid out around the
// cursor with its band, and the choice of screen memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace plaven_test;

constexpr uint8_t kColour[5] = {0x1F, 0x70, 0x30, 0x30, 0x1F};
constexpr uint8_t kMono[5] = {0x07, 0x70, 0x07, 0x70, 0x07};

// A frame row written with [1] and [2] where the attribute changes: the
// cells as UTF-8 and the attribute entry of each cell.
struct Row {
  std::string text;
  std::vector<int> entry;
};

Row parse_row(const std::string& marked, int* entry) {
  Row r;
  for (size_t i = 0; i < marked.size();) {
    if (marked[i] == '[' && i + 2 < marked.size() && marked[i + 2] == ']' &&
        (marked[i + 1] == '1' || marked[i + 1] == '2')) {
      *entry = marked[i + 1] - '0';
      i += 3;
      continue;
    }
    size_t n = 1;
    auto b = static_cast<unsigned char>(marked[i]);
    if (b >= 0xF0)
      n = 4;
    else if (b >= 0xE0)
      n = 3;
    else if (b >= 0xC0)
      n = 2;
    r.text += marked.substr(i, n);
    r.entry.push_back(*entry);
    i += n;
  }
  return r;
}

std::string rep(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::vector<std::string> kCommandRows = {
    "[1]╔" + rep("═", 26) + "╤" + rep("═", 51) + "╗",
    "║    Affects characters    │              Affects entire macro                 ║",
    "╟───────┬──────┬──────┬────┼───────────┬──────┬─────┬────┬────┬─────┬────┬─────╢",
    "║[2]Delete │Paste │Cursor│Type[1]│ [2] View     │Rename│Split│Join│Cut │Paste│Copy│Exit[1] ║",
    "║ DEL   │INS,I │Arrows│ F7 │PgUp, PgDn │ F2   │ F3  │ F4 │ F5 │ F6  │ F9 │ F10 ║",
    "╟───────┴──┬───┴──────┴────┴────┬──────┴──────┴─────┴────┴────┴─────┴────┴─────╢",
    "║ [2]Help:[1] F1 │[2]Merge text file:[1] F8 │[2]Now editing: [1]-Alt M- = access macro editor "
    "   ║",
    "╚" + rep("═", 10) + "╧" + rep("═", 20) + "╧" + rep("═", 46) + "╝",
};

const std::vector<std::string> kTypeRows = {
    "[1]╔" + rep("═", 78) + "╗",
    "║" + rep(" ", 78) + "║",
    "║" + rep(" ", 78) + "║",
    "║         INSERT mode: Here, all keystrokes are inserted into the macro.       ║",
    "║" + rep(" ", 78) + "║",
    "╟" + rep("─", 31) + "┬" + rep("─", 46) + "╢",
    "║[2]Return to command mode:[1] Alt F7 │[2]Now editing:[1] [key & description go here]      ║",
    "╚" + rep("═", 31) + "╧" + rep("═", 46) + "╝",
};

// Checks rows 0 to 7 against a frame; the "Now editing" field (row 6,
// columns 46 to 78) is checked on its own.
void expect_frame(const Session& s, const std::vector<std::string>& rows, const uint8_t* set) {
  int entry = 0;
  for (int r = 0; r < 8; ++r) {
    SCOPED_TRACE(testing::Message() << "row " << r);
    Row want = parse_row(rows[r], &entry);
    ASSERT_EQ(want.entry.size(), 80u);
    std::string got = s.row(r);
    if (r == 6) {
      // Up to the field, and the closing side.
      std::string want_left;
      for (int c = 0, k = 0; c < 46; ++c) {
        size_t n = 1;
        auto b = static_cast<unsigned char>(want.text[k]);
        if (b >= 0xE0)
          n = 3;
        else if (b >= 0xC0)
          n = 2;
        want_left += want.text.substr(k, n);
        k += static_cast<int>(n);
      }
      EXPECT_EQ(s.cells(6, 0, 46), want_left);
      for (int c = 0; c < 46; ++c) EXPECT_EQ(s.attribute(6, c), set[want.entry[c]]) << c;
      EXPECT_EQ(s.cells(6, 79, 1), "║");
      EXPECT_EQ(s.attribute(6, 79), set[want.entry[79]]);
      continue;
    }
    EXPECT_EQ(got, want.text);
    for (int c = 0; c < 80; ++c) EXPECT_EQ(s.attribute(r, c), set[want.entry[c]]) << c;
  }
}

std::vector<uint8_t> go_file() {
  return mac_file({{ALT_Z, "Go", {0x4700}}});
}

TEST(MainScreen, CommandFrameInColour) {
  Session s;
  write_file(s.path("keys.mac"), go_file());
  s.run({"keys"}, {});
  expect_frame(s, kCommandRows, kColour);
  EXPECT_EQ(s.cells(6, 0, 46), "║ Help: F1 │Merge text file: F8 │Now editing: ");
}

TEST(MainScreen, CommandFrameMonochromeWithB) {
  Session s;
  write_file(s.path("keys.mac"), go_file());
  s.run({"/b", "keys.mac"}, {});
  EXPECT_EQ(s.editor().screen_segment, pc::bios::kColourSegment);
  EXPECT_TRUE(s.editor().mono_colours);
  expect_frame(s, kCommandRows, kMono);
}

TEST(MainScreen, ModeSevenUsesMonochromeMemoryAndSet) {
  Session s;
  write_file(s.path("keys.mac"), go_file());
  s.run({"keys"}, {}, pc::bios::kModeMonoText);
  EXPECT_EQ(s.editor().screen_segment, pc::bios::kMonoSegment);
  expect_frame(s, kCommandRows, kMono);
  // Nothing went to the colour memory.
  const uint8_t* colour = pc::bios::screen_memory(pc::bios::kColourSegment);
  for (int i = 0; i < 4000; i += 2) ASSERT_EQ(colour[i], ' ');
}

TEST(MainScreen, TypeFrameInBothSets) {
  for (bool mono : {false, true}) {
    Session s;
    write_file(s.path("keys.mac"), go_file());
    std::vector<std::string> args = {"keys"};
    if (mono) args.insert(args.begin(), "/B");
    s.run(args, {{F7}});
    EXPECT_TRUE(s.editor().type_mode);
    expect_frame(s, kTypeRows, mono ? kMono : kColour);
    EXPECT_EQ(s.cells(6, 0, 45), "║Return to command mode: Alt F7 │Now editing:");
  }
}

TEST(MainScreen, NowEditingFieldAndFileName) {
  Session s;
  write_file(s.path("keys.mac"), go_file());
  s.run({"keys"}, {});
  EXPECT_EQ(s.cells(6, 46, 33), "<Alt Z> = Go " + rep(" ", 20));
  for (int c = 46; c < 79; ++c) EXPECT_EQ(s.attribute(6, c), 0x07);
  EXPECT_EQ(s.cells(8, 46, 9), "KEYS.MAC ");
  EXPECT_EQ(s.attribute(8, 46), 0x07);
}

TEST(MainScreen, NowEditingFieldCutAt33Cells) {
  Session s;
  // An 11-cell key text and a 25-character description: 19 characters fit.
  write_file(s.path("keys.mac"), mac_file({{0x5D00, "abcdefghijklmnopqrstuvwxy", {}}}));
  s.run({"keys"}, {});
  EXPECT_EQ(s.cells(6, 46, 33), "<Shift F10> = abcdefghijklmnopqrs");
  EXPECT_EQ(s.cells(6, 79, 1), "║");
}

TEST(MainScreen, EscapeInDescriptionSwitchesAttribute) {
  Session s;
  write_file(s.path("keys.mac"), mac_file({{ALT_A, "a\\2b", {}}}));
  s.run({"keys"}, {});
  EXPECT_EQ(s.cells(6, 46, 12), "<Alt A> = ab");
  EXPECT_EQ(s.attribute(6, 56), 0x07);
  EXPECT_EQ(s.attribute(6, 57), kColour[2]);
}

// The macro text area.

TEST(MacroText, FirstKeyOnRow11NothingOnRow10) {
  Session s;
  write_file(s.path("keys.mac"), mac_file({{ALT_A, "x", keys_of("abc")}}));
  s.run({"keys"}, {});
  EXPECT_EQ(s.row(10), rep(" ", 80));
  EXPECT_EQ(s.cells(11, 0, 4), "abc ");
  EXPECT_EQ(s.cursor_row(), 11);
  EXPECT_EQ(s.cursor_column(), 0);
  for (int r = 10; r < 24; ++r) EXPECT_EQ(s.attribute(r, 5), kColour[0]);
}

TEST(MacroText, ConditionalAndLoopShowAsNames) {
  Session s;
  write_file(s.path("keys.mac"), read_file(source_path("tests/plaven/data/keys.mac")));
  s.run({"keys"}, {{PGDN}, {PGDN}});
  EXPECT_EQ(s.cells(6, 46, 33), "<Alt L> = Loop down" + rep(" ", 14));
  EXPECT_EQ(s.cells(11, 0, 44), "<Loop><↓><Test><3EC><Alt T><Alt F><EndLoop> ");
}

// 200 keys "a".."z" repeated: the layout wraps over rows without separators.
std::vector<uint16_t> alphabet(size_t n) {
  std::vector<uint16_t> v;
  for (size_t i = 0; i < n; ++i) v.push_back(plain(static_cast<char>('a' + i % 26)));
  return v;
}

TEST(MacroText, RightToRow22RecentresAt16x40) {
  Session s;
  write_file(s.path("keys.mac"), mac_file({{ALT_A, "x", alphabet(1200)}}));
  // 880 keys of one cell bring the cursor from row 11, column 0 to row 22.
  std::vector<ScriptKey> keys(879, ScriptKey{RIGHT});
  s.run({"keys"}, keys);
  EXPECT_EQ(s.cursor_row(), 21);
  EXPECT_EQ(s.cursor_column(), 79);
  Session t;
  write_file(t.path("keys.mac"), mac_file({{ALT_A, "x", alphabet(2000)}}));
  keys.push_back({RIGHT});
  t.run({"keys"}, keys);
  EXPECT_EQ(t.cursor_row(), 16);
  EXPECT_EQ(t.cursor_column(), 40);
  // Key 880 (0-based) is under the cursor; the keys before it fill back to
  // row 10, column 0.
  EXPECT_EQ(t.character(16, 40), 'a' + 880 % 26);
  EXPECT_EQ(t.character(16, 39), 'a' + 879 % 26);
  EXPECT_EQ(t.character(10, 0), 'a' + (880 - 6 * 80 - 40) % 26);
  // From the cursor on to row 23, column 79.
  EXPECT_EQ(t.character(23, 79), 'a' + (880 + 7 * 80 + 39) % 26);
  EXPECT_EQ(t.row(24).substr(0, 1), " ");
}

TEST(MacroText, LeftPastRow11Recentres) {
  Session s;
  write_file(s.path("keys.mac"), mac_file({{ALT_A, "x", alphabet(1200)}}));
  // To row 16, column 40 by recentring, then left 441 keys: row 11, column
  // 0 is the last position in the band, one more leaves it.
  std::vector<ScriptKey> keys(880, ScriptKey{RIGHT});
  for (int i = 0; i < 440; ++i) keys.push_back({LEFT});
  s.run({"keys"}, keys);
  EXPECT_EQ(s.cursor_row(), 11);
  EXPECT_EQ(s.cursor_column(), 0);
  keys.push_back({LEFT});
  Session t;
  write_file(t.path("keys.mac"), mac_file({{ALT_A, "x", alphabet(1200)}}));
  t.run({"keys"}, keys);
  EXPECT_EQ(t.cursor_row(), 16);
  EXPECT_EQ(t.cursor_column(), 40);
  EXPECT_EQ(t.character(16, 40), 'a' + 439 % 26);
}

TEST(MacroText, WideKeysBeforeTheCursorStopAtRow10) {
  Session s;
  // 200 keys of 10 cells ("<Shift F1>"): drawn backwards from the cursor,
  // the first one that would start before row 10 is left out.
  write_file(s.path("keys.mac"), mac_file({{ALT_A, "x", std::vector<uint16_t>(132, 0x5400)}}));
  std::vector<ScriptKey> keys(132, ScriptKey{RIGHT});
  s.run({"keys"}, keys);
  // 88 keys of 10 cells from row 11 reach row 22 and recentre at row 16,
  // column 40; 44 more reach it again. The keys before the cursor go back
  // to row 10, column 0 exactly.
  EXPECT_EQ(s.cursor_row(), 16);
  EXPECT_EQ(s.cursor_column(), 40);
  EXPECT_EQ(s.cells(10, 0, 10), "<Shift F1>");
  EXPECT_EQ(s.cells(16, 30, 10), "<Shift F1>");
  EXPECT_EQ(s.cells(16, 40, 10), rep(" ", 10));  // at the body's end
}

TEST(MacroText, NoRedrawWhileKeysWait) {
  // With keys typed ahead the text area is drawn only when the keyboard is
  // empty: as the Right after PgDn is taken nothing was drawn yet, while
  // keys typed one by one see the second macro drawn.
  std::vector<uint8_t> file =
      mac_file({{ALT_A, "a", keys_of("first")}, {ALT_B, "b", keys_of("second")}});
  for (bool typeahead : {false, true}) {
    Session s;
    write_file(s.path("keys.mac"), file);
    s.run({"keys"}, {{PGDN}, {RIGHT}}, pc::bios::kModeColourText, typeahead);
    ASSERT_EQ(s.host().snapshots.size(), 2u);
    const std::vector<uint8_t>& seen = s.host().snapshots[1];
    std::string row11;
    for (int c = 0; c < 6; ++c) row11 += static_cast<char>(seen[11 * 160 + c * 2]);
    EXPECT_EQ(row11, typeahead ? "      " : "second");
    EXPECT_EQ(s.cells(11, 0, 6), "second");
  }
}

}  // namespace
