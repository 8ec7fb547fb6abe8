// The statement compiler: reads the macro source (the expanded .TMP text, or
// the source itself with /N) through the character source and builds the
// macro image, one record per [ASSIGN ...] block.
//
// The written form: blanks (space, tab, line feed, carriage return) and
// comments (";" to the end of the line) are ignored outside strings and
// descriptions; a backslash makes the next character ordinary. "[" opens a
// control structure ([ASSIGN key description] or [IF ...]), "<" a special
// key, a double quote a string; every other character is one plain key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vornec/char_source.h"
#include "vornec/frame.h"
#include "vornec/key_lookup.h"
#include "vornec/macro_image.h"
#include "vornec/status.h"

namespace vornec {

inline constexpr size_t kControlTextCapacity = 510;
inline constexpr size_t kBracketTextCapacity = 48;

class StatementCompiler {
 public:
  // Compiles the whole input of `source` into `image`. Returns kOk at the
  // end of the input with the image finished, or the kStop of the error that
  // ended the run.
  Status compile_source(RunContext& run, CharSource& source, MacroImage& image);

 private:
  // A character as the reading primitives deliver it.
  struct Item {
    int c = kEndOfInput;  // kEndOfInput at the end of the input
    bool escaped = false;
    bool end() const { return c == kEndOfInput; }
  };

  Status next_significant_char(Item* item);
  Status next_text_char(Item* item);
  Status checked(Item* item);
  Status collect_until(char terminator, size_t capacity, char* buffer, size_t* length);

  Status handle_item(const Item& item);
  Status special_key_item();
  Status string_item();
  Status control_structure();
  Status assignment();
  Status conditional(const char* text);
  Status key_operand(const char** text, KeyCode* key);
  Status action(const char** text, bool is_then, uint8_t* code, uint16_t* operand);

  RunContext* run_ = nullptr;
  CharSource* source_ = nullptr;
  MacroImage* image_ = nullptr;
  KeyContext keys_;
  bool assignment_seen_ = false;
  char control_text_[kControlTextCapacity + 1] = {};
  char bracket_text_[kBracketTextCapacity + 1] = {};
};

}  // namespace vornec
