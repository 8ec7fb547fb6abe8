// The character source on its own: the 256-byte buffer, the end mark,
// giving back, the line counters and repositioning, bare line feeds; and
// inclusions at every position of the buffer boundary.
#include <gtest/gtest.h>

#include <algorithm>

#include "compile_test_support.h"
#include "vornec/char_source.h"

namespace {

using vornec::CharSource;
using vornec::kEndOfInput;
using vornec::Status;
using vornec_test::Bytes;

class CharSourceTest : public ::testing::Test {
 protected:
  void open(const Bytes& data) {
    if (opened) (void)pc::dos::close(source.handle());
    opened = true;
    vornec_test::write_file("in.txt", data);
    pc::dos::Result r = pc::dos::open("in.txt", pc::dos::kOpenRead);
    ASSERT_TRUE(r.ok());
    source.begin(&run, static_cast<uint16_t>(r.value));
  }
  int next() {
    int c = -2;
    EXPECT_EQ(source.read_char(&c), Status::kOk);
    return c;
  }
  std::string read_all() {
    std::string s;
    for (int c = next(); c != kEndOfInput; c = next()) s.push_back(static_cast<char>(c));
    return s;
  }
  void TearDown() override {
    pc::dos::set_console(nullptr);
    pc::dos::reset();
  }

  vornec_test::TempDir dir;
  vornec::RunContext run;
  CharSource source;
  bool opened = false;
};

TEST_F(CharSourceTest, ReadsAcrossBufferBoundariesToTheEnd) {
  for (size_t size : {0u, 1u, 255u, 256u, 257u, 512u, 1000u}) {
    Bytes data;
    for (size_t i = 0; i < size; ++i) data.push_back(static_cast<char>('a' + i % 26));
    open(data);
    EXPECT_EQ(read_all(), data) << size;
    EXPECT_EQ(next(), kEndOfInput) << "the end is reported again";
  }
}

TEST_F(CharSourceTest, EndMarkInTheFileEndsTheInput) {
  open(Bytes(300, 'x') + "\x1A" + "after");
  EXPECT_EQ(read_all(), Bytes(300, 'x'));
  EXPECT_EQ(next(), kEndOfInput);
}

TEST_F(CharSourceTest, LineCountersFollowCarriageReturnsAndGivingBack) {
  open("a\r\nb\r");
  EXPECT_EQ(next(), 'a');
  EXPECT_EQ(next(), '\r');
  EXPECT_EQ(source.output_line, 2);
  EXPECT_EQ(source.file_line, 2);
  source.push_back('\r');
  EXPECT_EQ(source.output_line, 1);
  EXPECT_EQ(source.file_line, 1);
  EXPECT_EQ(next(), '\r');
  EXPECT_EQ(next(), '\n');
  EXPECT_EQ(next(), 'b');
  EXPECT_EQ(next(), '\r');
  EXPECT_EQ(source.output_line, 3);
}

TEST_F(CharSourceTest, RepositionContinuesAtTheFirstCharacterNotTaken) {
  Bytes data;
  for (int i = 0; i < 600; ++i) data.push_back(static_cast<char>('A' + i % 23));
  for (size_t taken : {0u, 1u, 100u, 255u, 256u, 257u, 511u, 600u}) {
    for (bool give_back : {false, true}) {
      open(data);
      for (size_t i = 0; i < taken; ++i) next();
      size_t at = taken;
      if (give_back && taken > 0) {
        source.push_back(static_cast<uint8_t>(data[taken - 1]));
        --at;
      }
      ASSERT_EQ(source.reposition_input(), Status::kOk);
      EXPECT_EQ(read_all(), data.substr(at)) << taken << " " << give_back;
    }
  }
}

TEST_F(CharSourceTest, FailingReadStops) {
  vornec_test::CaptureConsole console;
  pc::dos::set_console(&console);
  open("abc");
  pc::dos::inject_error(pc::dos::Op::kRead, pc::dos::kAccessDenied);
  int c = 0;
  EXPECT_EQ(source.read_char(&c), Status::kStop);
  EXPECT_EQ(console.text, "ERROR: Error in reading source file");
  EXPECT_EQ(run.exit_code, 1);
}

TEST_F(CharSourceTest, FailingRepositionStops) {
  vornec_test::CaptureConsole console;
  pc::dos::set_console(&console);
  open("abc");
  next();
  pc::dos::inject_error(pc::dos::Op::kSeek, pc::dos::kAccessDenied);
  EXPECT_EQ(source.reposition_input(), Status::kStop);
  EXPECT_EQ(console.text, "ERROR: Error occurred in moving read/write pointer");
}

// Bare line feeds (files written on Linux) read as CR LF; CR LF pairs read
// unchanged, also split by a block boundary.
TEST_F(CharSourceTest, BareLineFeedReadsAsCrLf) {
  const Bytes p255(255, 'p');
  const Bytes p256(256, 'p');
  const Bytes p511(511, 'p');
  const struct {
    const char* what;
    Bytes file;
    Bytes read;  // what read_char gives, up to the end
  } cases[] = {
      {"bare LF", "a\nb", "a\r\nb"},
      {"LF first in the file", "\nx", "\r\nx"},
      {"LF alone", "\n", "\r\n"},
      {"two bare LFs", "\n\n", "\r\n\r\n"},
      {"LF last before the end mark",
       "a\n\x1A"
       "b",
       "a\r\n"},
      {"CR LF unchanged", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"bare CR unchanged", "a\rb\r", "a\rb\r"},
      {"CR CR LF unchanged", "a\r\r\nb", "a\r\r\nb"},
      {"CR LF then a bare LF", "a\r\n\nb", "a\r\n\r\nb"},
      {"LF CR", "a\n\rb", "a\r\n\rb"},
      {"CR at a block end, its LF at the next start", p255 + "\r\nx", p255 + "\r\nx"},
      {"CR LF at the second block boundary", p511 + "\r\nx", p511 + "\r\nx"},
      {"bare LF at a block end", p255 + "\nx", p255 + "\r\nx"},
      {"bare LF at a block start", p256 + "\nx", p256 + "\r\nx"},
      {"CR at a block end, bare LF after its LF", p255 + "\r\n\nx", p255 + "\r\n\r\nx"},
      {"file of 256 bytes ending in LF", Bytes(255, 'q') + "\n", Bytes(255, 'q') + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.file);
    source.output_line = 1;
    source.file_line = 1;
    EXPECT_EQ(read_all(), c.read);
    EXPECT_EQ(next(), kEndOfInput);
    const auto crs = static_cast<uint16_t>(std::count(c.read.begin(), c.read.end(), '\r'));
    EXPECT_EQ(source.file_line, 1 + crs);
    EXPECT_EQ(source.output_line, 1 + crs);
  }
}

TEST_F(CharSourceTest, GivingBackASuppliedCarriageReturn) {
  open("a\nb");
  source.file_line = 1;
  EXPECT_EQ(next(), 'a');
  EXPECT_EQ(next(), '\r');
  EXPECT_EQ(source.file_line, 2);
  source.push_back('\r');
  EXPECT_EQ(source.file_line, 1);
  EXPECT_EQ(next(), '\r');
  EXPECT_EQ(next(), '\n');
  EXPECT_EQ(next(), 'b');
  EXPECT_EQ(source.file_line, 2);
}

// After repositioning at any character of the expanded text (given back or
// not), the rest reads exactly as it would have: a supplied carriage return
// is supplied again, the line feed after a carriage return taken is not
// given another one.
TEST_F(CharSourceTest, RepositionAmongBareLineFeeds) {
  Bytes data;
  while (data.size() < 560) data += "ab\ncd\r\nef\n\ng\r\r\n";
  Bytes shifted = "x" + data;  // the line ends fall on other block positions
  for (const Bytes& file : {data, shifted}) {
    open(file);
    const Bytes expanded = read_all();
    for (size_t taken = 0; taken <= expanded.size(); ++taken) {
      for (bool give_back : {false, true}) {
        if (give_back && taken == 0) continue;
        open(file);
        for (size_t i = 0; i < taken; ++i) next();
        size_t at = taken;
        if (give_back) source.push_back(static_cast<uint8_t>(expanded[--at]));
        ASSERT_EQ(source.reposition_input(), Status::kOk);
        ASSERT_EQ(read_all(), expanded.substr(at)) << taken << " " << give_back;
      }
    }
  }
}

// An #INCLUDE line whose parts fall on every side of the first buffer
// boundary: the included text always takes the place of the line's text.
TEST(IncludeAtBufferBoundary, EveryOffset) {
  for (size_t pad = 230; pad <= 262; ++pad) {
    const Bytes before(pad, 'p');
    const Bytes source = before + "\r\n#INCLUDE inc.txt\r\nafter\r\n";
    compile_test::Outcome o = compile_test::compile(source, {"/K"}, {{"inc.txt", "in1\r\nin2"}});
    EXPECT_EQ(o.tmp, before + "\r\nin1\r\nin2\r\nafter\r\n") << pad;
  }
}

}  // namespace
