// The macro file (.MAC) layout, shared by the compiler's writer, the
// decompiler and the editor.
//
// A macro file is a sequence of 16-bit words, low byte first:
//
//   kMacSignature                      0x6D6D ("mm")
//   MacroRecord ...                    zero or more, back to back
//   kEndWord                           0x0000
//
// A MacroRecord, offsets from its start:
//
//   0      key      the KeyCode the macro is bound to (0x0000 here is the
//                   file's end word, not a record)
//   2      R        bytes from the start of this field to the terminator:
//                   2 + (1 + L) + the body's size
//   4      L        description length, odd, 1 to 25
//   5      text     L description bytes, no terminator
//   5 + L  body     body items, one or more words each
//   2 + R  0x0000   the record's terminator
//
// Body items, told apart by their first word: kMarkIf opens a conditional,
// kMarkLoop and kMarkEndLoop are loop markers, 0x0000 is the terminator and
// every other word is one keystroke (kKeyOther included). A conditional is
// kMarkIf, the ConditionWord, the condition's operand (a KeyCode for
// NEXTKEY and CURSORKEY; for FORMULA one word per character up to and
// including a word whose low byte is a carriage return, kFormulaEnd as the
// compiler writes it; nothing otherwise), then the THEN operand word and the
// ELSE operand word (a macro key for RUN and GOTO, a filler otherwise).
//
// This module knows nothing of the programs that use it: it gives the
// constants, word access and the checks a reader makes, each bounded by the
// buffer it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/le_bytes.h"
#include "vornec/key_tables.h"

namespace vornec {

inline constexpr uint16_t kMacSignature = 0x6D6D;
inline constexpr uint16_t kEndWord = 0x0000;  // also each record's terminator
inline constexpr KeyCode kMarkIf = 0xD600;
inline constexpr KeyCode kMarkLoop = 0xD700;
inline constexpr KeyCode kMarkEndLoop = 0xD800;
inline constexpr KeyCode kKeyOther = 0xD900;
inline constexpr uint16_t kFillerThen = 0x1400;
inline constexpr uint16_t kFillerElse = 0x2100;
inline constexpr KeyCode kFormulaEnd = 0x1C0D;
inline constexpr uint8_t kFormulaEndChar = 0x0D;  // readers end a formula at this low byte

// The macro image the compiler builds, and the part of a file the
// decompiler reads.
inline constexpr size_t kMacBufferSize = 4096;
inline constexpr uint8_t kMaxDescription = 25;

// Record layout: offsets from the start of a record.
inline constexpr size_t kRecKey = 0;
inline constexpr size_t kRecLength = 2;
inline constexpr size_t kRecDescLength = 4;
inline constexpr size_t kRecDescText = 5;
// The bytes a record occupies, its key and terminator included.
inline constexpr size_t record_size(uint16_t length) {
  return size_t{length} + 4;
}

// Condition codes: bits 11 to 8 of the ConditionWord.
enum ConditionCode : uint8_t {
  kCondNextKey = 0,
  kCondCursorKey = 1,
  kCondOccupied = 2,
  kCondZero = 3,
  kCondFormula = 4,
  kCondFound = 5,
  kCondWithNote = 6,
  kCondTextEnd = 7,
  kCondThreeD = 8,
};
inline constexpr uint8_t kCondLast = kCondThreeD;

// Action codes: bits 7 to 4 (THEN) and 3 to 0 (ELSE) of the ConditionWord.
enum ActionCode : uint8_t {
  kActRun = 0,
  kActGoto = 1,
  kActEndMacro = 2,
  kActQuitMacros = 3,
  kActContinue = 4,
  kActLoopExit = 5,
};
inline constexpr uint8_t kActLast = kActLoopExit;

inline constexpr uint16_t kConditionWordBase = 0xC000;  // bits 15 and 14 set
inline constexpr uint16_t condition_word(uint8_t condition, uint8_t then_action,
                                         uint8_t else_action) {
  return static_cast<uint16_t>(kConditionWordBase + condition * 0x100 + then_action * 0x10 +
                               else_action);
}
// Readers take the condition from bits 13 to 8 and ignore bits 15 and 14,
// so a code above kCondLast is visible to them.
inline constexpr uint8_t condition_of(uint16_t word) {
  return (word >> 8) & 0x3F;
}
inline constexpr uint8_t then_action_of(uint16_t word) {
  return (word >> 4) & 0x0F;
}
inline constexpr uint8_t else_action_of(uint16_t word) {
  return word & 0x0F;
}
// The operand word a writer stores for an action without a key.
inline constexpr bool action_has_key(uint8_t action) {
  return action == kActRun || action == kActGoto;
}
inline constexpr bool condition_has_key(uint8_t condition) {
  return condition == kCondNextKey || condition == kCondCursorKey;
}

// Word access, low byte first. The caller keeps offset + 2 inside its buffer.
inline uint16_t get_word(const uint8_t* p) {
  return pc::le16(p);
}
inline void put_word(uint8_t* p, uint16_t w) {
  pc::put_le16(p, w);
}

// --- The checks a reader makes. Every one stays inside data[0, size).

enum class MacCheck : uint8_t {
  kOk,
  kEnd,            // the key word is the end word: no record here
  kNotMacroFile,   // the first word is not kMacSignature
  kBadDescriptor,  // L even, or 1 + L greater than R
  kCorrupted,      // the terminator is not where R says, a code out of range,
                   // or the record runs past the buffer
};

// A record as the checks found it. Offsets are from the buffer's start.
struct RecordInfo {
  size_t offset = 0;  // the key word
  KeyCode key = 0;
  uint16_t length = 0;             // R
  uint8_t description_length = 0;  // L
  size_t description = 0;          // first description byte
  size_t body = 0;                 // first body word
  size_t terminator = 0;           // the record's 0x0000
  size_t next = 0;                 // the word after the terminator
};

// The descriptor rule: L odd and 1 + L not above R.
inline constexpr bool descriptor_ok(uint8_t description_length, uint16_t length) {
  return (description_length & 1) != 0 && 1u + description_length <= length;
}

MacCheck check_signature(const uint8_t* data, size_t size);

// The size in bytes of the body item that starts at `offset`: 2 for a key or
// a loop marker, the whole conditional for kMarkIf. kCorrupted when the item
// runs past `size` or holds a condition or action code out of range; the
// terminator (0x0000) is not an item and gives kEnd.
MacCheck body_item_size(const uint8_t* data, size_t size, size_t offset, size_t* item_bytes);

// Checks the record whose key word lies at `offset`: kEnd at the end word
// (or when `offset` is the buffer's end, as if the buffer were followed by
// zero words), kBadDescriptor, kCorrupted, or kOk with `info` filled in.
MacCheck check_record(const uint8_t* data, size_t size, size_t offset, RecordInfo* info);

// Checks the whole file: the signature and every record up to the end
// word. `records` (optional) receives the number of records checked fine.
MacCheck check_macro_file(const uint8_t* data, size_t size, size_t* records);

}  // namespace vornec
