#include "korbalt/host_calls.h"

#include "addin/host_services.h"

namespace korbalt {

bool store_cell(const addin::Context& ctx, pc::FarPtr record) {
  return addin::StoreCell(ctx, record);
}

void sort_range(const addin::Context& ctx, pc::FarPtr range_block) {
  addin::SortRange(ctx, range_block);
}

}  // namespace korbalt
