// The compile mode's entry point.
//
// CONTRACT between the driver and the compiler: the driver (driver.cpp)
// calls run_compile once, after the banner and the command line, with
// run.options filled in, when the mode is compile. run_compile does all of
// compile mode in order: opens run.options.source_name ("Cannot open source
// file"), preprocesses (setting run.tmp when it creates the .TMP file and
// run.line_locator while source lines are read), compiles, closes the input
// ("Error in closing source file"), writes the macro file, and finally calls
// cleanup_tmp(run). It returns kOk after a finished compilation, or the
// kStop of the error_exit / error_exit_at_line that ended the run (those
// already ran cleanup_tmp). The driver turns kOk into return code 0.
//
// compile.cpp implements it (it replaced an earlier stand-in that only
// opened the source).
#pragma once

#include "vornec/frame.h"

namespace vornec {

Status run_compile(RunContext& run);

}  // namespace vornec
