// The decode table as data: every worksheet formula code with a host
// counterpart. Codes not listed are not convertible.
#include "korshen/decoder_table.h"

#include <array>

namespace korshen {
namespace {

using F = DecodeForm;

struct Row {
  uint8_t code;
  DecodeEntry entry;
};

constexpr Row kRows[] = {
    {0x00, {F::kReal, 0, 0, 0}},        {0x01, {F::kCell, 0, 0, 0}},
    {0x02, {F::kRange, 0, 0, 0}},       {0x03, {F::kReturn, 0, 0, 0}},
    {0x04, {F::kFunction, 0x06, 1, 0}},                                  // parentheses
    {0x05, {F::kInteger, 0, 0, 0}},     {0x08, {F::kSign, 0x40, 0, 0}},  // unary minus
    {0x09, {F::kOperator, 0x01, 0, 0}},                                  // +
    {0x0A, {F::kOperator, 0x02, 0, 0}},                                  // -
    {0x0B, {F::kOperator, 0x03, 0, 0}},                                  // *
    {0x0C, {F::kOperator, 0x04, 0, 0}},                                  // /
    {0x0D, {F::kOperator, 0x05, 0, 0}},                                  // ^
    {0x0E, {F::kOperator, 0x09, 0, 0}},                                  // =
    {0x0F, {F::kOperator, 0x0C, 0, 0}},                                  // <>
    {0x10, {F::kOperator, 0x0A, 0, 0}},                                  // <=
    {0x11, {F::kOperator, 0x0D, 0, 0}},                                  // >=
    {0x12, {F::kOperator, 0x08, 0, 0}},                                  // <
    {0x13, {F::kOperator, 0x0B, 0, 0}},                                  // >
    {0x14, {F::kOperator, 0x06, 0, 0}},                                  // #AND#
    {0x15, {F::kOperator, 0x07, 0, 0}},                                  // #OR#
    {0x16, {F::kFunction, 0x07, 1, 0}},                                  // #NOT#
    {0x17, {F::kSign, 0x00, 0, 0}},                                      // unary plus
    {0x1F, {F::kFunction, 0x02, 0, 0}},                                  // NA
    {0x20, {F::kFunction, 0x03, 0, 0}},                                  // ERR
    {0x21, {F::kFunction, 0x0D, 1, 0}},                                  // ABS
    {0x22, {F::kFunction, 0x09, 1, 0}},                                  // INT
    {0x23, {F::kFunction, 0x0C, 1, 0}},                                  // SQRT
    {0x24, {F::kFunction, 0x0B, 1, 0}},                                  // LOG
    {0x25, {F::kFunction, 0x0A, 1, 0}},                                  // LN
    {0x26, {F::kFunction, 0x04, 0, 0}},                                  // PI
    {0x27, {F::kFunction, 0x0F, 1, 0}},                                  // SIN
    {0x28, {F::kFunction, 0x0E, 1, 0}},                                  // COS
    {0x29, {F::kFunction, 0x10, 1, 0}},                                  // TAN
    {0x2A, {F::kFunction, 0x17, 2, 0}},                                  // ATAN2
    {0x2B, {F::kFunction, 0x11, 1, 0}},                                  // ATAN
    {0x2C, {F::kFunction, 0x12, 1, 0}},                                  // ASIN
    {0x2D, {F::kFunction, 0x13, 1, 0}},                                  // ACOS
    {0x2E, {F::kFunction, 0x08, 1, 0}},                                  // EXP
    {0x2F, {F::kFunction, 0x16, 2, 0}},                                  // MOD
    {0x30, {F::kCounted, 0x1D, 0, 0}},                                   // CHOOSE
    {0x31, {F::kFunction, 0x15, 1, 0}},                                  // ISNA
    {0x32, {F::kFunction, 0x14, 1, 0}},                                  // ISERR
    {0x33, {F::kFunction, 0x01, 0, 0}},                                  // FALSE
    {0x34, {F::kFunction, 0x00, 0, 0}},                                  // TRUE
    {0x35, {F::kFunction, 0x05, 0, 0}},                                  // RAND
    {0x36, {F::kFunction, 0x2E, 3, 0}},                                  // DATE
    {0x37, {F::kFunction, 0x32, 0, 0}},                                  // TODAY
    {0x38, {F::kFunction, 0x1C, 3, 0}},                                  // PMT
    {0x39, {F::kFunction, 0x1B, 3, 0}},                                  // PV
    {0x3A, {F::kFunction, 0x1A, 3, 0}},                                  // FV
    {0x3B, {F::kFunction, 0x19, 3, 0}},                                  // IF
    {0x3C, {F::kFunction, 0x31, 1, 0}},                                  // DAY
    {0x3D, {F::kFunction, 0x30, 1, 0}},                                  // MONTH
    {0x3E, {F::kFunction, 0x2F, 1, 0}},                                  // YEAR
    {0x3F, {F::kFunction, 0x18, 2, 0}},                                  // ROUND
    {0x50, {F::kCounted, 0x21, 0, 0}},                                   // SUM
    {0x51, {F::kCounted, 0x22, 0, 0}},                                   // AVG
    {0x52, {F::kCounted, 0x1E, 0, 0}},                                   // COUNT
    {0x53, {F::kCounted, 0x20, 0, 0}},                                   // MIN
    {0x54, {F::kCounted, 0x1F, 0, 0}},                                   // MAX
    {0x55, {F::kFunction, 0x2B, 3, 2}},                                  // VLOOKUP
    {0x56, {F::kFunction, 0x26, 2, 2}},                                  // NPV
    {0x57, {F::kCounted, 0x24, 0, 0}},                                   // VAR
    {0x58, {F::kCounted, 0x23, 0, 0}},                                   // STD
    {0x59, {F::kFunction, 0x27, 2, 2}},                                  // IRR
    {0x5A, {F::kFunction, 0x2A, 3, 2}},                                  // HLOOKUP
    {0x62, {F::kFunction, 0x33, 3, 1}},                                  // INDEX
};

constexpr std::array<DecodeEntry, 256> build_table() {
  std::array<DecodeEntry, 256> table{};
  for (const Row& row : kRows) table[row.code] = row.entry;
  return table;
}

constexpr std::array<DecodeEntry, 256> kTable = build_table();

}  // namespace

const DecodeEntry& decode_entry(uint8_t code) {
  return kTable[code];
}

}  // namespace korshen
