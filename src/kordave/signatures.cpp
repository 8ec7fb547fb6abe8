#include "kordave/signatures.h"

namespace kordave {

const TableSignature kTableSignatures[] = {
    {0x02, "a dBASE II table"},
    {0x03, "a dBASE III table"},
    {0x04, "a dBASE 7 table"},
    {0x30, "a Visual FoxPro table"},
    {0x31, "a Visual FoxPro table with autoincrement fields"},
    {0x32, "a Visual FoxPro table with variable-length fields"},
    {0x43, "a dBASE IV SQL table"},
    {0x63, "a dBASE IV SQL system table"},
    {0x7B, "a dBASE IV table with memos"},
    {0x83, "a dBASE III table with memos"},
    {0x8B, "a dBASE IV table with memos"},
    {0x8C, "a dBASE 7 table with memos"},
    {0xCB, "a dBASE IV SQL table with memos"},
    {0xE5, "a HiPer-Six table with memos"},
    {0xF5, "a FoxPro table with memos"},
    {0xFB, "a FoxBASE table"},
};
const size_t kTableSignatureCount = sizeof kTableSignatures / sizeof kTableSignatures[0];

}  // namespace kordave
