// JSON, as the sheet's JSON Lines use it: a writer of its strings, numbers
// and fields into a text, and a small reader of one JSON text (objects,
// arrays, strings in UTF-8, numbers, true, false, null).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::json {

// --- Writing.

// `utf8` as a JSON string: quotes, "\\" before a quote or backslash, control
// characters and DEL as \u escapes.
void put_string(std::string& out, std::string_view utf8);
// A finite number in its shortest form that reads back the same, with ".0"
// when it would look like an integer; null for one that is not finite.
void put_number(std::string& out, double v);
// ,"name":value
void put_field(std::string& out, const char* name, long value);
// The bytes in lower-case hex.
std::string hex(const uint8_t* bytes, size_t n);

// --- Reading.

struct Value {
  enum Kind { kNull, kBool, kNumber, kString, kObject, kArray } kind = kNull;
  double number = 0;  // a number; a bool as 1 or 0
  std::string text;   // a string (UTF-8)
  std::map<std::string, std::shared_ptr<Value>> members;
  std::vector<std::shared_ptr<Value>> items;

  // The member `key` of an object, or nullptr.
  const Value* get(const char* key) const {
    auto it = members.find(key);
    return it == members.end() ? nullptr : it->second.get();
  }
};

// The most members an object and items an array may have: more than any
// line of the sheet's JSON Lines holds (the settings' column widths are the
// largest object, 254 members; the range names the largest array).
constexpr size_t kMaxMembers = 1024;
constexpr size_t kMaxItems = 65536;

// Reads `text`, one JSON value with only blanks around it (nesting at most
// 16 deep, objects and arrays within the limits above); false when it is
// not one, with `*why` (when given) saying why it is refused: "not JSON",
// or the limit passed.
bool parse(std::string_view text, Value* v, std::string* why = nullptr);
// `v` as a whole number from `lo` to `hi`; false when it is no such number.
bool whole_number(const Value* v, long lo, long hi, long* out);
// Hex (either case, two digits a byte) appended to `out` as bytes; false at
// a character that is no hex digit or an odd count.
bool unhex(const std::string& s, std::vector<uint8_t>* out);

}  // namespace tolva::json
