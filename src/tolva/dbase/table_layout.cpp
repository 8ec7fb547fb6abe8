#include "tolva/dbase/table_layout.h"

#include <iterator>

namespace tolva::dbase {

// version, family, memo file, fixed part, descriptor, name, type, length,
// decimals, flags, backlink, what it is.
const Layout kLayouts[] = {
    {0x02, Family::kDbase2, MemoKind::kDbt3, 8, 16, 11, 11, 12, 15, 0, 0, "a dBASE II table"},
    {0x03, Family::kDbase3, MemoKind::kDbt3, 32, 32, 11, 11, 16, 17, 0, 0, "a dBASE III table"},
    {0x83, Family::kDbase3, MemoKind::kDbt3, 32, 32, 11, 11, 16, 17, 0, 0,
     "a dBASE III table with memos"},
    {0x8B, Family::kDbase4, MemoKind::kDbt4, 32, 32, 11, 11, 16, 17, 0, 0,
     "a dBASE IV table with memos"},
    {0x7B, Family::kDbase4, MemoKind::kDbt4, 32, 32, 11, 11, 16, 17, 0, 0,
     "a dBASE IV table with memos"},
    {0x43, Family::kDbase4, MemoKind::kDbt4, 32, 32, 11, 11, 16, 17, 0, 0, "a dBASE IV SQL table"},
    {0x63, Family::kDbase4, MemoKind::kDbt4, 32, 32, 11, 11, 16, 17, 0, 0,
     "a dBASE IV SQL system table"},
    {0xCB, Family::kDbase4, MemoKind::kDbt4, 32, 32, 11, 11, 16, 17, 0, 0,
     "a dBASE IV SQL table with memos"},
    {0x04, Family::kDbase7, MemoKind::kDbt4, 68, 48, 32, 32, 33, 34, 0, 0, "a dBASE 7 table"},
    {0x8C, Family::kDbase7, MemoKind::kDbt4, 68, 48, 32, 32, 33, 34, 0, 0,
     "a dBASE 7 table with memos"},
    {0xFB, Family::kFoxPro, MemoKind::kFpt, 32, 32, 11, 11, 16, 17, 0, 0, "a FoxBASE table"},
    {0xF5, Family::kFoxPro, MemoKind::kFpt, 32, 32, 11, 11, 16, 17, 0, 0,
     "a FoxPro table with memos"},
    {0x30, Family::kVisualFoxPro, MemoKind::kFpt, 32, 32, 11, 11, 16, 17, 18, 263,
     "a Visual FoxPro table"},
    {0x31, Family::kVisualFoxPro, MemoKind::kFpt, 32, 32, 11, 11, 16, 17, 18, 263,
     "a Visual FoxPro table with autoincrement fields"},
    {0x32, Family::kVisualFoxPro, MemoKind::kFpt, 32, 32, 11, 11, 16, 17, 18, 263,
     "a Visual FoxPro table with variable-length fields"},
};
const size_t kLayoutCount = std::size(kLayouts);

const Layout* layout_of(uint8_t version) {
  for (const Layout& l : kLayouts) {
    if (l.version == version) return &l;
  }
  return nullptr;
}

}  // namespace tolva::dbase
