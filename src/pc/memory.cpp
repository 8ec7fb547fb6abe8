#include "pc/memory.h"

#include <cstring>
#include <vector>

namespace pc::mem {
namespace {

// The whole addressable store, allocated once.
uint8_t* store() {
  static std::vector<uint8_t> bytes(kAddressableSize, 0);
  return bytes.data();
}

}  // namespace

void clear() {
  std::memset(store(), 0, kAddressableSize);
}

uint8_t* ptr(FarPtr p) {
  return store() + linear(p);
}

uint8_t get8(FarPtr p) {
  return *ptr(p);
}
void set8(FarPtr p, uint8_t value) {
  *ptr(p) = value;
}

uint16_t get16(FarPtr p) {
  const uint8_t* b = ptr(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
void set16(FarPtr p, uint16_t value) {
  uint8_t* b = ptr(p);
  b[0] = static_cast<uint8_t>(value);
  b[1] = static_cast<uint8_t>(value >> 8);
}
uint32_t get32(FarPtr p) {
  return get16(p) | (static_cast<uint32_t>(get16(p.plus(2))) << 16);
}
void set32(FarPtr p, uint32_t value) {
  set16(p, static_cast<uint16_t>(value));
  set16(p.plus(2), static_cast<uint16_t>(value >> 16));
}
FarPtr get_far(FarPtr p) {
  return FarPtr{get16(p), get16(p.plus(2))};
}
void set_far(FarPtr p, FarPtr value) {
  set16(p, value.offset);
  set16(p.plus(2), value.segment);
}

namespace {
// Limits a block access to the end of the segment it starts in.
size_t clamp(FarPtr p, size_t count) {
  size_t room = 0x10000u - p.offset;
  return count < room ? count : room;
}
}  // namespace

void copy_in(FarPtr to, const void* from, size_t count) {
  std::memcpy(ptr(to), from, clamp(to, count));
}
void copy_out(void* to, FarPtr from, size_t count) {
  std::memcpy(to, ptr(from), clamp(from, count));
}
void copy(FarPtr to, FarPtr from, size_t count) {
  count = clamp(to, clamp(from, count));
  std::memmove(ptr(to), ptr(from), count);
}
void fill(FarPtr to, uint8_t value, size_t count) {
  std::memset(ptr(to), value, clamp(to, count));
}
bool equal(FarPtr p, const void* bytes, size_t count) {
  return clamp(p, count) == count && std::memcmp(ptr(p), bytes, count) == 0;
}

uint16_t text_length(FarPtr p) {
  const uint8_t* b = ptr(p);
  size_t room = 0x10000u - p.offset;
  const void* nul = std::memchr(b, 0, room);
  size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - b) : room;
  return static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
}

}  // namespace pc::mem
