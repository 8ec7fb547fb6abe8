#include "sorran/help_encoder.h"

namespace sorran {
namespace {

struct Walk {
  const HelpCodeTree* tree;
  ByteCode* codes;
  TreeShape* shape;
  uint8_t visits[kTreeNodes];
};

void visit(Walk* w, uint8_t node, uint32_t bits, int length) {
  if (node >= kTreeNodes || length >= 32) {
    w->shape->sound = false;
    return;
  }
  if (w->visits[node]++ != 0) {
    w->shape->sound = false;  // reached twice: not a tree
    return;
  }
  ++w->shape->inner_nodes;
  for (int one = 0; one < 2; ++one) {
    const uint8_t child = one ? w->tree->one_child[node] : w->tree->zero_child[node];
    const bool inner = (w->tree->child_kinds[node] & (one ? kOneIsNode : kZeroIsNode)) != 0;
    const uint32_t child_bits = (bits << 1) | static_cast<uint32_t>(one);
    const int child_length = length + 1;
    if (inner) {
      visit(w, child, child_bits, child_length);
      continue;
    }
    ByteCode& code = w->codes[child];
    if (code.length != 0) w->shape->sound = false;  // a byte value with two codes
    code.bits = child_bits;
    code.length = static_cast<uint8_t>(child_length);
    ++w->shape->leaves;
    if (w->shape->min_bits == 0 || child_length < w->shape->min_bits) {
      w->shape->min_bits = child_length;
    }
    if (child_length > w->shape->max_bits) w->shape->max_bits = child_length;
  }
}

}  // namespace

void make_code_table(const HelpCodeTree& tree, ByteCode* codes, TreeShape* shape) {
  for (int i = 0; i < 256; ++i) codes[i] = ByteCode{};
  *shape = TreeShape{};
  shape->sound = true;
  Walk w{&tree, codes, shape, {}};
  visit(&w, 0, 0, 0);
  for (int i = 0; i < kTreeNodes; ++i) {
    if (w.visits[i] != 1) shape->sound = false;  // a node not in the tree
  }
}

EncodeStatus encode_screen(const ByteCode* codes, const uint8_t* text, uint16_t count, uint8_t* out,
                           uint16_t capacity, uint16_t* written, uint16_t* bad) {
  const ByteCode* longest = &codes[0];
  for (int i = 1; i < 256; ++i) {
    if (codes[i].length > longest->length) longest = &codes[i];
  }
  uint16_t n = 0;
  int pending_bits = 0;
  uint64_t acc = 0;
  *written = 0;
  *bad = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const ByteCode& code = codes[text[i]];
    if (code.length == 0) {
      *bad = i;
      return EncodeStatus::kNotInTree;
    }
    acc = (acc << code.length) | code.bits;
    pending_bits += code.length;
    while (pending_bits >= 8) {
      if (n >= capacity) return EncodeStatus::kTooLong;
      pending_bits -= 8;
      out[n++] = static_cast<uint8_t>(acc >> pending_bits);
    }
    acc &= (uint64_t{1} << pending_bits) - 1;
  }
  if (pending_bits > 0) {
    if (n >= capacity) return EncodeStatus::kTooLong;
    // The free bits take the start of the longest code: at most 7 of its 8 or
    // more bits, so they finish no code and the reader drops them.
    const int fill = 8 - pending_bits;
    if (longest->length <= fill) return EncodeStatus::kBadTree;
    const uint32_t head = longest->bits >> (longest->length - fill);
    out[n++] = static_cast<uint8_t>((acc << fill) | head);
  }
  *written = n;
  return EncodeStatus::kOk;
}

}  // namespace sorran
