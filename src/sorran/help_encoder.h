// The other direction of the help code tree: the code of every byte value,
// the tree's shape check, and the compression of one screen. Used to build
// help files.
#pragma once

#include <cstdint>

#include "sorran/help_code_tree.h"

namespace sorran {

struct ByteCode {
  uint32_t bits = 0;   // the code, its first bit the most significant of `length`
  uint8_t length = 0;  // 0: the byte value is not in the tree
};

struct TreeShape {
  int inner_nodes = 0;  // reachable from the root, each exactly once
  int leaves = 0;
  int min_bits = 0;
  int max_bits = 0;
  bool sound = false;  // every node reached once, no node number out of range,
                       // every leaf a different byte value, codes within 32 bits
};

// Walks the tree from the root, filling `codes` (256 entries) and `shape`.
void make_code_table(const HelpCodeTree& tree, ByteCode* codes, TreeShape* shape);

enum class EncodeStatus { kOk, kTooLong, kNotInTree, kBadTree };

// Compresses `count` bytes into `out`. The last byte is filled out with the
// first bits of the longest code, which end no code. kNotInTree names the
// offending position in `*bad`; kTooLong when more than `capacity` bytes
// would come out.
EncodeStatus encode_screen(const ByteCode* codes, const uint8_t* text, uint16_t count, uint8_t* out,
                           uint16_t capacity, uint16_t* written, uint16_t* bad);

}  // namespace sorran
