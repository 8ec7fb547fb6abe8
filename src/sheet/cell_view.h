// `CellView`: one CellRecord (sheet/cell_record.h) read in place over its
// bytes, the one reader of the record for the stand-in's store, the
// add-ins' cell walks and tolva's outputs. Nothing is copied; every read
// stays inside the record's own bytes (a text ends at its NUL or before the
// trailing length word, whichever comes first), so a short or malformed
// record reads as empty fields rather than past its end; valid() tells
// whether the record holds what its kind promises.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "pc/le_bytes.h"
#include "sheet/cell_record.h"

namespace sheet {

// What a cell's kind byte says it is. Bit 6 decides first: 0xC1 is a binary
// number too.
constexpr bool kind_is_label(uint8_t kind) {
  return (kind & kKindValueBit) == 0;
}
constexpr bool kind_is_binary(uint8_t kind) {
  return !kind_is_label(kind) && (kind & kKindBinaryBit) != 0;
}
constexpr bool kind_is_formula(uint8_t kind) {
  return !kind_is_label(kind) && !kind_is_binary(kind) && (kind & kKindFormulaBit) != 0;
}
constexpr bool kind_is_number_text(uint8_t kind) {
  return !kind_is_label(kind) && !kind_is_binary(kind) && !kind_is_formula(kind);
}

class CellView {
 public:
  CellView() = default;
  // The record's bytes, its length word first.
  explicit CellView(std::span<const uint8_t> record) : r_(record) {}
  // A record in place whose length word gives its size (a length of 0, the
  // end of a cell walk, is an empty view).
  static CellView at(const uint8_t* record) { return CellView({record, pc::le16(record)}); }

  std::span<const uint8_t> bytes() const { return r_; }
  bool empty() const { return r_.size() < kCellFrame; }
  uint16_t length() const { return r_.size() >= 2 ? pc::le16(r_.data()) : 0; }
  uint16_t row() const { return r_.size() > kCellRow + 1 ? pc::le16(&r_[kCellRow]) : 0; }
  uint8_t column() const { return byte(kCellColumn); }
  uint8_t kind() const { return byte(kCellKind); }
  // The key of the stand-in's store: row << 8 | column.
  uint32_t key() const { return (static_cast<uint32_t>(row()) << 8) | column(); }

  bool is_label() const { return kind_is_label(kind()); }
  bool is_value() const { return !is_label(); }
  bool is_binary() const { return kind_is_binary(kind()); }
  bool is_formula() const { return kind_is_formula(kind()); }
  bool is_number_text() const { return kind_is_number_text(kind()); }

  // A value cell's decimals byte and format code (of a label: its first
  // text bytes, as they lie).
  uint8_t decimals() const { return byte(kCellDecimals); }
  uint8_t format() const { return byte(kCellFormat); }

  // Label text or number text, without the NUL.
  std::span<const uint8_t> text_bytes() const {
    return text_from(is_label() ? kCellLabelText : kCellNumberText);
  }
  // The NUL-ended text from offset `from`, without the NUL.
  std::span<const uint8_t> text_from(size_t from) const {
    if (from + 2 >= r_.size()) return {};
    const size_t room = r_.size() - 2 - from;
    const void* nul = std::memchr(r_.data() + from, 0, room);
    const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - &r_[from]) : room;
    return r_.subspan(from, n);
  }
  std::string_view text() const {
    const std::span<const uint8_t> t = text_bytes();
    return {reinterpret_cast<const char*>(t.data()), t.size()};
  }
  // The 8 bytes of a formula's or binary number's value, and the value.
  const uint8_t* value_bytes() const {
    return r_.size() >= kCellValue + 8 ? &r_[kCellValue] : nullptr;
  }
  uint64_t value_bits() const { return value_bytes() ? pc::le64(value_bytes()) : 0; }
  double value() const {
    double v = 0;
    if (value_bytes()) std::memcpy(&v, value_bytes(), 8);
    return v;
  }
  // A formula's code, from offset 16 up to the byte before the trailing
  // length word (its NUL): without the NUL, and with it.
  std::span<const uint8_t> code() const {
    if (r_.size() < kCellFormulaOverhead + 1) return {};
    return r_.subspan(kCellFormulaCode, r_.size() - 3 - kCellFormulaCode);
  }
  std::span<const uint8_t> code_with_nul() const {
    if (r_.size() < kCellFormulaOverhead + 1) return {};
    return r_.subspan(kCellFormulaCode, r_.size() - 2 - kCellFormulaCode);
  }

  // Whether the record holds what its kind promises: at least a label's
  // frame, the value of a formula or binary number, and a text's NUL
  // before the trailing length word.
  bool valid() const {
    const uint16_t n = length();
    if (n < kCellLabelOverhead || n > r_.size()) return false;
    if (is_binary()) return n >= kCellBinaryLength;
    if (is_formula()) return n >= kCellFormulaOverhead + 1;
    const size_t from = is_label() ? kCellLabelText : kCellNumberText;
    return from + 2 < n && std::memchr(r_.data() + from, 0, n - 2 - from) != nullptr;
  }

 private:
  uint8_t byte(size_t at) const { return at < r_.size() ? r_[at] : 0; }

  std::span<const uint8_t> r_;
};

}  // namespace sheet
