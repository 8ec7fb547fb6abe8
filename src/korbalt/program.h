// The KORBALT add-in as the runtime and the tolva launcher start it.
#pragma once

#include "addin/program.h"

namespace korbalt {

const addin::Program& program();

}  // namespace korbalt
