#include "tolva/dbase/field_types.h"

namespace tolva::dbase {
namespace {

constexpr bool kAny = true;
constexpr bool kOnly = false;
constexpr Family kAll = Family::kDbase2;

// First match wins: the entries for one family stand before the general one.
const FieldType kFieldTypes[] = {
    {'C', Rule::kText, kAll, kAny, 0, nullptr, 0},
    {'D', Rule::kText, kAll, kAny, 0, nullptr, 0},
    {'L', Rule::kLogical, kAll, kAny, 0, nullptr, 0},
    {'N', Rule::kNumber, kAll, kAny, 0, nullptr, 0},
    {'F', Rule::kNumber, kAll, kAny, 0, nullptr, 0},
    {'M', Rule::kMemo, kAll, kAny, 0, nullptr, 0},
    {'B', Rule::kDouble, Family::kVisualFoxPro, kOnly, 8, nullptr, 20},
    {'B', Rule::kObject, kAll, kAny, 0, "binary memo", 13},
    {'G', Rule::kObject, kAll, kAny, 0, "OLE object", 12},
    {'P', Rule::kObject, kAll, kAny, 0, "picture", 9},
    {'W', Rule::kObject, kAll, kAny, 0, "blob", 6},
    {'I', Rule::kInteger, kAll, kAny, 4, nullptr, 11},
    {'+', Rule::kInteger, kAll, kAny, 4, nullptr, 11},
    {'Y', Rule::kCurrency, kAll, kAny, 8, nullptr, 20},
    {'O', Rule::kDouble, kAll, kAny, 8, nullptr, 20},
    {'T', Rule::kDateTime, kAll, kAny, 8, nullptr, 19},
    {'@', Rule::kTimestamp, kAll, kAny, 8, nullptr, 19},
    {'V', Rule::kVarchar, kAll, kAny, 0, nullptr, 0},
    {'Q', Rule::kVarbinary, kAll, kAny, 0, "binary", 0},
    {'0', Rule::kSystem, kAll, kAny, 0, nullptr, 0},
};
const FieldType& kOtherType = kFieldTypes[0];

}  // namespace

const FieldType& field_type(uint8_t type, Family family, uint8_t length) {
  for (const FieldType& t : kFieldTypes) {
    if (uint8_t(t.type) != type) continue;
    if (!t.any_family && t.family != family) continue;
    if (t.length != 0 && t.length != length) continue;
    return t;
  }
  return kOtherType;
}

}  // namespace tolva::dbase
