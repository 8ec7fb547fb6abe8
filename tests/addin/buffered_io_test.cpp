// The 512-byte buffered reader and writer: one DOS call a buffer, the
// end-of-data mark, the consumed count, and the error flag that a failed or
// short transfer sets without stopping the routine.
#include "addin/buffered_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/program.h"
#include "addin/runtime.h"
#include "pc/dos.h"
#include "pc/dos_memory.h"
#include "support.h"

namespace {

using testing_support::TempDir;

// Records every write it is given; can report fewer bytes than it got.
class CountingDevice : public pc::dos::Device {
 public:
  bool write(const uint8_t* data, uint16_t count, uint16_t* written) override {
    writes.push_back(count);
    bytes.append(reinterpret_cast<const char*>(data), count);
    *written = short_by && count > short_by ? static_cast<uint16_t>(count - short_by) : count;
    return true;
  }
  bool read(uint8_t*, uint16_t, uint16_t* got) override {
    *got = 0;
    return true;
  }
  std::vector<uint16_t> writes;
  std::string bytes;
  uint16_t short_by = 0;
};

class BufferedIoTest : public ::testing::Test {
 protected:
  BufferedIoTest() {
    pc::dos::memory_reset();
    ctx_.data_segment = 0x3000;
    pc::dos::set_device(pc::dos::kStdAux, &device_);
  }
  ~BufferedIoTest() override {
    pc::dos::reset();
    pc::dos::memory_reset();
  }
  uint16_t open_with(const std::string& bytes) {
    std::string path = dir_.file("IN.BIN");
    testing_support::write_file(path, bytes);
    pc::dos::Result r = pc::dos::open(path.c_str(), pc::dos::kOpenRead);
    EXPECT_TRUE(r.ok());
    return static_cast<uint16_t>(r.value);
  }
  TempDir dir_;
  addin::Context ctx_;
  CountingDevice device_;
};

std::string pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

TEST_F(BufferedIoTest, EndOfDataMarkFollowsTheLastByte) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{511}, size_t{512}, size_t{513}, size_t{1024}}) {
    SCOPED_TRACE(size);
    std::string data = pattern(size);
    uint16_t h = open_with(data);
    addin::Reader in;
    in.start(ctx_, h, 0, true);
    std::string got;
    for (size_t i = 0; i < size; ++i) got.push_back(static_cast<char>(in.read_byte()));
    EXPECT_EQ(got, data);
    EXPECT_EQ(in.read_byte(), addin::kEndOfData);
    EXPECT_TRUE(addin::error_result(ctx_));
    pc::dos::close(h);
  }
}

TEST_F(BufferedIoTest, ReadErrorEndsTheDataAndSetsTheFlag) {
  uint16_t h = open_with(pattern(600));
  addin::Reader in;
  in.start(ctx_, h, 0, true);
  pc::dos::inject_error(pc::dos::Op::kRead, pc::dos::kAccessDenied);
  EXPECT_EQ(in.read_byte(), addin::kEndOfData);
  EXPECT_FALSE(addin::error_result(ctx_));
  // A new start clears the flag.
  in.start(ctx_, h, 0, true);
  EXPECT_TRUE(addin::error_result(ctx_));
  pc::dos::close(h);
}

TEST_F(BufferedIoTest, ReaderWithoutMarkCountsAndReadsWords) {
  uint16_t h = open_with(std::string("\x34\x12\xff\x00\x01", 5));
  addin::Reader in;
  in.start(ctx_, h);
  EXPECT_EQ(in.read_word(), 0x1234);
  EXPECT_EQ(in.consumed, 2);
  in.consumed = 0;
  EXPECT_EQ(in.read_word(), 0x00FF);
  EXPECT_EQ(in.read_byte(), 1);
  EXPECT_EQ(in.consumed, 3);
  EXPECT_TRUE(addin::error_result(ctx_));
  pc::dos::close(h);
}

TEST_F(BufferedIoTest, TwoReadersShareOneErrorFlag) {
  uint16_t a = open_with(pattern(10));
  std::string other = dir_.file("KEY.BIN");
  testing_support::write_file(other, "KEYS");
  uint16_t b = static_cast<uint16_t>(pc::dos::open(other.c_str(), pc::dos::kOpenRead).value);
  addin::Reader data, keys;
  data.start(ctx_, a, 0);
  keys.start(ctx_, b, 1);
  EXPECT_EQ(data.read_byte(), 'a');
  EXPECT_EQ(keys.read_byte(), 'K');
  EXPECT_EQ(data.read_byte(), 'b');
  EXPECT_EQ(keys.read_byte(), 'E');
  pc::dos::close(b);
  // The key file's handle is closed: its next refill fails.
  for (int i = 0; i < 600; ++i) keys.read_byte();
  EXPECT_FALSE(addin::error_result(ctx_));
  pc::dos::close(a);
}

TEST_F(BufferedIoTest, WriterMakesOneCallABuffer) {
  const struct {
    size_t bytes;
    std::vector<uint16_t> writes;
  } cases[] = {{0, {}}, {1, {1}}, {511, {511}}, {512, {512}}, {513, {512, 1}}, {1024, {512, 512}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    device_.writes.clear();
    device_.bytes.clear();
    addin::Writer out;
    out.start(ctx_, pc::dos::kStdAux);
    std::string data = pattern(c.bytes);
    for (char ch : data) out.write_byte(static_cast<uint8_t>(ch));
    out.flush();
    EXPECT_EQ(device_.writes, c.writes);
    EXPECT_EQ(device_.bytes, data);
    EXPECT_TRUE(addin::error_result(ctx_));
  }
}

TEST_F(BufferedIoTest, WordsGoLowByteFirst) {
  addin::Writer out;
  out.start(ctx_, pc::dos::kStdAux);
  out.write_word(0x0406);
  out.write_byte(0x1A);
  out.flush();
  EXPECT_EQ(device_.bytes, std::string("\x06\x04\x1a"));
}

TEST_F(BufferedIoTest, FailedAndShortWritesSetTheFlagAndGoOn) {
  // A failed full-buffer write: the block is lost, the next one is written.
  addin::Writer out;
  out.start(ctx_, pc::dos::kStdAux);
  pc::dos::inject_error(pc::dos::Op::kWrite, pc::dos::kAccessDenied);
  for (char ch : pattern(1024)) out.write_byte(static_cast<uint8_t>(ch));
  out.flush();
  EXPECT_EQ(device_.writes, (std::vector<uint16_t>{512}));
  EXPECT_FALSE(addin::error_result(ctx_));

  // A short full-buffer write sets the flag.
  device_.writes.clear();
  device_.short_by = 10;
  out.start(ctx_, pc::dos::kStdAux);
  for (char ch : pattern(512)) out.write_byte(static_cast<uint8_t>(ch));
  EXPECT_FALSE(addin::error_result(ctx_));

  // A short flush sets it too (the file would end early); so does a failed one.
  out.start(ctx_, pc::dos::kStdAux);
  for (char ch : pattern(100)) out.write_byte(static_cast<uint8_t>(ch));
  out.flush();
  EXPECT_FALSE(addin::error_result(ctx_));
  device_.short_by = 0;
  out.start(ctx_, pc::dos::kStdAux);
  out.write_byte('x');
  pc::dos::inject_error(pc::dos::Op::kWrite, pc::dos::kAccessDenied);
  out.flush();
  EXPECT_FALSE(addin::error_result(ctx_));
}

TEST_F(BufferedIoTest, ShortWriteToAFullDisk) {
  std::string path = dir_.file("out.bin");
  uint16_t h = static_cast<uint16_t>(pc::dos::create(path.c_str()).value);
  addin::Writer out;
  out.start(ctx_, h);
  pc::dos::inject_short_write(100, 1);
  for (char ch : pattern(1536)) out.write_byte(static_cast<uint8_t>(ch));
  out.flush();
  pc::dos::close(h);
  EXPECT_FALSE(addin::error_result(ctx_));
  EXPECT_EQ(testing_support::read_file(path).size(), 512u + 100u + 512u);
}

TEST(TextOperations, LengthCountsTheNulAndUpperCaseTouchesOnlyLetters) {
  const uint8_t empty[] = {0};
  const uint8_t abc[] = {'a', 'b', 'c', 0, 'd'};
  EXPECT_EQ(addin::text_length(empty, 1), 1);
  EXPECT_EQ(addin::text_length(abc, 5), 4);
  EXPECT_EQ(addin::upper_case('a'), 'A');
  EXPECT_EQ(addin::upper_case('z'), 'Z');
  EXPECT_EQ(addin::upper_case('A'), 'A');
  EXPECT_EQ(addin::upper_case('{'), '{');
  EXPECT_EQ(addin::upper_case('`'), '`');
  EXPECT_EQ(addin::upper_case(0x84), 0x84);
}

}  // namespace
