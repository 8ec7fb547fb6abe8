#include "korshen/encoder_tables.h"

namespace korshen {

// 0 first operand; 1 2 + -; 3 4 * /; 5 ^; 6 7 AND OR; 8..0x0D comparisons.
const uint8_t kOperatorPrecedence[16] = {
    0, 4, 4, 5, 5, 6, 2, 2, 3, 3, 3, 3, 3, 3, kBadOperator, kBadOperator,
};

// + - * / ^ AND OR < = <= > <> >=
const uint8_t kOperatorCode[16] = {
    0x00, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x14, 0x15, 0x12, 0x0E, 0x10, 0x13, 0x0F, 0x11, 0x00, 0x00,
};

namespace {
constexpr FunctionForm N = FunctionForm::kNoArguments;
constexpr FunctionForm A = FunctionForm::kArguments;
constexpr FunctionForm C = FunctionForm::kCountedArguments;
}  // namespace

// host code, worksheet code, form, bare-range argument, default argument
// (added when the host gives exactly that many arguments), .WK1 only.
const FunctionEntry kFunctionTable[] = {
    {0x00, 0x34, N, 0, 0, 0, false},  // TRUE
    {0x01, 0x33, N, 0, 0, 0, false},  // FALSE
    {0x02, 0x1F, N, 0, 0, 0, false},  // NA
    {0x03, 0x20, N, 0, 0, 0, false},  // ERR
    {0x04, 0x26, N, 0, 0, 0, false},  // PI
    {0x05, 0x35, N, 0, 0, 0, false},  // RAND
    {0x06, 0x04, A, 0, 0, 0, false},  // parentheses
    {0x07, 0x16, A, 0, 0, 0, false},  // #NOT#
    {0x08, 0x2E, A, 0, 0, 0, false},  // EXP
    {0x09, 0x22, A, 0, 0, 0, false},  // INT
    {0x0A, 0x25, A, 0, 0, 0, false},  // LN
    {0x0B, 0x24, A, 0, 0, 0, false},  // LOG
    {0x0C, 0x23, A, 0, 0, 0, false},  // SQRT
    {0x0D, 0x21, A, 0, 0, 0, false},  // ABS
    {0x0E, 0x28, A, 0, 0, 0, false},  // COS
    {0x0F, 0x27, A, 0, 0, 0, false},  // SIN
    {0x10, 0x29, A, 0, 0, 0, false},  // TAN
    {0x11, 0x2B, A, 0, 0, 0, false},  // ATAN
    {0x12, 0x2C, A, 0, 0, 0, false},  // ASIN
    {0x13, 0x2D, A, 0, 0, 0, false},  // ACOS
    {0x14, 0x32, A, 0, 0, 0, false},  // ISERR
    {0x15, 0x31, A, 0, 0, 0, false},  // ISNA
    {0x16, 0x2F, A, 0, 0, 0, false},  // MOD
    {0x17, 0x2A, A, 0, 0, 0, false},  // ATAN2
    {0x18, 0x3F, A, 0, 1, 0, false},  // ROUND: ROUND(x) is ROUND(x,0)
    {0x19, 0x3B, A, 0, 0, 0, false},  // IF
    {0x1A, 0x3A, A, 0, 0, 0, false},  // FV
    {0x1B, 0x39, A, 0, 0, 0, false},  // PV
    {0x1C, 0x38, A, 0, 0, 0, false},  // PMT
    {0x1D, 0x30, C, 0, 0, 0, false},  // CHOOSE
    {0x1E, 0x52, C, 0, 0, 0, false},  // COUNT
    {0x1F, 0x54, C, 0, 0, 0, false},  // MAX
    {0x20, 0x53, C, 0, 0, 0, false},  // MIN
    {0x21, 0x50, C, 0, 0, 0, false},  // SUM
    {0x22, 0x51, C, 0, 0, 0, false},  // AVG
    {0x23, 0x58, C, 0, 0, 0, false},  // STD
    {0x24, 0x57, C, 0, 0, 0, false},  // VAR
    {0x26, 0x56, A, 2, 0, 0, false},  // NPV
    {0x27, 0x59, A, 2, 0, 0, false},  // IRR
    {0x2A, 0x5A, A, 2, 2, 1, false},  // HLOOKUP: third argument 1 by default
    {0x2B, 0x55, A, 2, 2, 1, false},  // VLOOKUP: third argument 1 by default
    {0x2E, 0x36, A, 0, 0, 0, false},  // DATE
    {0x2F, 0x3E, A, 0, 0, 0, false},  // YEAR
    {0x30, 0x3D, A, 0, 0, 0, false},  // MONTH
    {0x31, 0x3C, A, 0, 0, 0, false},  // DAY
    {0x32, 0x37, N, 0, 0, 0, false},  // TODAY
    {0x33, 0x62, A, 1, 0, 0, true},   // INDEX
};
const size_t kFunctionTableSize = sizeof(kFunctionTable) / sizeof(kFunctionTable[0]);

const FunctionEntry* find_function(uint8_t host_code) {
  for (size_t i = 0; i < kFunctionTableSize; ++i) {
    if (kFunctionTable[i].host_code == host_code) return &kFunctionTable[i];
  }
  return nullptr;
}

}  // namespace korshen
