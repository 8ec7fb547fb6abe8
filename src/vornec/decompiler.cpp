// The decompiler: reads a macro file into a fixed buffer and writes its
// macros as source text, one [ASSIGN line per macro, keys by name, loops on
// lines of their own and conditionals spelled out.
#include "vornec/decompiler.h"

#include "linux_files/temporary.h"
#include "pc/dos.h"
#include "vornec/text_writer.h"

namespace vornec {
namespace {

constexpr size_t kBufferWords = kMacBufferSize / 2;

// The input side: the first 4096 bytes of the file (zero behind its end) and
// the word counts of the current record.
struct MacroReader {
  uint8_t buffer[kMacBufferSize] = {};
  size_t position = 0;  // in words
  uint16_t words_read = 0;
  uint16_t words_expected = 0;

  // The word at the read position; false once the buffer is used up.
  bool next_word(uint16_t* word) {
    if (position >= kBufferWords) return false;
    *word = get_word(buffer + 2 * position);
    ++position;
    ++words_read;
    return true;
  }
};

// Texts of the conditions without operands, indexed by condition code.
const char* const CONDITION_TEXTS[kCondLast + 1] = {
    "NEXTKEY(", "CURSORKEY(", "OCCUPIED", "ZERO", "(", "FOUND", "WITHNOTE", "TEXTEND", "THREED",
};
// Texts of the actions, indexed by action code; RUN and GOTO take a key.
const char* const ACTION_TEXTS[kActLast + 1] = {
    "RUN(", "GOTO(", "ENDMACRO", "QUITMACROS", "CONTINUE", "LOOPEXIT",
};

bool needs_escape(uint8_t ch) {
  return ch == '[' || ch == '<' || ch == ';' || ch == '\\' || ch == '"';
}

char* put_escaped(char* p, uint8_t ch) {
  if (needs_escape(ch)) *p++ = '\\';
  *p++ = static_cast<char>(ch);
  return p;
}

char* put_string(char* p, const char* s) {
  while (*s != '\0') *p++ = *s++;
  return p;
}

// "<CTRL x>" for a control character, x being ch + 0x40.
char* put_ctrl_char(char* p, uint8_t ch) {
  p = put_string(p, "<CTRL ");
  p = put_escaped(p, static_cast<uint8_t>(ch + 0x40));
  return put_string(p, ">");
}

char* put_named(char* p, const char* prefix, const char* name) {
  p = put_string(p, prefix);
  p = put_string(p, name);
  return put_string(p, ">");
}

// The name of a key that carries a scan code, from the tables in their
// order, or nullptr.
char* put_table_name(char* p, KeyCode key) {
  for (size_t i = kSpecialKeyFirstNamed; i < kSpecialKeyCount; ++i)
    if (kSpecialKeys[i].code == key) return put_named(p, "<", kSpecialKeys[i].name);
  for (size_t i = 0; i < kAltKeyCount; ++i) {
    if (kAltKeyCodes[i] == key) {
      const char letter[2] = {kAltKeyChars[i], '\0'};
      return put_named(p, "<ALT ", letter);
    }
  }
  for (const KeyName& k : kAltFunctionKeys)
    if (k.code == key) return put_named(p, "<ALT ", k.name);
  for (const KeyName& k : kShiftKeys)
    if (k.code == key) return put_named(p, "<SHIFT ", k.name);
  for (const KeyName& k : kCtrlKeys)
    if (k.code == key) return put_named(p, "<CTRL ", k.name);
  return nullptr;
}

class Decompiler {
 public:
  explicit Decompiler(RunContext& run) : run_(run) {}
  Status run();

 private:
  Status corrupted() { return error_exit(run_, "Corrupted macro file"); }
  // The next word of a record; running out of buffer inside a record is a
  // corrupt file.
  Status take(uint16_t* word) { return reader_.next_word(word) ? Status::kOk : corrupted(); }
  Status put(const char* text) { return out_.put_text(text); }
  Status put_key(KeyCode key) {
    char text[kKeyTextCapacity];
    return out_.put_text(key_text(key, text));
  }
  // A fixed text that starts on a line of its own: its leading "\r\n" is
  // left out when the column is already 0.
  Status put_on_new_line(const char* text_with_line_end) {
    return put(out_.column() == 0 ? text_with_line_end + 2 : text_with_line_end);
  }
  Status records();
  Status record(KeyCode key);
  Status conditional();
  Status action(uint8_t code);

  RunContext& run_;
  MacroReader reader_;
  TextWriter out_;
  bool first_record_ = true;
};

Status Decompiler::run() {
  const char* source = run_.options.source_name;
  const pc::dos::Result opened = pc::dos::open(source, pc::dos::kOpenRead);
  if (!opened.ok()) return error_exit(run_, "Cannot open source file");
  const auto in = static_cast<uint16_t>(opened.value);
  // One read; a shorter file leaves zeros behind its end, which read as
  // end words.
  if (!pc::dos::read(in, reader_.buffer, kMacBufferSize).ok()) {
    (void)pc::dos::close(in);
    return error_exit(run_, "Error in reading macro file");
  }
  if (!pc::dos::close(in).ok()) return error_exit(run_, "Error in closing source file");

  char text_name[kNameCapacity];
  name_with_extension(source, kExtTxt, text_name);
  // The text is written whole under a name of its own first; only then does
  // it take the place of an old text file, which becomes the backup.
  char temp[kTempPathCapacity];
  const pc::dos::Result created = create_output_temporary(text_name, temp);
  if (!created.ok()) return error_exit(run_, "Cannot create text file");
  const auto text = static_cast<uint16_t>(created.value);
  out_.begin(&run_, text, run_.options.wrap_width);

  if (records() != Status::kOk || out_.flush_text() != Status::kOk) {
    // The run ends here, and the unfinished text goes.
    (void)pc::dos::close(text);
    linux_files::discard_temporary(temp);
    return Status::kStop;
  }
  if (!pc::dos::close(text).ok()) {
    linux_files::discard_temporary(temp);
    return error_exit(run_, "Error in closing source file");
  }
  // An old text file that cannot be moved aside is left as it was.
  if (!install_output(run_, temp, text_name)) return error_exit(run_, "Cannot create text file");
  return Status::kOk;
}

Status Decompiler::records() {
  uint16_t signature = 0;
  if (!reader_.next_word(&signature) || signature != kMacSignature)
    return error_exit(run_, "Not a valid macro file");
  for (;;) {
    KeyCode key = 0;
    // The buffer used up at a record's boundary reads as the end word, like
    // the zeros behind a short file.
    if (!reader_.next_word(&key) || key == kEndWord) return Status::kOk;
    VORNEC_TRY(record(key));
  }
}

Status Decompiler::record(KeyCode key) {
  if (first_record_) {
    first_record_ = false;
    VORNEC_TRY(put("[ASSIGN "));
  } else {
    VORNEC_TRY(put(out_.column() != 0 ? "\r\n\r\n[ASSIGN " : "\r\n[ASSIGN "));
  }
  VORNEC_TRY(put_key(key));
  VORNEC_TRY(put(" "));

  uint16_t length = 0;
  uint16_t word = 0;
  VORNEC_TRY(take(&length));
  VORNEC_TRY(take(&word));
  const auto description_length = static_cast<uint8_t>(word & 0xFF);
  if (!descriptor_ok(description_length, length))
    return error_exit(run_, "Corrupted descriptor size");
  // The description as stored, without escapes: its first character shares
  // a word with the length byte.
  VORNEC_TRY(out_.put_text_char(static_cast<uint8_t>(word >> 8)));
  for (int i = 0; i < (description_length - 1) / 2; ++i) {
    VORNEC_TRY(take(&word));
    VORNEC_TRY(out_.put_text_char(static_cast<uint8_t>(word & 0xFF)));
    VORNEC_TRY(out_.put_text_char(static_cast<uint8_t>(word >> 8)));
  }
  VORNEC_TRY(put("]\r\n"));

  reader_.words_expected = static_cast<uint16_t>((length - 1 - description_length) / 2);
  reader_.words_read = 0;
  for (;;) {
    VORNEC_TRY(take(&word));
    switch (word) {
      case kMarkIf:
        VORNEC_TRY(conditional());
        break;
      case kMarkLoop:
        VORNEC_TRY(put_on_new_line("\r\n<LOOP>\r\n"));
        break;
      case kMarkEndLoop:
        VORNEC_TRY(put_on_new_line("\r\n<ENDLOOP>\r\n"));
        break;
      case kEndWord:
        if (reader_.words_read != reader_.words_expected) return corrupted();
        return Status::kOk;
      default:
        VORNEC_TRY(put_key(word));
        break;
    }
  }
}

Status Decompiler::conditional() {
  VORNEC_TRY(put_on_new_line("\r\n[IF "));
  uint16_t cw = 0;
  VORNEC_TRY(take(&cw));
  const uint8_t condition = condition_of(cw);
  const uint8_t then_action = then_action_of(cw);
  const uint8_t else_action = else_action_of(cw);
  // Codes no writer of this layout stores: nothing sensible can be said of
  // the words that follow.
  if (condition > kCondLast || then_action > kActLast || else_action > kActLast) return corrupted();

  VORNEC_TRY(put(CONDITION_TEXTS[condition]));
  uint16_t word = 0;
  if (condition_has_key(condition)) {
    VORNEC_TRY(take(&word));
    VORNEC_TRY(put_key(word));
    VORNEC_TRY(put(")"));
  } else if (condition == kCondFormula) {
    for (;;) {
      VORNEC_TRY(take(&word));
      const auto ch = static_cast<uint8_t>(word & 0xFF);
      if (ch == kFormulaEndChar) break;
      VORNEC_TRY(out_.put_text_char(ch));
    }
    VORNEC_TRY(put(")"));
  }
  VORNEC_TRY(put("\r\n THEN "));
  VORNEC_TRY(action(then_action));
  VORNEC_TRY(put("\r\n ELSE "));
  VORNEC_TRY(action(else_action));
  return put("]\r\n");
}

Status Decompiler::action(uint8_t code) {
  uint16_t operand = 0;
  VORNEC_TRY(put(ACTION_TEXTS[code]));
  VORNEC_TRY(take(&operand));  // a filler unless the action names a key
  if (!action_has_key(code)) return Status::kOk;
  VORNEC_TRY(put_key(operand));
  return put(")");
}

}  // namespace

char* key_text(KeyCode key, char* out) {
  const uint8_t ch = key_char(key);
  const uint8_t sc = key_scan(key);
  char* p = out;
  if (sc == 0) {
    if (ch == 0x20) {
      p = put_string(p, "<SPC>");
    } else if (ch == 0x0D) {
      p = put_string(p, "<CR>");
    } else if (ch < 0x20) {
      p = put_ctrl_char(p, ch);
    } else {
      p = put_escaped(p, ch);
    }
  } else if (char* named = put_table_name(p, key); named != nullptr) {
    p = named;
  } else if (ch >= 0x20) {
    p = put_escaped(p, ch);  // the scan code is dropped
  } else if (ch != 0) {
    p = put_ctrl_char(p, ch);
  } else {
    p = put_string(p, "<What?>");
  }
  *p = '\0';
  return out;
}

Status decompile_file(RunContext& run) {
  Decompiler d(run);
  return d.run();
}

}  // namespace vornec
