// The sinks a dump writes through: a string, and a stdio stream behind a
// fixed buffer, which passes every byte on in order and reports a stream
// that cannot take them (a full disk) once its buffer is written.
#include "tolva/text_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(TextSink, FileSinkPassesEveryByteInOrder) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::string expected;
  {
    tolva::FileSink sink(f);
    // Pieces of every size around the buffer's 64 KiB, one larger than it.
    for (size_t size : {1u, 100u, 65535u, 1u, 65536u, 200000u, 7u}) {
      std::string piece(size, static_cast<char>('a' + expected.size() % 26));
      expected += piece;
      ASSERT_TRUE(sink.write(piece));
    }
    ASSERT_TRUE(sink.finish());
  }
  std::rewind(f);
  std::string got(expected.size() + 1, '\0');
  got.resize(std::fread(got.data(), 1, got.size(), f));
  std::fclose(f);
  EXPECT_EQ(got, expected);
}

TEST(TextSink, FileSinkReportsAStreamThatCannotTakeTheBytes) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  std::setvbuf(full, nullptr, _IONBF, 0);
  tolva::FileSink sink(full);
  const std::string line(1000, 'x');
  bool refused = false;
  for (int i = 0; i < 200 && !refused; ++i) refused = !sink.write(line);
  EXPECT_TRUE(refused);  // the first spill of the buffer failed
  EXPECT_FALSE(sink.write("y"));
  EXPECT_FALSE(sink.finish());
  std::fclose(full);
}

TEST(TextSink, StringSinkAppends) {
  std::string out = "a";
  tolva::StringSink sink(&out);
  EXPECT_TRUE(sink.write("bc"));
  EXPECT_TRUE(sink.write("d", 1));
  EXPECT_EQ(out, "abcd");
}

}  // namespace
