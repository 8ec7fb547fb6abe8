// Stand-in for compile mode until the compiler lands: opens the source file
// and stops. The compiler's own implementation of run_compile replaces this
// file (see compile.h).
#include "pc/dos.h"
#include "vornec/compile.h"

namespace vornec {

Status run_compile(RunContext& run) {
  if (run.options.source_name[0] == '\0') return error_exit(run, "Cannot open source file");
  const pc::dos::Result opened = pc::dos::open(run.options.source_name, pc::dos::kOpenRead);
  if (!opened.ok()) return error_exit(run, "Cannot open source file");
  (void)pc::dos::close(static_cast<uint16_t>(opened.value));
  cleanup_tmp(run);
  return Status::kOk;
}

}  // namespace vornec
