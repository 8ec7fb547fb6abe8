// KORDAVE, the add-in for database files (".DBF"): its description for the
// add-in runtime. Started with "/2" it writes dBASE II files, with "/3" (the
// default) dBASE III files; it reads both.
#pragma once

#include "addin/program.h"

namespace kordave {

const addin::Program& program();

}  // namespace kordave
