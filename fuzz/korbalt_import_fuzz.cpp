// KORBALT importing an accounting data file with its key file: the first
// byte picks one of the thirteen file kinds, the rest is split into the key
// file and the data file (fuzz_support.h). The import runs through the
// request chain of a session; the sheet is then dumped.
#include <cstddef>
#include <cstdint>
#include <string>

#include "addin_support.h"
#include "fuzz_support.h"
#include "korbalt/layouts.h"
#include "korbalt/program.h"
#include "tolva/session_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string name = korbalt::kNames[data[0] % korbalt::kLayoutCount];
  std::string key = name;
  key.replace(key.size() - 3, 3, "KEY");
  const fuzz::Split in = fuzz::split_input(data + 1, size - 1);
  fuzz::put_file(key.c_str(), in.first, in.first_size);
  fuzz::put_file(name.c_str(), in.second, in.second_size);
  {
    auto s = fuzz::start_session(korbalt::program(), "KORBALT");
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
