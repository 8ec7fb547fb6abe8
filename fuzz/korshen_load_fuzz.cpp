// KORSHEN loading a worksheet: the input is loaded as IN.WKS and again as
// IN.WK1 (the two kinds read formulas and settings differently), each in a
// fresh session; the sheet is then dumped (readable formula text included).
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "addin_support.h"
#include "fuzz_support.h"
#include "korshen/program.h"
#include "tolva/session_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put_file("in.wks", data, size);
  fuzz::put_file("in.wk1", data, size);
  for (const char* name : {"IN.WKS", "IN.WK1"}) {
    auto s = fuzz::start_session(korshen::program(), "KORSHEN");
    fuzz::ChainGuard guard(*s);
    (void)s->load(name);
    guard.check();
    fuzz::touch_cells(*s);
    (void)tolva::dump(*s);
    guard.check();
  }
  fuzz::clear_work_dir();
  return 0;
}
