// The command loop in command mode: the cursor commands, paging, type mode,
// the exit prompt, keys that are no command, and the shift rule of read_key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace plaven_test;

const std::vector<uint8_t> kThree = mac_file({{ALT_A, "First", keys_of("abc")},
                                              {ALT_B, "Second", keys_of("de")},
                                              {ALT_Z, "Third", keys_of("fgh")}});

struct Scenario {
  const char* what;
  std::vector<ScriptKey> keys;
  uint16_t key;     // the current macro afterwards
  size_t before;    // body words before the cursor
  int row, column;  // the hardware cursor
};

size_t words_before(const Session& s) {
  const plaven::Editor& e = s.editor();
  return (e.gap_start() - (e.current_record() + 5 + e.buffer()[e.current_record() + 4])) / 2;
}

TEST(Commands, CursorAndPaging) {
  const Scenario cases[] = {
      {"start", {}, ALT_A, 0, 11, 0},
      {"right", {{RIGHT}}, ALT_A, 1, 11, 1},
      {"right stops at the end", {{RIGHT}, {RIGHT}, {RIGHT}, {RIGHT}, {RIGHT}}, ALT_A, 3, 11, 3},
      {"left stops at the start", {{LEFT}, {RIGHT}, {LEFT}, {LEFT}}, ALT_A, 0, 11, 0},
      {"down to the end of a short body", {{DOWN}}, ALT_A, 3, 11, 3},
      {"up back to the start", {{DOWN}, {UP}}, ALT_A, 0, 11, 0},
      {"pgdn", {{RIGHT}, {PGDN}}, ALT_B, 0, 11, 0},
      {"grey plus", {{GREY_PLUS}}, ALT_B, 0, 11, 0},
      {"ctrl pgdn", {{CTRL_PGDN}, {CTRL_PGDN}}, ALT_Z, 0, 11, 0},
      {"pgdn on the last stays at its end", {{PGDN}, {PGDN}, {PGDN}}, ALT_Z, 3, 11, 3},
      {"pgup", {{PGDN}, {PGDN}, {PGUP}}, ALT_B, 0, 11, 0},
      {"grey minus", {{PGDN}, {GREY_MINUS}}, ALT_A, 0, 11, 0},
      {"ctrl pgup", {{PGDN}, {PGDN}, {RIGHT}, {CTRL_PGUP}}, ALT_B, 0, 11, 0},
      {"pgup on the first goes to its start", {{RIGHT}, {RIGHT}, {PGUP}}, ALT_A, 0, 11, 0},
      {"keys that are no command", {{plain('a')}, {0x4838}, {0x4700}, {0x8D00}}, ALT_A, 0, 11, 0},
      {"exit prompt, any other key continues", {{RIGHT}, {ESC}, {plain('x')}}, ALT_A, 1, 11, 1},
  };
  for (const Scenario& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    write_file(s.path("keys.mac"), kThree);
    s.run({"keys"}, c.keys);
    EXPECT_TRUE(s.editor().ended_by_input());
    EXPECT_EQ(s.current_key(), c.key);
    EXPECT_EQ(words_before(s), c.before);
    EXPECT_EQ(s.cursor_row(), c.row);
    EXPECT_EQ(s.cursor_column(), c.column);
    EXPECT_EQ(s.image(), kThree);
  }
}

TEST(Commands, UpAndDownMoveByAtLeastEightyCells) {
  // Keys of 7 cells ("<Alt A>"): Down passes keys until 80 cells or more,
  // that is 12 keys (84 cells).
  Session s;
  write_file(s.path("keys.mac"), mac_file({{ALT_A, "w", std::vector<uint16_t>(40, 0x1E00)}}));
  s.run({"keys"}, {{DOWN}});
  EXPECT_EQ(words_before(s), 12u);
  EXPECT_EQ(s.cursor_row(), 12);
  EXPECT_EQ(s.cursor_column(), 4);
  Session t;
  write_file(t.path("keys.mac"), mac_file({{ALT_A, "w", std::vector<uint16_t>(40, 0x1E00)}}));
  t.run({"keys"}, {{DOWN}, {DOWN}, {RIGHT}, {UP}});
  EXPECT_EQ(words_before(t), 13u);
}

TEST(Commands, PagingRedrawsFieldAndText) {
  Session s;
  write_file(s.path("keys.mac"), kThree);
  s.run({"keys"}, {{PGDN}});
  EXPECT_EQ(s.cells(6, 46, 20), "<Alt B> = Second    ");
  EXPECT_EQ(s.cells(11, 0, 3), "de ");
}

TEST(Commands, ExitPromptScreen) {
  Session s;
  write_file(s.path("keys.mac"), kThree);
  s.run({"keys"}, {{F10}});
  EXPECT_EQ(s.row(3), "Exit?    Y to save file & exit," + std::string(49, ' '));
  EXPECT_EQ(s.row(4), "         N to exit without saving," + std::string(46, ' '));
  EXPECT_EQ(s.row(5), "         press any other key to continue." + std::string(39, ' '));
  EXPECT_EQ(s.row(6), std::string(80, ' '));
  EXPECT_EQ(s.attribute(3, 0), 0x1F);
  EXPECT_EQ(s.attribute(5, 79), 0x1F);
  // Any other key: the main screen and the text again.
  Session t;
  write_file(t.path("keys.mac"), kThree);
  t.run({"keys"}, {{F10}, {F1 + 0}});
  EXPECT_EQ(t.cells(11, 0, 4), "abc ");
  EXPECT_EQ(t.cells(6, 46, 19), "<Alt A> = First    ");
}

TEST(TypeMode, EveryKeyGoesIntoTheMacroUntilAltF7) {
  Session s;
  write_file(s.path("keys.mac"), kThree);
  s.run({"keys"}, {{RIGHT},
                   {F7},
                   {F1},
                   {ESC},
                   {UP},
                   {LEFT},
                   {PGDN},
                   {F10},
                   {0x0000},
                   {plain('q')},
                   {ALT_F7},
                   {RIGHT},
                   {ESC},
                   {plain('Y')}});
  EXPECT_FALSE(s.editor().ended_by_input());
  std::vector<uint8_t> want =
      mac_file({{ALT_A,
                 "First",
                 {plain('a'), F1, ESC, UP, LEFT, PGDN, F10, plain('q'), plain('b'), plain('c')}},
                {ALT_B, "Second", keys_of("de")},
                {ALT_Z, "Third", keys_of("fgh")}});
  EXPECT_EQ(read_file(s.path("keys.mac")), want);
}

TEST(TypeMode, ScreenShowsInsertedKeysAndFrame) {
  Session s;
  write_file(s.path("keys.mac"), kThree);
  s.run({"keys"}, {{F7}, {F1}, {ESC}, {UP}});
  EXPECT_TRUE(s.editor().type_mode);
  EXPECT_EQ(s.cells(11, 0, 16), "<F1><Esc><↑>abc ");
  EXPECT_EQ(s.cursor_column(), 12);
  EXPECT_EQ(s.cells(3, 0, 30), "║         INSERT mode: Here, a");
  Session t;
  write_file(t.path("keys.mac"), kThree);
  t.run({"keys"}, {{ALT_F7}, {plain('x')}, {ALT_F7}});
  EXPECT_FALSE(t.editor().type_mode);
  EXPECT_EQ(t.cells(1, 0, 26), "║    Affects characters   ");
  EXPECT_EQ(t.body(), (std::vector<uint16_t>{plain('x'), plain('a'), plain('b'), plain('c')}));
}

TEST(ReadKey, ShiftWithPadKeysGivesScanPlus3E) {
  struct Case {
    ScriptKey key;
    uint16_t inserted;
  };
  const Case cases[] = {
      {{0x4838, pc::bios::kShiftLeft}, 0x8600},
      {{0x4838, pc::bios::kShiftRight}, 0x8600},
      {{0x4838, 0}, 0x4838},
      {{0x4838, pc::bios::kShiftCtrl}, 0x4838},
      {{0x4E2B, pc::bios::kShiftLeft}, 0x8C00},
      {{0x4700, pc::bios::kShiftLeft}, 0x4700},  // no character: unchanged
      {{0x1E41, pc::bios::kShiftLeft}, 0x1E41},  // below 47h: unchanged
  };
  for (const Case& c : cases) {
    Session s;
    write_file(s.path("keys.mac"), kThree);
    s.run({"keys"}, {{F7}, c.key});
    ASSERT_FALSE(s.body().empty());
    EXPECT_EQ(s.body()[0], c.inserted) << std::hex << c.key.code;
  }
}

TEST(ReadKey, ShiftedGreyMinusIsNoCommand) {
  Session s;
  write_file(s.path("keys.mac"), kThree);
  s.run({"keys"}, {{PGDN}, {GREY_MINUS, pc::bios::kShiftLeft}});
  EXPECT_EQ(s.current_key(), ALT_B);
}

}  // namespace
