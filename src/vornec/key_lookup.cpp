#include "vornec/key_lookup.h"

#include "vornec/letters.h"

namespace vornec {

namespace {

// The first entry of a KeyName table that the text begins with, or nullptr.
const KeyName* match_table(const char* text, const KeyName* table, size_t count, size_t* length) {
  for (size_t i = 0; i < count; ++i) {
    size_t n = prefix_length(text, table[i].name);
    if (n != 0) {
      *length = n;
      return &table[i];
    }
  }
  return nullptr;
}

inline bool ends_here(char c) {
  return c == '>' || c == '\0';
}

// The Alt code of a single character, or 0 when it is none of the 38.
KeyCode alt_single(uint8_t ch) {
  for (size_t i = 0; i < kAltKeyCount; ++i) {
    if (static_cast<uint8_t>(kAltKeyChars[i]) == ch) return kAltKeyCodes[i];
  }
  return 0;
}

// The Ctrl code of a single character (A to Z and [ \ ] ^ _), or 0.
KeyCode ctrl_single(uint8_t ch) {
  bool allowed =
      (ch >= 'A' && ch <= 'Z') || ch == '[' || ch == '\\' || ch == ']' || ch == '^' || ch == '_';
  if (!allowed) return 0;
  return make_key(plain_scan_code(ch), static_cast<uint8_t>(ch - 0x40));
}

struct Combination {
  const KeyName* table;
  size_t count;
  KeyCode (*single)(uint8_t);  // nullptr: no single-character form
  const char* error;
};

const Combination ALT_COMBINATION = {kAltFunctionKeys, kAltFunctionKeyCount, alt_single,
                                     "Illegal Alt combination"};
const Combination CTRL_COMBINATION = {kCtrlKeys, kCtrlKeyCount, ctrl_single,
                                      "Illegal Ctrl combination"};
const Combination SHIFT_COMBINATION = {kShiftKeys, kShiftKeyCount, nullptr,
                                       "Illegal Shift combination"};

// The key after a prefix; `*length` receives the characters it took.
Status combination(RunContext& run, const char* rest, const Combination& kind, KeyCode* key,
                   size_t* length) {
  if (kind.single != nullptr && rest[0] != '\0' && ends_here(rest[1])) {
    KeyCode code = kind.single(upper(static_cast<uint8_t>(rest[0])));
    if (code != 0) {
      *key = code;
      *length = 1;
      return Status::kOk;
    }
  }
  const KeyName* entry = match_table(rest, kind.table, kind.count, length);
  if (entry == nullptr) return error_exit_at_line(run, kind.error);
  *key = entry->code;
  return Status::kOk;
}

}  // namespace

Status special_key(RunContext& run, const char* text, KeyContext& context, KeyCode* key,
                   size_t* consumed) {
  const SpecialKey* entry = nullptr;
  size_t length = 0;
  for (size_t i = 0; i < kSpecialKeyCount && entry == nullptr; ++i) {
    length = prefix_length(text, kSpecialKeys[i].name);
    if (length != 0) entry = &kSpecialKeys[i];
  }
  if (entry == nullptr) return error_exit_at_line(run, "Special key not recognized");

  KeyCode code = entry->code;
  size_t extra = 0;
  switch (entry->kind) {
    case SpecialKind::kAltPrefix:
      VORNEC_TRY(combination(run, text + length, ALT_COMBINATION, &code, &extra));
      break;
    case SpecialKind::kCtrlPrefix:
      VORNEC_TRY(combination(run, text + length, CTRL_COMBINATION, &code, &extra));
      break;
    case SpecialKind::kShiftPrefix:
      VORNEC_TRY(combination(run, text + length, SHIFT_COMBINATION, &code, &extra));
      break;
    case SpecialKind::kRestart:
      if (!context.restart_allowed) return error_exit_at_line(run, kMsgRestartAsKey);
      code = context.current_macro_key;
      break;
    case SpecialKind::kLoop:
      ++context.loop_depth;
      break;
    case SpecialKind::kEndLoop:
      if (context.loop_depth <= 0) {
        return error_exit_at_line(run, "<EndLoop> found without matching <Loop>");
      }
      --context.loop_depth;
      break;
    case SpecialKind::kCode:
      break;
  }
  length += extra;
  if (!ends_here(text[length])) {
    return error_exit_at_line(run, "Extraneous characters in special key");
  }
  if (text[length] == '>') ++length;
  *key = code;
  *consumed = length;
  return Status::kOk;
}

}  // namespace vornec
