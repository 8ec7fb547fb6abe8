#include "pc/dos_memory.h"

#include <cstring>

#include "pc/far_call.h"

namespace pc::dos {
namespace {

constexpr uint16_t kShellPsp = 0x0100;
uint16_t g_current_psp = kShellPsp;

FarPtr mcb_at(uint16_t mcb, uint16_t field) {
  return far_ptr(mcb, field);
}
uint8_t mcb_type(uint16_t mcb) {
  return mem::get8(mcb_at(mcb, kMcbType));
}
uint16_t mcb_owner(uint16_t mcb) {
  return mem::get16(mcb_at(mcb, kMcbOwner));
}
uint16_t mcb_size(uint16_t mcb) {
  return mem::get16(mcb_at(mcb, kMcbSize));
}
void set_mcb(uint16_t mcb, uint8_t type, uint16_t owner, uint16_t size) {
  mem::set8(mcb_at(mcb, kMcbType), type);
  mem::set16(mcb_at(mcb, kMcbOwner), owner);
  mem::set16(mcb_at(mcb, kMcbSize), size);
}
void set_name(uint16_t mcb, const char* name) {
  uint8_t field[8] = {};
  for (int i = 0; i < 8 && name && name[i]; ++i) field[i] = static_cast<uint8_t>(name[i]);
  mem::copy_in(mcb_at(mcb, kMcbName), field, 8);
}
uint16_t first_mcb() {
  return mem::get16(far_ptr(kDosSegment, kListOfLists - 2));
}

// The block after `mcb`, or 0 when `mcb` is the last or the chain is broken.
uint16_t next_mcb(uint16_t mcb) {
  if (mcb_type(mcb) != kMcbLinked) return 0;
  uint32_t next = static_cast<uint32_t>(mcb) + 1 + mcb_size(mcb);
  if (next >= kMemoryTop) return 0;
  return static_cast<uint16_t>(next);
}

// Releases the far routines and instances of the paragraphs
// [segment, segment + paragraphs).
void release_paragraphs(uint16_t segment, uint32_t paragraphs) {
  uint32_t first = static_cast<uint32_t>(segment) << 4;
  far::release(first, first + (paragraphs << 4));
}

// Joins every free block with the free blocks that follow it.
void merge_free() {
  for (uint16_t mcb = first_mcb(); mcb != 0; mcb = next_mcb(mcb)) {
    if (mcb_owner(mcb) != 0) continue;
    for (;;) {
      uint16_t next = next_mcb(mcb);
      if (next == 0 || mcb_owner(next) != 0) break;
      uint8_t type = mcb_type(next);
      set_mcb(mcb, type, 0, static_cast<uint16_t>(mcb_size(mcb) + 1 + mcb_size(next)));
    }
    set_name(mcb, nullptr);
  }
}

// Is `segment` the data segment of a block of the chain?
bool is_block(uint16_t segment) {
  for (uint16_t mcb = first_mcb(); mcb != 0; mcb = next_mcb(mcb)) {
    if (static_cast<uint16_t>(mcb + 1) == segment) return true;
  }
  return false;
}

// Splits `mcb` so that it keeps `paragraphs`; the rest becomes a free block.
void split(uint16_t mcb, uint16_t paragraphs) {
  uint16_t size = mcb_size(mcb);
  if (size <= paragraphs) return;
  uint16_t rest = static_cast<uint16_t>(mcb + 1 + paragraphs);
  uint8_t type = mcb_type(mcb);
  set_mcb(rest, type, 0, static_cast<uint16_t>(size - paragraphs - 1));
  set_name(rest, nullptr);
  set_mcb(mcb, kMcbLinked, mcb_owner(mcb), paragraphs);
}

}  // namespace

void memory_reset() {
  mem::clear();
  far::reset();
  mem::set16(far_ptr(kDosSegment, kListOfLists - 2), kFirstMcb);
  set_mcb(kFirstMcb, kMcbLast, 0, static_cast<uint16_t>(kMemoryTop - kFirstMcb - 1));
  g_current_psp = kShellPsp;
}

FarPtr list_of_lists() {
  return far_ptr(kDosSegment, kListOfLists);
}

Result allocate(uint16_t paragraphs, uint16_t* largest) {
  merge_free();
  uint16_t best = 0;
  for (uint16_t mcb = first_mcb(); mcb != 0; mcb = next_mcb(mcb)) {
    if (mcb_owner(mcb) != 0) continue;
    uint16_t size = mcb_size(mcb);
    if (size >= paragraphs) {
      split(mcb, paragraphs);
      set_mcb(mcb, mcb_type(mcb), g_current_psp, paragraphs);
      set_name(mcb, nullptr);
      return Result{kOk, static_cast<uint32_t>(mcb + 1)};
    }
    if (size > best) best = size;
  }
  if (largest) *largest = best;
  return Result{kInsufficientMemory, 0};
}

Result free_block(uint16_t segment) {
  if (!is_block(segment)) return Result{kInvalidBlock, 0};
  uint16_t mcb = static_cast<uint16_t>(segment - 1);
  if (mcb_owner(mcb) == 0) return Result{kOk, 0};
  mem::set16(mcb_at(mcb, kMcbOwner), 0);
  release_paragraphs(segment, mcb_size(mcb));
  merge_free();
  return Result{kOk, 0};
}

Result resize_block(uint16_t segment, uint16_t paragraphs) {
  if (!is_block(segment)) return Result{kInvalidBlock, 0};
  uint16_t mcb = static_cast<uint16_t>(segment - 1);
  uint16_t size = mcb_size(mcb);
  if (paragraphs < size) {
    release_paragraphs(static_cast<uint16_t>(segment + paragraphs), size - paragraphs);
    split(mcb, paragraphs);
    merge_free();
    return Result{kOk, 0};
  }
  merge_free();
  uint16_t next = next_mcb(mcb);
  uint32_t room = size;
  if (next != 0 && mcb_owner(next) == 0) room += 1u + mcb_size(next);
  if (room < paragraphs) return Result{kInsufficientMemory, room};
  if (room > size) {
    set_mcb(mcb, mcb_type(next), mcb_owner(mcb), static_cast<uint16_t>(room));
    split(mcb, paragraphs);
  }
  return Result{kOk, 0};
}

uint16_t current_psp() {
  return g_current_psp;
}
void set_current_psp(uint16_t psp) {
  g_current_psp = psp;
}

void free_owned(uint16_t psp) {
  // Free the blocks one at a time: each release may merge the chain.
  for (bool again = true; again;) {
    again = false;
    for (uint16_t mcb = first_mcb(); mcb != 0; mcb = next_mcb(mcb)) {
      if (mcb_owner(mcb) == psp) {
        free_block(static_cast<uint16_t>(mcb + 1));
        again = true;
        break;
      }
    }
  }
}

namespace {

const char kStackFill[] = " <stack>";

// The environment the session gives every program, then the word 1 and the
// program's path, as DOS 3 and later append it.
uint16_t build_environment(const char* name, uint8_t* out, uint16_t room) {
  static const char kVars[] = "COMSPEC=C:\\COMMAND.COM\0PATH=C:\\\0\0";
  uint16_t n = 0;
  for (size_t i = 0; i < sizeof kVars - 1 && n < room; ++i) out[n++] = kVars[i];
  if (n + 2 <= room) {
    out[n++] = 1;
    out[n++] = 0;
  }
  const char* prefix = "C:\\";
  for (const char* p = prefix; *p && n < room; ++p) out[n++] = static_cast<uint8_t>(*p);
  for (const char* p = name; *p && n < room; ++p) out[n++] = static_cast<uint8_t>(*p);
  for (const char* p = ".EXE"; *p && n < room; ++p) out[n++] = static_cast<uint8_t>(*p);
  if (n < room) out[n++] = 0;
  return n;
}

}  // namespace

Result load_program(const char* name, const uint8_t* data, uint16_t data_size, uint16_t code_size,
                    const char* tail, LoadedProgram* out) {
  uint8_t env[128];
  uint16_t env_size = build_environment(name, env, sizeof env);
  uint16_t data_paragraphs = paragraphs_for(data_size);
  uint32_t needed = 0x10u + data_paragraphs + 0x10u + paragraphs_for(code_size);

  Result env_block = allocate(paragraphs_for(env_size));
  if (!env_block.ok()) return env_block;
  uint16_t env_segment = static_cast<uint16_t>(env_block.value);

  // The program block: the largest free block.
  uint16_t largest = 0;
  allocate(0xFFFF, &largest);
  if (largest < needed) {
    free_block(env_segment);
    return Result{kInsufficientMemory, largest};
  }
  Result block = allocate(largest);
  if (!block.ok()) {
    free_block(env_segment);
    return block;
  }
  uint16_t psp = static_cast<uint16_t>(block.value);
  uint16_t parent = g_current_psp;
  mem::set16(mcb_at(static_cast<uint16_t>(env_segment - 1), kMcbOwner), psp);
  mem::set16(mcb_at(static_cast<uint16_t>(psp - 1), kMcbOwner), psp);
  set_name(static_cast<uint16_t>(env_segment - 1), name);
  set_name(static_cast<uint16_t>(psp - 1), name);
  mem::copy_in(far_ptr(env_segment, 0), env, env_size);

  // The program segment prefix.
  mem::fill(far_ptr(psp, 0), 0, kPspSize);
  mem::set8(far_ptr(psp, 0), 0xCD);  // INT 20h
  mem::set8(far_ptr(psp, 1), 0x20);
  mem::set16(far_ptr(psp, 2), static_cast<uint16_t>(psp + largest));
  mem::set16(far_ptr(psp, 0x16), parent);
  mem::set16(far_ptr(psp, kPspEnvSegment), env_segment);
  uint8_t tail_bytes[128];
  uint8_t length = 0;
  if (tail && *tail) {
    tail_bytes[length++] = ' ';
    for (const char* p = tail; *p && length < 126; ++p)
      tail_bytes[length++] = static_cast<uint8_t>(*p);
  }
  mem::set8(far_ptr(psp, kPspTailLength), length);
  mem::copy_in(far_ptr(psp, kPspTail), tail_bytes, length);
  mem::set8(far_ptr(psp, static_cast<uint16_t>(kPspTail + length)), 0x0D);

  LoadedProgram p;
  p.psp = psp;
  p.env = env_segment;
  p.data_segment = static_cast<uint16_t>(psp + 0x10);
  p.stack_segment = static_cast<uint16_t>(p.data_segment + data_paragraphs);
  p.code_segment = static_cast<uint16_t>(p.stack_segment + 0x10);
  p.code_size = code_size;
  mem::copy_in(far_ptr(p.data_segment, 0), data, data_size);
  for (uint16_t i = 0; i < 256; i += 8) mem::copy_in(far_ptr(p.stack_segment, i), kStackFill, 8);
  mem::fill(far_ptr(p.code_segment, 0), 0x90, code_size);
  g_current_psp = psp;
  if (out) *out = p;
  return Result{kOk, psp};
}

void terminate(uint16_t psp, uint16_t parent) {
  free_owned(psp);
  g_current_psp = parent;
}

void keep_resident(uint16_t psp, uint16_t paragraphs, uint16_t parent) {
  resize_block(psp, paragraphs);
  g_current_psp = parent;
}

void block_name(uint16_t mcb, char out[9]) {
  std::memset(out, 0, 9);
  if (mcb_owner(mcb) == 0) return;
  mem::copy_out(out, mcb_at(mcb, kMcbName), 8);
}

}  // namespace pc::dos
