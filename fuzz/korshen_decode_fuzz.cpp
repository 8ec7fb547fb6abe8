// The worksheet formula decoder on raw code bytes: the first four bytes are
// the formula cell's column and row words, the rest is the code; it is
// decoded as .WKS and as .WK1 code. A decoded formula must end with its NUL
// inside the output.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "korshen/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const auto column = static_cast<uint16_t>(data[0] | (data[1] << 8));
  const auto row = static_cast<uint16_t>(data[2] | (data[3] << 8));
  for (korshen::WorksheetKind kind : {korshen::WorksheetKind::kWks, korshen::WorksheetKind::kWk1}) {
    korshen::BufferSource in(data + 4, size - 4);
    uint8_t out[korshen::kDecodedSize];
    uint16_t length = 0;
    if (korshen::decode_formula(in, column, row, kind, out, &length) ==
        korshen::DecodeStatus::kOk) {
      if (length == 0 || length > korshen::kDecodedSize || out[length - 1] != 0) __builtin_trap();
    }
  }
  return 0;
}
