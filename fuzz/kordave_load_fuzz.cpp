// KORDAVE loading a database file: the input is IN.DBF, loaded through the
// request chain of a session; the sheet is then dumped.
#include <cstddef>
#include <cstdint>

#include "addin_support.h"
#include "fuzz_support.h"
#include "kordave/program.h"
#include "tolva/session_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::put_file("in.dbf", data, size);
  {
    auto s = fuzz::start_session(kordave::program(), "KORDAVE");
    fuzz::ChainGuard guard(*s);
    (void)s->load("IN.DBF");
    guard.check();
    fuzz::touch_cells(*s);
    (void)tolva::dump(*s);
    guard.check();
  }
  fuzz::clear_work_dir();
  return 0;
}
