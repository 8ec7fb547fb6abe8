// The [IF ...] keyword tables. The order is the matching order.
#include "vornec/compile_tables.h"

#include "vornec/macro_file.h"

namespace vornec {

const ConditionKeyword CONDITION_KEYWORDS[CONDITION_KEYWORD_COUNT] = {
    {"NEXTKEY(", COND_NEXTKEY, OperandKind::kKey},
    {"CURSORKEY(", COND_CURSORKEY, OperandKind::kKey},
    {"OCCUPIED", COND_OCCUPIED, OperandKind::kNone},
    {"ZERO", COND_ZERO, OperandKind::kNone},
    {"(", COND_FORMULA, OperandKind::kFormula},
    {"FOUND", COND_FOUND, OperandKind::kNone},
    {"WITHNOTE", COND_WITHNOTE, OperandKind::kNone},
    {"TEXTEND", COND_TEXTEND, OperandKind::kNone},
    {"THREED", COND_THREED, OperandKind::kNone},
};

const ActionKeyword ACTION_KEYWORDS[ACTION_KEYWORD_COUNT] = {
    {"RUN(", ACT_RUN, OperandKind::kKey, false},
    {"GOTO(", ACT_GOTO, OperandKind::kKey, false},
    {"ENDMACRO", ACT_ENDMACRO, OperandKind::kNone, false},
    {"QUITMACROS", ACT_QUITMACROS, OperandKind::kNone, false},
    {"CONTINUE", ACT_CONTINUE, OperandKind::kNone, false},
    {"LOOPEXIT", ACT_LOOPEXIT, OperandKind::kNone, true},
};

}  // namespace vornec
