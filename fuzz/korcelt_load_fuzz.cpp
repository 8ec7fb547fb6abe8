// KORCELT loading a comma-delimited file: the input is IN.CDF, loaded
// through the request chain of a session; the sheet is then dumped.
#include <cstddef>
#include <cstdint>

#include "addin_support.h"
#include "fuzz_support.h"
#include "korcelt/program.h"
#include "tolva/session_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put_file("in.cdf", data, size);
  {
    auto s = fuzz::start_session(korcelt::program(), "KORCELT");
    fuzz::ChainGuard guard(*s);
    (void)s->load("IN.CDF");
    guard.check();
    fuzz::touch_cells(*s);
    (void)tolva::dump(*s);
    guard.check();
  }
  fuzz::clear_work_dir();
  return 0;
}
