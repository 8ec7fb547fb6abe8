// The memo file a .DBF save writes beside the table, so that the memo texts
// a table was loaded with travel with it: a dBASE III .DBT (512-byte
// blocks, block 0 holding the number of the next free block, each text
// from the start of its block ended by 0x1A 0x1A).
//
// Before the save the sheet's memo labels are renumbered to the blocks the
// texts get in the new file ("Memo:" and the block number in ten places),
// a label whose text was not found pointing nowhere (ten blanks): the
// saved table's memo fields and its memo file agree, whatever file the
// texts came from.
#pragma once

#include <cstdint>
#include <string>

#include "host/session.h"

namespace tolva {

struct MemoFileWrite {
  std::string bytes;     // the .DBT ("" when the sheet holds no memo text)
  uint32_t texts = 0;    // memo texts written
  uint32_t cut = 0;      // texts cut at a 0x1A they held (the file's end mark)
  uint32_t unfound = 0;  // memo labels without a text, pointing nowhere now
};

// Renumbers the memo labels of the session's sheet and builds the memo
// file for them. Nothing changes when the sheet holds no memo text.
MemoFileWrite prepare_memo_file(host::Session& session);

// The memo file's name beside the table `path`: its extension .DBT, in the
// case of the table's (".dbf" gives ".dbt").
std::string memo_file_name(const std::string& path);

}  // namespace tolva
