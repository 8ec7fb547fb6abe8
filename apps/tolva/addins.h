// Every add-in program of this build (generated list, see CMakeLists.txt).
#pragma once

#include <vector>

#include "addin/program.h"

std::vector<const addin::Program*> all_addins();
