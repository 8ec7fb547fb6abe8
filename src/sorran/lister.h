// The help lister's run: find the help file, choose the output (a file named
// on the command line, or the printer or screen from a menu), then expand and
// list every screen.
#pragma once

#include <cstdint>
#include <vector>

namespace sorran {

// The printer behind the standard printer handle (4). `attach` puts it there
// and is false when there is no printer; `detach` ends the print job and is
// false when the job failed.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  virtual bool attach() = 0;
  virtual bool detach() = 0;
};

// Runs the lister with the program segment prefix's command tail and the
// environment block. `printer` may be null (no printer). Returns the return
// code, which is 0 in every case.
int run_sorran(const uint8_t* psp, const std::vector<uint8_t>& environment, PrinterPort* printer);

}  // namespace sorran
