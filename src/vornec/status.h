// How VORNEC's routines report that the run has ended.
//
// Every error ends the program at once. Instead of leaving the process from
// deep inside a routine, the routine that finds the error calls
// `error_exit` (which prints the report, cleans up and records return code
// 1 in the RunContext) and returns what it returned, kStop; every caller
// hands a kStop straight back up until the driver returns the code. The
// marker is [[nodiscard]], so a dropped status is a compile error.
#pragma once

#include <cstdint>

namespace vornec {

enum class [[nodiscard]] Status : uint8_t{
    kOk,    // carry on
    kStop,  // the run has ended; RunContext::exit_code holds the return code
};

}  // namespace vornec

// Returns from the calling function when `expr` stopped the run.
#define VORNEC_TRY(expr)                                                                   \
  do {                                                                                     \
    if (::vornec::Status vornec_status_ = (expr); vornec_status_ != ::vornec::Status::kOk) \
      return vornec_status_;                                                               \
  } while (0)
