// The [IF ...] keyword tables. The order is the matching order.
#include "vornec/compile_tables.h"

#include "vornec/macro_file.h"

namespace vornec {

const ConditionKeyword kConditionKeywords[kConditionKeywordCount] = {
    {"NEXTKEY(", kCondNextKey, OperandKind::kKey},
    {"CURSORKEY(", kCondCursorKey, OperandKind::kKey},
    {"OCCUPIED", kCondOccupied, OperandKind::kNone},
    {"ZERO", kCondZero, OperandKind::kNone},
    {"(", kCondFormula, OperandKind::kFormula},
    {"FOUND", kCondFound, OperandKind::kNone},
    {"WITHNOTE", kCondWithNote, OperandKind::kNone},
    {"TEXTEND", kCondTextEnd, OperandKind::kNone},
    {"THREED", kCondThreeD, OperandKind::kNone},
};

const ActionKeyword kActionKeywords[kActionKeywordCount] = {
    {"RUN(", kActRun, OperandKind::kKey, false},
    {"GOTO(", kActGoto, OperandKind::kKey, false},
    {"ENDMACRO", kActEndMacro, OperandKind::kNone, false},
    {"QUITMACROS", kActQuitMacros, OperandKind::kNone, false},
    {"CONTINUE", kActContinue, OperandKind::kNone, false},
    {"LOOPEXIT", kActLoopExit, OperandKind::kNone, true},
};

}  // namespace vornec
