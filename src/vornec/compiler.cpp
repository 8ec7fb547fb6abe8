#include "vornec/compiler.h"

#include "vornec/compile_tables.h"
#include "vornec/letters.h"
#include "vornec/macro_file.h"

namespace vornec {

namespace {

inline bool is_line_char(int c) {
  return c == kTab || c == kLf || c == kCr;
}

}  // namespace

// --- Reading primitives ---------------------------------------------------

// A NUL would become the key 0x0000, which ends a record: it is refused
// wherever the compiler takes a character as content.
Status StatementCompiler::checked(Item* item) {
  if (item->c == 0) return error_exit_at_line(*run_, kMsgNulInSource);
  return Status::kOk;
}

Status StatementCompiler::next_significant_char(Item* item) {
  int c = 0;
  for (;;) {
    VORNEC_TRY(source_->read_char(&c));
    if (c == kEndOfInput) break;
    if (is_blank(c)) continue;
    if (c == ';') {
      do {
        const uint8_t* skipped = nullptr;
        source_->take_ordinary(&skipped);
        VORNEC_TRY(source_->read_char(&c));
      } while (c != kCr && c != kEndOfInput);
      if (c == kEndOfInput) break;
      continue;
    }
    if (c == '\\') {
      do {
        VORNEC_TRY(source_->read_char(&c));
      } while (is_blank(c));
      item->c = c;
      item->escaped = c != kEndOfInput;
      return checked(item);
    }
    item->c = c;
    item->escaped = false;
    return checked(item);
  }
  item->c = kEndOfInput;
  item->escaped = false;
  return Status::kOk;
}

Status StatementCompiler::next_text_char(Item* item) {
  int c = 0;
  do {
    VORNEC_TRY(source_->read_char(&c));
  } while (is_line_char(c));
  item->escaped = false;
  if (c == '\\') {
    do {
      VORNEC_TRY(source_->read_char(&c));
    } while (is_line_char(c));
    item->escaped = c != kEndOfInput;
  }
  item->c = c;
  return checked(item);
}

Status StatementCompiler::collect_until(char terminator, size_t capacity, char* buffer,
                                        size_t* length) {
  size_t n = *length;
  Item item;
  for (;;) {
    VORNEC_TRY(next_significant_char(&item));
    if (item.end()) return error_exit_at_line(*run_, "Unexpected end of file");
    if (!item.escaped && item.c == terminator) break;
    if (n >= capacity) return error_exit_at_line(*run_, "Text too long");
    buffer[n++] = static_cast<char>(item.c);
  }
  buffer[n] = '\0';
  *length = n;
  return Status::kOk;
}

// --- Top level ------------------------------------------------------------

Status StatementCompiler::compile_source(RunContext& run, CharSource& source, MacroImage& image) {
  run_ = &run;
  source_ = &source;
  image_ = &image;
  keys_ = KeyContext{};
  assignment_seen_ = false;
  VORNEC_TRY(image.begin_image(run));

  Item item;
  VORNEC_TRY(next_significant_char(&item));
  if (!item.end()) {
    if (item.escaped || item.c != '[') {
      return error_exit_at_line(run, "Must not have any keys before first [ASSIGN");
    }
    while (!item.end()) {
      VORNEC_TRY(handle_item(item));
      VORNEC_TRY(next_significant_char(&item));
    }
  }
  if (image.record_open() && keys_.loop_depth != 0) {
    return error_exit_at_line(run, "Unclosed loop condition");
  }
  return image.finish_image(run);
}

Status StatementCompiler::handle_item(const Item& item) {
  if (!item.escaped) {
    if (item.c == '[') return control_structure();
    if (item.c == '<') return special_key_item();
    if (item.c == '"') return string_item();
  }
  return image_->emit_word(*run_, plain_key(static_cast<uint8_t>(item.c)));
}

Status StatementCompiler::special_key_item() {
  size_t length = 0;
  VORNEC_TRY(collect_until('>', kBracketTextCapacity, bracket_text_, &length));
  KeyCode key = 0;
  size_t consumed = 0;
  VORNEC_TRY(special_key(*run_, bracket_text_, keys_, &key, &consumed));
  return image_->emit_word(*run_, key);
}

Status StatementCompiler::string_item() {
  Item item;
  for (;;) {
    VORNEC_TRY(next_text_char(&item));
    if (item.end()) return error_exit_at_line(*run_, "End of file in string");
    if (!item.escaped && item.c == '"') return Status::kOk;
    VORNEC_TRY(image_->emit_word(*run_, plain_key(static_cast<uint8_t>(item.c))));
  }
}

// --- Control structures ---------------------------------------------------

Status StatementCompiler::control_structure() {
  Item first;
  VORNEC_TRY(next_significant_char(&first));
  if (first.end()) return error_exit_at_line(*run_, "End of file in control structure");
  if (!first.escaped && first.c == ']') return error_exit_at_line(*run_, "Empty control structure");
  if (upper(static_cast<uint8_t>(first.c)) == 'A') return assignment();

  control_text_[0] = static_cast<char>(first.c);
  size_t length = 1;
  VORNEC_TRY(collect_until(']', kControlTextCapacity, control_text_, &length));
  size_t if_length = prefix_length(control_text_, "IF");
  if (if_length == 0) return error_exit_at_line(*run_, "Unknown control structure keyword");
  if (!assignment_seen_) {
    return error_exit_at_line(*run_, "Must not have any keys before first [ASSIGN");
  }
  return conditional(control_text_ + if_length);
}

Status StatementCompiler::assignment() {
  if (image_->record_open()) {
    if (keys_.loop_depth != 0) return error_exit_at_line(*run_, "Unclosed loop condition");
    VORNEC_TRY(image_->close_record(*run_));
  }
  assignment_seen_ = true;

  Item item;
  for (const char* letter = "SSIGN"; *letter != '\0'; ++letter) {
    VORNEC_TRY(next_significant_char(&item));
    if (item.end()) return error_exit_at_line(*run_, "End of file in assignment");
    if (upper(static_cast<uint8_t>(item.c)) != static_cast<uint8_t>(*letter)) {
      return error_exit_at_line(*run_, "Expecting ASSIGN!");
    }
  }

  // The key the macro is bound to.
  VORNEC_TRY(next_significant_char(&item));
  if (item.end()) return error_exit_at_line(*run_, "End of file in assignment");
  KeyCode key = 0;
  if (!item.escaped && item.c == '<') {
    size_t length = 0;
    VORNEC_TRY(collect_until('>', kBracketTextCapacity, bracket_text_, &length));
    size_t consumed = 0;
    keys_.restart_allowed = false;
    Status status = special_key(*run_, bracket_text_, keys_, &key, &consumed);
    keys_.restart_allowed = true;
    VORNEC_TRY(status);
  } else {
    key = plain_key(static_cast<uint8_t>(item.c));
  }
  keys_.current_macro_key = key;
  VORNEC_TRY(image_->begin_record(*run_, key));

  // The description: its first character after blanks and comments, the
  // rest as text, up to an unescaped "]".
  uint8_t text[kMaxDescription + 2] = {};
  size_t count = 0;
  VORNEC_TRY(next_significant_char(&item));
  for (;;) {
    if (item.end()) return error_exit_at_line(*run_, "End of file in description");
    if (!item.escaped && item.c == ']') break;
    if (count == kMaxDescription) return error_exit_at_line(*run_, "Description too big");
    text[1 + count++] = static_cast<uint8_t>(item.c);
    VORNEC_TRY(next_text_char(&item));
  }
  if (count % 2 == 0) text[1 + count++] = ' ';
  text[0] = static_cast<uint8_t>(count);
  for (size_t i = 0; i < 1 + count; i += 2) {
    VORNEC_TRY(image_->emit_word(*run_, static_cast<uint16_t>(text[i] | (text[i + 1] << 8))));
  }
  return Status::kOk;
}

// --- Conditionals ---------------------------------------------------------

Status StatementCompiler::key_operand(const char** text, KeyCode* key) {
  const char* p = *text;
  if (p[0] == '<' && p[1] != ')') {
    size_t consumed = 0;
    VORNEC_TRY(special_key(*run_, p + 1, keys_, key, &consumed));
    p += 1 + consumed;
  } else if (p[0] != '\0') {
    *key = plain_key(static_cast<uint8_t>(p[0]));
    ++p;
  } else {
    *key = 0;  // no key: the caller finds no ")" here
  }
  *text = p;
  return Status::kOk;
}

Status StatementCompiler::action(const char** text, bool is_then, uint8_t* code,
                                 uint16_t* operand) {
  const char* p = *text;
  const ActionKeyword* found = nullptr;
  size_t length = 0;
  for (size_t i = 0; i < kActionKeywordCount && found == nullptr; ++i) {
    length = prefix_length(p, kActionKeywords[i].keyword);
    if (length != 0) found = &kActionKeywords[i];
  }
  if (found == nullptr) {
    return error_exit_at_line(*run_, is_then ? "No (true) action keyword found in conditional"
                                             : "No (false) action keyword found in conditional");
  }
  p += length;
  *code = found->code;
  *operand = is_then ? kFillerThen : kFillerElse;
  if (found->operand == OperandKind::kKey) {
    VORNEC_TRY(key_operand(&p, operand));
    if (*p != ')') return error_exit_at_line(*run_, "No closing parenthesis for action");
    ++p;
  }
  if (found->needs_loop && keys_.loop_depth <= 0) {
    return error_exit_at_line(*run_, "Loop Exit must occur inside a loop");
  }
  *text = p;
  return Status::kOk;
}

Status StatementCompiler::conditional(const char* text) {
  VORNEC_TRY(image_->emit_word(*run_, kMarkIf));
  const char* p = text;

  const ConditionKeyword* condition = nullptr;
  size_t length = 0;
  for (size_t i = 0; i < kConditionKeywordCount && condition == nullptr; ++i) {
    length = prefix_length(p, kConditionKeywords[i].keyword);
    if (length != 0) condition = &kConditionKeywords[i];
  }
  if (condition == nullptr) return error_exit_at_line(*run_, "Unrecognized IF condition");
  p += length;

  KeyCode key = 0;
  const char* formula = nullptr;
  size_t formula_length = 0;
  if (condition->operand == OperandKind::kKey) {
    VORNEC_TRY(key_operand(&p, &key));
    if (*p != ')') return error_exit_at_line(*run_, "No closing parenthesis for conditional");
    ++p;
  } else if (condition->operand == OperandKind::kFormula) {
    formula = p;
    int depth = 1;
    while (depth > 0) {
      if (*p == '\0') return error_exit_at_line(*run_, "Unbalanced parentheses in formula");
      if (*p == '(') ++depth;
      if (*p == ')') --depth;
      ++p;
    }
    formula_length = static_cast<size_t>(p - 1 - formula);
  }

  length = prefix_length(p, "THEN");
  if (length == 0) return error_exit_at_line(*run_, "No THEN found in conditional");
  p += length;
  uint8_t then_code = 0;
  uint16_t then_operand = 0;
  VORNEC_TRY(action(&p, true, &then_code, &then_operand));

  uint8_t else_code = kActContinue;
  uint16_t else_operand = kFillerElse;
  if (*p != '\0') {
    length = prefix_length(p, "ELSE");
    if (length == 0) return error_exit_at_line(*run_, "Not a valid ELSE construct");
    p += length;
    VORNEC_TRY(action(&p, false, &else_code, &else_operand));
    if (*p != '\0') {
      return error_exit_at_line(*run_, "Extraneous characters found in conditional");
    }
  }

  VORNEC_TRY(image_->emit_word(*run_, condition_word(condition->code, then_code, else_code)));
  if (condition->operand == OperandKind::kKey) {
    VORNEC_TRY(image_->emit_word(*run_, key));
  } else if (condition->operand == OperandKind::kFormula) {
    for (size_t i = 0; i < formula_length; ++i) {
      VORNEC_TRY(image_->emit_word(*run_, plain_key(static_cast<uint8_t>(formula[i]))));
    }
    VORNEC_TRY(image_->emit_word(*run_, kFormulaEnd));
  }
  VORNEC_TRY(image_->emit_word(*run_, then_operand));
  return image_->emit_word(*run_, else_operand);
}

}  // namespace vornec
