// The fixed prefix-code tree every help screen is compressed with: a static
// Huffman code over bytes, kept as three tables indexed by inner-node number.
#pragma once

#include <cstdint>

namespace sorran {

constexpr int kTreeNodes = 137;   // inner nodes, 0 the root
constexpr int kTreeLeaves = 138;  // one per byte value a screen may hold
constexpr int kMinCodeBits = 2;
constexpr int kMaxCodeBits = 18;

// child_kinds bits: the "0" child (bit 0) or the "1" child (bit 1) is an inner
// node whose number is its table byte; otherwise it is a leaf whose table byte
// is the decoded value.
constexpr uint8_t kZeroIsNode = 0x01;
constexpr uint8_t kOneIsNode = 0x02;

struct HelpCodeTree {
  const uint8_t* zero_child;
  const uint8_t* one_child;
  const uint8_t* child_kinds;
};

const HelpCodeTree& help_code_tree();

}  // namespace sorran
