// Start-up and dispatch: banner, command line, one mode.
#include "vornec/driver.h"

#include "vornec/compile.h"
#include "vornec/decompiler.h"
#include "vornec/frame.h"

namespace vornec {

int run_vornec(const uint8_t* psp) {
  RunContext run;
  print_banner();
  Mode mode = Mode::kHelp;
  if (parse_command_line(run, psp, &mode) != Status::kOk) return run.exit_code;
  Status status = Status::kOk;
  switch (mode) {
    case Mode::kHelp:
      show_help();
      break;
    case Mode::kDecompile:
      status = decompile_file(run);
      break;
    case Mode::kCompile:
      status = run_compile(run);
      break;
  }
  return status == Status::kOk ? 0 : run.exit_code;
}

}  // namespace vornec
