// Expanding help screens: a screen of 2000 bytes of help text, compressed
// with the help code tree, expanded and turned into plain text.
#include <benchmark/benchmark.h>

#include <string>

#include "sorran/help_encoder.h"
#include "sorran/help_screen.h"

namespace {

struct Screen {
  uint8_t packed[sorran::kScreenBytes];
  uint16_t size = 0;
};

Screen make_screen() {
  std::string text;
  const std::string line =
      "\xba \\1F5\\0 Goto: type a cell name, e.g. C12, and press Enter.          \xba\r";
  while (text.size() + line.size() <= 1000) text += line;
  sorran::ByteCode codes[256];
  sorran::TreeShape shape;
  sorran::make_code_table(sorran::help_code_tree(), codes, &shape);
  Screen s;
  uint16_t bad = 0;
  sorran::encode_screen(codes, reinterpret_cast<const uint8_t*>(text.data()),
                        static_cast<uint16_t>(text.size()), s.packed, sizeof s.packed, &s.size,
                        &bad);
  return s;
}

void BM_DecodeScreen(benchmark::State& state) {
  const Screen s = make_screen();
  uint8_t out[sorran::kScreenBytes];
  uint16_t n = 0;
  for (auto _ : state) {
    sorran::decode_screen(s.packed, s.size, out, sizeof out, &n);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_DecodeScreen);

void BM_DecodeAndClean(benchmark::State& state) {
  const Screen s = make_screen();
  uint8_t out[sorran::kScreenBytes];
  uint8_t text[sorran::kScreenBytes];
  uint16_t n = 0;
  uint16_t written = 0;
  for (auto _ : state) {
    sorran::decode_screen(s.packed, s.size, out, sizeof out, &n);
    sorran::clean_screen_text(out, n, text, sizeof text, &written);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_DecodeAndClean);

}  // namespace

BENCHMARK_MAIN();
