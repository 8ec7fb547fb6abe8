#include "pc/far_call.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace pc {

void save_regs(FarPtr to, const Regs& r) {
  const uint16_t words[] = {r.ax, r.bx, r.cx, r.dx, r.si,
                            r.di, r.bp, r.ds, r.es, static_cast<uint16_t>(r.carry ? 1 : 0)};
  for (int i = 0; i < 10; ++i) mem::set16(to.plus(static_cast<uint16_t>(2 * i)), words[i]);
}

Regs load_regs(FarPtr from) {
  uint16_t w[10];
  for (int i = 0; i < 10; ++i) w[i] = mem::get16(from.plus(static_cast<uint16_t>(2 * i)));
  Regs r;
  r.ax = w[0];
  r.bx = w[1];
  r.cx = w[2];
  r.dx = w[3];
  r.si = w[4];
  r.di = w[5];
  r.bp = w[6];
  r.ds = w[7];
  r.es = w[8];
  r.carry = w[9] != 0;
  return r;
}

namespace far {
namespace {

struct Instance {
  uint32_t first;
  uint32_t end;
  std::shared_ptr<void> object;
};

struct Registry {
  // By linear address. A routine is held by shared_ptr so that a routine
  // that frees its own memory (a program ending) finishes running.
  std::map<uint32_t, std::shared_ptr<FarRoutine>> routines;
  std::vector<Instance> instances;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void register_routine(FarPtr at, FarRoutine routine) {
  registry().routines[linear(at)] = std::make_shared<FarRoutine>(std::move(routine));
}

bool has_routine(FarPtr at) {
  return registry().routines.count(linear(at)) != 0;
}

bool call(FarPtr at, Regs& r) {
  auto& routines = registry().routines;
  auto it = routines.find(linear(at));
  if (it == routines.end()) return false;
  std::shared_ptr<FarRoutine> keep = it->second;
  (*keep)(r);
  return true;
}

void attach_instance(uint32_t first, uint32_t end, std::shared_ptr<void> instance) {
  registry().instances.push_back(Instance{first, end, std::move(instance)});
}

void release(uint32_t first, uint32_t end) {
  Registry& reg = registry();
  reg.routines.erase(reg.routines.lower_bound(first), reg.routines.lower_bound(end));
  // Instances are destroyed after the table is consistent again.
  std::vector<std::shared_ptr<void>> dying;
  for (auto it = reg.instances.begin(); it != reg.instances.end();) {
    if (it->first >= first && it->first < end) {
      dying.push_back(std::move(it->object));
      it = reg.instances.erase(it);
    } else {
      ++it;
    }
  }
}

void reset() {
  Registry& reg = registry();
  std::map<uint32_t, std::shared_ptr<FarRoutine>> routines;
  routines.swap(reg.routines);
  std::vector<Instance> instances;
  instances.swap(reg.instances);
}

}  // namespace far
}  // namespace pc
