// The spreadsheet's stack segment as the settings code sees it: byte access
// to the segment where the request's settings block lies, and the
// spreadsheet's MakeRoom service to grow its lists. Both the reader and the
// writer work on the settings through it.
#pragma once

#include <cstdint>

#include "addin/host_services.h"
#include "korshen/settings.h"
#include "pc/memory.h"

namespace korshen {

class HostStack : public HostSegment {
 public:
  explicit HostStack(const addin::Context& ctx) : ctx_(ctx) {}
  uint8_t get(uint16_t offset) const override { return pc::mem::get8(at(offset)); }
  void put(uint16_t offset, uint8_t value) override { pc::mem::set8(at(offset), value); }
  bool make_room(uint16_t offset, uint16_t count) override {
    return addin::MakeRoom(ctx_, offset, count);
  }

 private:
  pc::FarPtr at(uint16_t offset) const { return pc::far_ptr(ctx_.settings.segment, offset); }
  const addin::Context& ctx_;
};

}  // namespace korshen
