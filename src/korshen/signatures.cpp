#include "korshen/signatures.h"

namespace korshen {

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

}  // namespace korshen
