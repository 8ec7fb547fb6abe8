// The whole program: banner, command line, one mode, return code.
#pragma once

#include <cstdint>

namespace vornec {

// Runs VORNEC on the program segment prefix `psp` (256 bytes, command tail
// at 0x81) and returns the program's return code: 0 after a finished
// compilation, decompilation or help display, 1 after any error.
int run_vornec(const uint8_t* psp);

}  // namespace vornec
