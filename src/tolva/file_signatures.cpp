#include "tolva/file_signatures.h"

namespace tolva {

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

const WorksheetSignature kWorksheetSignatures[] = {
    {0x0404, "a Lotus 1-2-3 release 1A worksheet", ".WKS"},
    {0x0405, "a Symphony worksheet", ".WRK"},
    {0x0406, "a Lotus 1-2-3 release 2 worksheet", ".WK1"},
    {0x1000, "a Lotus 1-2-3 release 3 worksheet", ".WK3"},
    {0x1001, "a Lotus 1-2-3 release 3 worksheet", ".WK3"},
    {0x1002, "a Lotus 1-2-3 release 4 worksheet", ".WK4"},
    {0x1003, "a Lotus 1-2-3 release 4 or later worksheet", ".WK4"},
    {0x1004, "a Lotus 1-2-3 97 or later worksheet", ".123"},
    {0x1005, "a Lotus 1-2-3 97 or later worksheet", ".123"},
    {0x1006, "a Lotus 1-2-3 97 or later worksheet", ".123"},
    {0x5120, "a Quattro worksheet", ".WQ1"},
};
const size_t kWorksheetSignatureCount =
    sizeof kWorksheetSignatures / sizeof kWorksheetSignatures[0];

}  // namespace tolva
