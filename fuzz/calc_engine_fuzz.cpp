// The recalculation engine on raw formula code: byte 0 chooses the order
// and the iteration count, then the codes of up to 16 formulas, each ended
// by its NUL, go into the cells A1..D4 of a small sheet (A1, B2, C3 and D4
// hold a number, a label, a blank and an error value where no formula
// takes them). Every formula must come out with a number or an error
// value, and the work must end.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "calc/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  calc::Settings settings;
  settings.order = static_cast<calc::Order>(data[0] % 3);
  settings.iterations = static_cast<uint16_t>((data[0] >> 2) % 8);
  calc::Engine e;
  e.add_number(1, 1, calc::Value::of(2.5));
  e.add_label(2, 2);
  e.add_number(4, 4, calc::Value::err());
  size_t at = 1;
  for (int cell = 0; cell < 16 && at < size; ++cell) {
    const void* nul = std::memchr(data + at, 0, size - at);
    const size_t end = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    e.add_formula(static_cast<uint16_t>(cell / 4 + 1), static_cast<uint8_t>(cell % 4 + 1),
                  data + at, end - at, calc::Value::of(0.0));
    at = end + 1;
  }
  e.run(settings, calc::Options{});
  for (size_t i = 0; i < e.formula_count(); ++i) {
    const calc::Value v = e.formula(i).computed;
    if (v.is_number() && !(v.number - v.number == 0.0)) __builtin_trap();  // not finite
  }
  return 0;
}
