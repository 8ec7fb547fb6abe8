// The standard printer as the system's print spooler: what is written to
// handle 4 is piped to the `lp` command, one print job per listing.
#pragma once

#include <cstdio>

#include "pc/dos.h"
#include "sorran/lister.h"

namespace sorran {

class LpPrinter : public PrinterPort, public pc::dos::Device {
 public:
  ~LpPrinter() override;
  // Starts `lp` when it is found on PATH and puts the pipe behind handle 4.
  bool attach() override;
  // Closes the pipe and waits for `lp`; false when it failed.
  bool detach() override;

  bool write(const uint8_t* data, uint16_t count, uint16_t* written) override;
  bool read(uint8_t* data, uint16_t count, uint16_t* got) override;

 private:
  FILE* pipe_ = nullptr;
};

// True when an executable `name` is in one of PATH's directories.
bool command_on_path(const char* name);

}  // namespace sorran
