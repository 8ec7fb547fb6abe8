// Fault injection: a chosen call of a file operation fails with a DOS
// error, or a chosen write stores fewer bytes, so that tests reach every
// error path of every program.
#include "pc/dos.h"
#include "pc/dos_internal.h"

namespace pc::dos {
namespace {

struct Fault {
  bool armed = false;
  Op op = Op::kOpen;
  uint16_t error = 0;
  int skip = 0;
};
struct ShortWrite {
  bool armed = false;
  uint16_t max_bytes = 0;
  int skip = 0;
};
constexpr int kMaxFaults = 16;
Fault g_faults[kMaxFaults];
ShortWrite g_short_writes[kMaxFaults];

}  // namespace

uint16_t take_fault(Op op) {
  uint16_t fired = 0;
  for (Fault& f : g_faults) {
    if (!f.armed || f.op != op) continue;
    if (f.skip > 0) {
      --f.skip;
      continue;
    }
    f.armed = false;
    if (fired == 0) fired = f.error;
  }
  return fired;
}

bool internal::short_write_for(uint16_t* limit) {
  bool fired = false;
  for (ShortWrite& s : g_short_writes) {
    if (!s.armed) continue;
    if (s.skip > 0) {
      --s.skip;
      continue;
    }
    s.armed = false;
    if (!fired) *limit = s.max_bytes;
    fired = true;
  }
  return fired;
}

void inject_error(Op op, uint16_t error, int skip) {
  for (Fault& f : g_faults) {
    if (!f.armed) {
      f = Fault{true, op, error, skip};
      return;
    }
  }
}

void inject_short_write(uint16_t max_bytes, int skip) {
  for (ShortWrite& s : g_short_writes) {
    if (!s.armed) {
      s = ShortWrite{true, max_bytes, skip};
      return;
    }
  }
}

void clear_faults() {
  for (Fault& f : g_faults) f.armed = false;
  for (ShortWrite& s : g_short_writes) s.armed = false;
}

bool faults_pending() {
  for (const Fault& f : g_faults) {
    if (f.armed) return true;
  }
  for (const ShortWrite& s : g_short_writes) {
    if (s.armed) return true;
  }
  return false;
}

}  // namespace pc::dos
