// The BIOS layer: screen memory by video mode, the cursor, the keyboard
// buffer with its shift state, the speaker ports, and the DOS console on the
// screen (teletype output, character input from the keyboard).
#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/dos.h"

namespace {

using namespace pc::bios;

class BiosTest : public testing::Test {
 protected:
  void SetUp() override {
    reset();
    pc::dos::reset();
  }
  void TearDown() override {
    pc::dos::set_console(nullptr);
    reset();
  }
};

TEST_F(BiosTest, ScreenMemoryBySegmentAndMode) {
  EXPECT_NE(screen_memory(kColourSegment), nullptr);
  EXPECT_NE(screen_memory(kMonoSegment), nullptr);
  EXPECT_NE(screen_memory(kColourSegment), screen_memory(kMonoSegment));
  EXPECT_EQ(screen_memory(0xA000), nullptr);
  EXPECT_EQ(video_mode(), 3);
  EXPECT_EQ(visible_screen(), screen_memory(kColourSegment));
  set_video_mode(kModeMonoText);
  EXPECT_EQ(video_mode(), 7);
  EXPECT_EQ(visible_screen(), screen_memory(kMonoSegment));
  EXPECT_EQ(visible_segment(), kMonoSegment);
  // Blank cells in attribute 07h after a reset.
  EXPECT_EQ(screen_memory(kColourSegment)[0], ' ');
  EXPECT_EQ(screen_memory(kColourSegment)[3999], 0x07);
}

TEST_F(BiosTest, CursorIsClampedToTheScreen) {
  set_cursor(24, 79);
  uint8_t r = 0, c = 0;
  get_cursor(&r, &c);
  EXPECT_EQ(r, 24);
  EXPECT_EQ(c, 79);
  set_cursor(200, 200);
  get_cursor(&r, &c);
  EXPECT_EQ(r, 24);
  EXPECT_EQ(c, 79);
}

TEST_F(BiosTest, KeyboardBufferWithShiftState) {
  uint16_t key = 0;
  EXPECT_FALSE(key_available());
  push_key(0x1E61);
  push_key(0x4838, kShiftLeft);
  EXPECT_TRUE(key_available(&key));
  EXPECT_EQ(key, 0x1E61);
  ASSERT_TRUE(read_key(&key));
  EXPECT_EQ(key, 0x1E61);
  EXPECT_EQ(shift_state(), 0);
  ASSERT_TRUE(read_key(&key));
  EXPECT_EQ(key, 0x4838);
  EXPECT_EQ(shift_state(), kShiftLeft);
  // No host and nothing pushed: the input has ended.
  EXPECT_FALSE(read_key(&key));
  end_input();
  EXPECT_TRUE(input_ended());
}

TEST_F(BiosTest, FullBufferDropsKeys) {
  for (int i = 0; i < kKeyBufferSize + 10; ++i) push_key(static_cast<uint16_t>(i + 1));
  uint16_t key = 0;
  int n = 0;
  while (read_key(&key)) ++n;
  EXPECT_EQ(n, kKeyBufferSize);
  EXPECT_EQ(key, kKeyBufferSize);
}

class CountingHost : public Host {
 public:
  int waits = 0, polls = 0, bells = 0;
  void wait_for_keys() override {
    if (++waits <= 2) {
      push_key(static_cast<uint16_t>(0x1000 + waits));
    } else {
      end_input();
    }
  }
  void poll_keys() override { ++polls; }
  void bell() override { ++bells; }
};

TEST_F(BiosTest, HostSuppliesKeysAndHearsTheBell) {
  CountingHost host;
  set_host(&host);
  uint16_t key = 0;
  EXPECT_FALSE(key_available());
  EXPECT_EQ(host.polls, 1);
  ASSERT_TRUE(read_key(&key));
  EXPECT_EQ(key, 0x1001);
  ASSERT_TRUE(read_key(&key));
  EXPECT_EQ(key, 0x1002);
  EXPECT_FALSE(read_key(&key));
  EXPECT_EQ(host.waits, 3);
  // The speaker: a beep is complete when the gate goes off again.
  out_port(kPortTimerControl, 0xB6);
  out_port(kPortTimerChannel2, 0xFE);
  out_port(kPortTimerChannel2, 0x33);
  EXPECT_EQ(timer_divisor(), 0x33FE);
  uint8_t gate = in_port(kPortSpeaker);
  out_port(kPortSpeaker, gate | 3);
  EXPECT_EQ(host.bells, 0);
  out_port(kPortSpeaker, gate);
  EXPECT_EQ(host.bells, 1);
  EXPECT_EQ(bell_count(), 1u);
  // Only one of the two gate bits: no sound, no bell.
  out_port(kPortSpeaker, 1);
  out_port(kPortSpeaker, 0);
  EXPECT_EQ(host.bells, 1);
}

TEST_F(BiosTest, ConsoleWritesAtTheCursorAsTeletype) {
  ScreenConsole console;
  pc::dos::set_console(&console);
  uint8_t* s = screen_memory(kColourSegment);
  s[2 * 160 + 10 * 2 + 1] = 0x1F;
  set_cursor(2, 10);
  pc::dos::print_string("ab\bc$not shown");
  EXPECT_EQ(s[2 * 160 + 20], 'a');
  EXPECT_EQ(s[2 * 160 + 21], 0x1F);  // the cell keeps its attribute
  EXPECT_EQ(s[2 * 160 + 22], 'c');
  uint8_t r = 0, c = 0;
  get_cursor(&r, &c);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c, 12);
  pc::dos::print_string("\r\nx$");
  EXPECT_EQ(s[3 * 160], 'x');
  // Past column 79 to the next row; past row 24 the screen scrolls.
  set_cursor(24, 79);
  s[0] = 'T';
  s[160] = 'U';
  pc::dos::write_char('y');
  EXPECT_EQ(s[0], 'U');
  EXPECT_EQ(s[23 * 160 + 79 * 2], 'y');
  get_cursor(&r, &c);
  EXPECT_EQ(r, 24);
  EXPECT_EQ(c, 0);
  pc::dos::write_char(7);
  EXPECT_EQ(bell_count(), 1u);
}

TEST_F(BiosTest, ConsoleInputReadsKeysExtendedInTwo) {
  ScreenConsole console;
  pc::dos::set_console(&console);
  push_key(0x1E61);
  push_key(0x3B00);
  push_key(0x1C0D);
  EXPECT_EQ(pc::dos::read_char(), 'a');
  EXPECT_EQ(pc::dos::read_char(), 0);
  EXPECT_EQ(pc::dos::read_char(), 0x3B);
  EXPECT_EQ(pc::dos::read_char(), '\r');
  EXPECT_EQ(console.get(), -1);
}

TEST_F(BiosTest, BufferedInputEchoesOnTheScreen) {
  ScreenConsole console;
  pc::dos::set_console(&console);
  for (char ch : std::string("abx")) push_key(static_cast<uint8_t>(ch));
  push_key(0x0E08);
  push_key('c');
  push_key(0x1C0D);
  uint8_t line[10] = {8};
  set_cursor(0, 0);
  pc::dos::buffered_input(line);
  EXPECT_EQ(line[1], 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(line + 2), 3), "abc");
  const uint8_t* s = screen_memory(kColourSegment);
  EXPECT_EQ(s[0], 'a');
  EXPECT_EQ(s[2], 'b');
  EXPECT_EQ(s[4], 'c');
}

}  // namespace
