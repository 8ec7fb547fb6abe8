// tolva import: the input is a JSON Lines text put into a fresh sheet with
// the spreadsheet resident; what it took is dumped again and saved through
// KORSHEN as a worksheet (the imported range names, header and footer are
// laid out as the worksheet writer reads them).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "addin_support.h"
#include "fuzz_support.h"
#include "korshen/program.h"
#include "tolva/session_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::work_dir();
  {
    auto s = fuzz::start_session(korshen::program(), "KORSHEN");
    fuzz::ChainGuard guard(*s);
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (tolva::import(*s, text, &error)) {
      (void)tolva::dump(*s);
      (void)s->save("OUT.WK1");
      guard.check();
    }
  }
  fuzz::clear_work_dir();
  return 0;
}
