// Offsets of the fields of the spreadsheet's settings block that the
// worksheet add-in reads and writes. Rows and columns count from 1; 0 in a
// range or key field means it is not set.
#pragma once

#include <cstdint>

namespace korshen::field {

constexpr uint16_t kRangeNameTable = 0x12;  // word: address of the range-name table
constexpr uint16_t kHeaderText = 0x14;      // word: address of the header text
constexpr uint16_t kFooterText = 0x16;      // word: address of the footer text
constexpr uint16_t kLabelAlignment = 0x29;  // 0 left, 1 right, 2 centred
constexpr uint16_t kDefaultDecimals = 0x2A;
constexpr uint16_t kDefaultFormat = 0x2B;
constexpr uint16_t kProtection = 0x2C;  // 0 off, 1 on
constexpr uint16_t kTitleRow = 0x31;    // word
constexpr uint16_t kTitleRows = 0x33;
constexpr uint16_t kTitleColumn = 0x34;
constexpr uint16_t kTitleColumns = 0x35;
constexpr uint16_t kDefaultWidth = 0x3B;  // column n's width is at kDefaultWidth + n
constexpr uint16_t kSortOrder = 0x13B;
constexpr uint16_t kSortKey = 0x13C;        // row word, column byte, a spare byte
constexpr uint16_t kSecondSortKey = 0x142;  // the same
constexpr uint16_t kRightMargin = 0x148;
constexpr uint16_t kPageLength = 0x149;
constexpr uint16_t kTopMargin = 0x14A;
constexpr uint16_t kBottomMargin = 0x14B;
constexpr uint16_t kLeftMargin = 0x14C;
constexpr uint16_t kPrintRange = 0x150;  // two cells of 4 bytes: row word, column, spare
constexpr uint16_t kSortRange = 0x15B;   // the same
constexpr uint16_t kCursorRow = 0x1EF;   // word
constexpr uint16_t kCursorColumn = 0x1F1;
constexpr uint16_t kTopRow = 0x1F3;  // word
constexpr uint16_t kLeftColumn = 0x1F5;
constexpr uint16_t kAutoRecalc = 0x20D;  // 0 off, 1 on
constexpr uint16_t kIterations = 0x20E;  // word

constexpr int kColumns = 254;
// Each 8-byte entry of the range-name table: first row (word), first column,
// last row (word), last column, name offset (word).
constexpr uint16_t kNameEntrySize = 8;

}  // namespace korshen::field
