// The reader's checks of the macro file layout (see macro_file.h).
#include "vornec/macro_file.h"

namespace vornec {
namespace {

// The word at `offset`, reading missing bytes past `size` as zero.
uint16_t word_or_zero(const uint8_t* data, size_t size, size_t offset) {
  uint16_t w = 0;
  if (offset < size) w = data[offset];
  if (offset + 1 < size) w = static_cast<uint16_t>(w | (data[offset + 1] << 8));
  return w;
}

bool word_fits(size_t size, size_t offset) {
  return offset <= size && size - offset >= 2;
}

}  // namespace

MacCheck check_signature(const uint8_t* data, size_t size) {
  if (!word_fits(size, 0) || get_word(data) != kMacSignature) return MacCheck::kNotMacroFile;
  return MacCheck::kOk;
}

MacCheck body_item_size(const uint8_t* data, size_t size, size_t offset, size_t* item_bytes) {
  if (!word_fits(size, offset)) return MacCheck::kCorrupted;
  const uint16_t first = get_word(data + offset);
  if (first == kEndWord) return MacCheck::kEnd;
  if (first != kMarkIf) {
    *item_bytes = 2;
    return MacCheck::kOk;
  }
  size_t p = offset + 2;
  if (!word_fits(size, p)) return MacCheck::kCorrupted;
  const uint16_t cw = get_word(data + p);
  p += 2;
  const uint8_t condition = condition_of(cw);
  if (condition > kCondLast || then_action_of(cw) > kActLast || else_action_of(cw) > kActLast)
    return MacCheck::kCorrupted;
  if (condition_has_key(condition)) {
    p += 2;
  } else if (condition == kCondFormula) {
    for (;;) {
      if (!word_fits(size, p)) return MacCheck::kCorrupted;
      const uint8_t ch = data[p];
      p += 2;
      if (ch == kFormulaEndChar) break;
    }
  }
  p += 4;  // the THEN and ELSE operand words
  if (p > size) return MacCheck::kCorrupted;
  *item_bytes = p - offset;
  return MacCheck::kOk;
}

MacCheck check_record(const uint8_t* data, size_t size, size_t offset, RecordInfo* info) {
  const KeyCode key = word_or_zero(data, size, offset);
  if (key == kEndWord) return MacCheck::kEnd;
  if (!word_fits(size, offset + kRecLength) || !word_fits(size, offset + kRecDescLength))
    return MacCheck::kCorrupted;
  const uint16_t length = get_word(data + offset + kRecLength);
  const uint8_t description_length = data[offset + kRecDescLength];
  if (!descriptor_ok(description_length, length)) return MacCheck::kBadDescriptor;
  const size_t body = offset + kRecDescText + description_length;
  // The body, terminator included, must hold (R - 1 - L) / 2 words: the
  // count a reader keeps while it walks the items.
  const size_t expected_words = (size_t{length} - 1 - description_length) / 2;
  size_t p = body;
  for (;;) {
    size_t item = 0;
    const MacCheck c = body_item_size(data, size, p, &item);
    if (c == MacCheck::kEnd) break;
    if (c != MacCheck::kOk) return c;
    p += item;
    if ((p - body) / 2 >= expected_words)
      return MacCheck::kCorrupted;  // no room left for the terminator
  }
  if ((p - body) / 2 + 1 != expected_words) return MacCheck::kCorrupted;
  const size_t terminator = p;
  info->offset = offset;
  info->key = key;
  info->length = length;
  info->description_length = description_length;
  info->description = offset + kRecDescText;
  info->body = body;
  info->terminator = terminator;
  info->next = terminator + 2;
  return MacCheck::kOk;
}

MacCheck check_macro_file(const uint8_t* data, size_t size, size_t* records) {
  size_t count = 0;
  if (records) *records = 0;
  if (check_signature(data, size) != MacCheck::kOk) return MacCheck::kNotMacroFile;
  size_t offset = 2;
  for (;;) {
    RecordInfo info;
    const MacCheck c = check_record(data, size, offset, &info);
    if (c == MacCheck::kEnd) return MacCheck::kOk;
    if (c != MacCheck::kOk) return c;
    offset = info.next;
    if (records) *records = ++count;
  }
}

}  // namespace vornec
