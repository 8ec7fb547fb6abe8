// The tables behind host/codepage.h, as data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tolva/codepage.h"

namespace tolva {

struct DriverCodePage {
  uint8_t driver;
  const char* code_page;  // a name of kCodePages
};

extern const CodePageInfo kCodePages[];
extern const size_t kCodePageCount;
extern const DriverCodePage kDrivers[];
extern const size_t kDriverCount;

}  // namespace tolva
