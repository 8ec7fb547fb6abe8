#include "sorran/help_code_tree.h"

namespace sorran {
namespace {

#include SORRAN_HELP_TREE

static_assert(sizeof(zero_child) == kTreeNodes && sizeof(one_child) == kTreeNodes &&
              sizeof(child_kinds) == kTreeNodes);

const HelpCodeTree kTree = {zero_child, one_child, child_kinds};

}  // namespace

const HelpCodeTree& help_code_tree() {
  return kTree;
}

}  // namespace sorran
