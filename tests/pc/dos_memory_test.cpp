// The simulated PC: memory addressing, the memory-control-block chain
// (allocate, free, resize, merging), program loading and far calls.
#include "pc/dos_memory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc/far_call.h"
#include "pc/memory.h"

namespace {

using pc::far_ptr;
namespace mem = pc::mem;

class DosMemoryTest : public ::testing::Test {
 protected:
  DosMemoryTest() { pc::dos::memory_reset(); }
  ~DosMemoryTest() override { pc::dos::memory_reset(); }

  // The chain as "type owner size" per block.
  std::string chain() {
    std::string out;
    pc::FarPtr lol = pc::dos::list_of_lists();
    uint16_t mcb = mem::get16(lol.plus(static_cast<uint16_t>(-2)));
    for (;;) {
      char line[40];
      std::snprintf(line, sizeof line, "%c%04X:%04X ", mem::get8(far_ptr(mcb, 0)),
                    mem::get16(far_ptr(mcb, 1)), mem::get16(far_ptr(mcb, 3)));
      out += line;
      if (mem::get8(far_ptr(mcb, 0)) != 'M') break;
      mcb = static_cast<uint16_t>(mcb + 1 + mem::get16(far_ptr(mcb, 3)));
    }
    return out;
  }
};

TEST(Memory, SegmentOffsetAddressingAndWords) {
  pc::dos::memory_reset();
  mem::set16(far_ptr(0x1234, 0x0010), 0xBEEF);
  EXPECT_EQ(mem::get8(far_ptr(0x1235, 0x0000)), 0xEF);  // the same byte
  EXPECT_EQ(mem::get8(far_ptr(0x1235, 0x0001)), 0xBE);
  mem::set_far(far_ptr(0x2000, 0), far_ptr(0xABCD, 0x1234));
  EXPECT_EQ(mem::get16(far_ptr(0x2000, 0)), 0x1234);  // offset first
  EXPECT_EQ(mem::get16(far_ptr(0x2000, 2)), 0xABCD);
  mem::set32(far_ptr(0x2000, 4), 0x01020304);
  EXPECT_EQ(mem::get8(far_ptr(0x2000, 4)), 0x04);
  // The top segment reaches 64 KB past one megabyte.
  mem::set8(far_ptr(0xFFFF, 0xFFFF), 7);
  EXPECT_EQ(mem::get8(far_ptr(0xFFFF, 0xFFFF)), 7);
  // A text without NUL stops at the end of its segment.
  mem::fill(far_ptr(0x3000, 0xFFF0), 'a', 16);
  EXPECT_EQ(mem::text_length(far_ptr(0x3000, 0xFFF0)), 16);
  pc::dos::memory_reset();
}

TEST_F(DosMemoryTest, AllocateFreeAndMerge) {
  EXPECT_EQ(chain(), "Z0000:9DFF ");
  pc::dos::set_current_psp(0x0100);
  auto a = pc::dos::allocate(0x10);
  auto b = pc::dos::allocate(0x20);
  auto c = pc::dos::allocate(0x30);
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  EXPECT_EQ(a.value, 0x0201u);
  EXPECT_EQ(b.value, 0x0212u);
  EXPECT_EQ(chain(), "M0100:0010 M0100:0020 M0100:0030 Z0000:9D9C ");
  EXPECT_TRUE(pc::dos::free_block(static_cast<uint16_t>(b.value)).ok());
  EXPECT_EQ(chain(), "M0100:0010 M0000:0020 M0100:0030 Z0000:9D9C ");
  // First fit: a small block goes into the hole.
  auto d = pc::dos::allocate(0x08);
  EXPECT_EQ(d.value, b.value);
  EXPECT_EQ(chain(), "M0100:0010 M0100:0008 M0000:0017 M0100:0030 Z0000:9D9C ");
  pc::dos::free_block(static_cast<uint16_t>(d.value));
  pc::dos::free_block(static_cast<uint16_t>(c.value));
  EXPECT_EQ(chain(), "M0100:0010 Z0000:9DEE ");
  EXPECT_EQ(pc::dos::free_block(0x1234).error, pc::dos::kInvalidBlock);
  uint16_t largest = 0;
  EXPECT_EQ(pc::dos::allocate(0xA000, &largest).error, pc::dos::kInsufficientMemory);
  EXPECT_EQ(largest, 0x9DEE);
  pc::dos::free_owned(0x0100);
  EXPECT_EQ(chain(), "Z0000:9DFF ");
}

TEST_F(DosMemoryTest, ResizeShrinksAndGrows) {
  auto a = pc::dos::allocate(0x100);
  uint16_t seg = static_cast<uint16_t>(a.value);
  EXPECT_TRUE(pc::dos::resize_block(seg, 0x40).ok());
  EXPECT_EQ(chain(), "M0100:0040 Z0000:9DBE ");
  EXPECT_TRUE(pc::dos::resize_block(seg, 0x80).ok());
  EXPECT_EQ(chain(), "M0100:0080 Z0000:9D7E ");
  auto b = pc::dos::allocate(0x10);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(pc::dos::resize_block(seg, 0x90).error, pc::dos::kInsufficientMemory);
  EXPECT_TRUE(pc::dos::resize_block(seg, 0x80).ok());
}

TEST_F(DosMemoryTest, LoadedProgramLayoutAndEnd) {
  const uint8_t data[] = {'S', 'I', 'G', 0};
  pc::dos::LoadedProgram p;
  ASSERT_TRUE(pc::dos::load_program("PROG", data, sizeof data, 0x100, "/U now", &p).ok());
  EXPECT_EQ(pc::dos::current_psp(), p.psp);
  EXPECT_EQ(p.data_segment, p.psp + 0x10);
  EXPECT_EQ(p.stack_segment, p.data_segment + 1);
  EXPECT_EQ(p.code_segment, p.stack_segment + 0x10);
  EXPECT_EQ(mem::get16(far_ptr(p.psp, 0x2C)), p.env);
  EXPECT_EQ(mem::get8(far_ptr(p.psp, 0x80)), 7);
  EXPECT_TRUE(mem::equal(far_ptr(p.psp, 0x81), " /U now\r", 8));
  EXPECT_TRUE(mem::equal(far_ptr(p.data_segment, 0), "SIG", 4));
  EXPECT_TRUE(mem::equal(far_ptr(p.stack_segment, 248), " <stack>", 8));
  EXPECT_TRUE(mem::equal(far_ptr(p.env, 0), "COMSPEC=", 8));
  char name[9];
  pc::dos::block_name(static_cast<uint16_t>(p.psp - 1), name);
  EXPECT_STREQ(name, "PROG");
  // Staying resident keeps the prefix to the end of the code.
  pc::dos::keep_resident(p.psp, static_cast<uint16_t>(p.code_segment - p.psp + 0x10), 0x0100);
  EXPECT_EQ(pc::dos::current_psp(), 0x0100);
  EXPECT_EQ(mem::get16(far_ptr(static_cast<uint16_t>(p.psp - 1), 3)),
            p.code_segment - p.psp + 0x10);
  pc::dos::terminate(p.psp, 0x0100);
  EXPECT_EQ(chain(), "Z0000:9DFF ");
}

TEST_F(DosMemoryTest, FarCallsDispatchUntilTheirMemoryIsFreed) {
  auto a = pc::dos::allocate(0x20);
  uint16_t seg = static_cast<uint16_t>(a.value);
  int calls = 0;
  pc::far::register_routine(far_ptr(seg, 0x10), [&](pc::Regs& r) {
    ++calls;
    r.ax = static_cast<uint16_t>(r.bx + 1);
    r.carry = true;
  });
  auto instance = std::make_shared<int>(5);
  std::weak_ptr<int> watch = instance;
  pc::far::attach_instance(static_cast<uint32_t>(seg) << 4,
                           (static_cast<uint32_t>(seg) << 4) + 0x200, std::move(instance));
  pc::Regs r;
  r.bx = 41;
  // The same byte by another segment:offset reaches the routine.
  ASSERT_TRUE(pc::far::call(far_ptr(static_cast<uint16_t>(seg + 1), 0), r));
  EXPECT_EQ(r.ax, 42);
  EXPECT_TRUE(r.carry);
  pc::Regs none;
  EXPECT_FALSE(pc::far::call(far_ptr(seg, 0x12), none));
  // Shrinking below the routine drops it; freeing ends the instance.
  pc::dos::resize_block(seg, 0x01);
  EXPECT_FALSE(pc::far::has_routine(far_ptr(seg, 0x10)));
  EXPECT_FALSE(watch.expired());
  pc::dos::free_block(seg);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(calls, 1);
}

TEST(FarCall, RegistersSaveAndLoadThroughMemory) {
  pc::dos::memory_reset();
  pc::Regs r;
  r.ax = 1;
  r.bx = 2;
  r.cx = 3;
  r.dx = 4;
  r.si = 5;
  r.di = 6;
  r.bp = 7;
  r.ds = 8;
  r.es = 9;
  r.carry = true;
  pc::save_regs(far_ptr(0x4000, 0), r);
  pc::Regs back = pc::load_regs(far_ptr(0x4000, 0));
  EXPECT_EQ(back.ax, 1);
  EXPECT_EQ(back.es, 9);
  EXPECT_TRUE(back.carry);
  r.set_al(0x77);
  EXPECT_EQ(r.ax, 0x0077);
}

}  // namespace
