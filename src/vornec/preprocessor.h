// The preprocessor: copies the macro source into the .TMP file beside it,
// carrying out #DEFINE (text macros, with or without parameters) and
// #INCLUDE (insertion of another file), replacing every invocation of a text
// macro by its expansion and copying everything else unchanged. The .TMP
// file, rewound, is then the compiler's input.
//
// It also keeps the line map, which turns a line of the expanded text back
// into a file name and a line within that file for error reports; it serves
// as the run's LineLocator from the start of preprocessing to the end of the
// compilation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vornec/char_source.h"
#include "vornec/frame.h"
#include "vornec/line_map.h"
#include "vornec/status.h"
#include "vornec/text_writer.h"

namespace vornec {

inline constexpr size_t kTextMacroCapacity = 255;
inline constexpr size_t kNameSpaceSize = 8192;          // 8191 usable
inline constexpr size_t kReplacementSpaceSize = 16384;  // 16383 usable
inline constexpr size_t kFileNameSpaceSize = 2048;      // 2047 usable
inline constexpr size_t kLineMapCapacity = 99;
inline constexpr size_t kIncludeStackCapacity = 99;
inline constexpr size_t kWorkBufferSize = 4096;
inline constexpr size_t kDirectiveLineMax = 4094;  // characters of a directive's line
inline constexpr size_t kInvocationMax = 4095;     // characters of a word or an invocation
inline constexpr size_t kMaxParameters = 127;
// Entries that re-align the map after an invocation whose expansion holds a
// different number of line ends than its argument list; kept apart from the
// entries of the inclusions so that they never use up those.
inline constexpr size_t kLineCorrectionCapacity = 256;
// An expansion that has not settled after this many passes is taken to run
// forever (as is one that repeats an earlier pass's result).
inline constexpr size_t kMaxExpansionPasses = 4096;

inline constexpr const char* kMsgEmptyParameter = "Empty parameter name in #DEFINE";
inline constexpr const char* kMsgEndlessExpansion = "Text macro expansion does not end";
inline constexpr const char* kMsgSourceIsTmp = "Source file must not have the extension TMP";

class Preprocessor : public LineLocator {
 public:
  // Sets up the line map for the source open in `source` and, unless /N,
  // writes the .TMP file and leaves it, rewound, as the input of `source`.
  // The input line number is 1 afterwards.
  Status preprocess(RunContext& run, CharSource& source);

  // The file and line of the current input line (LineLocator).
  bool current_position(SourcePosition* position) const override;

  // Closes the files still open for reading (the current one and every
  // suspended one) after an error, ignoring failures.
  void close_inputs();

 private:
  struct TextMacro {
    uint16_t name = 0;         // offset in the name space
    uint16_t name_length = 0;  // characters before "(" (or all of them)
    uint16_t replacement = 0;  // offset in the replacement space
    uint16_t parameters = 0;   // 0: none
  };
  struct LineMapEntry {
    uint16_t output_line = 0;
    uint16_t file_line = 0;
    uint16_t name = 0;  // offset in the file-name space
  };
  struct IncludeFrame {
    uint16_t file_line = 0;
    uint16_t handle = 0;
    uint16_t name = 0;
  };
  // A text in one of the work buffers; the byte before it reads as a space.
  struct WorkBuffer {
    char storage[1 + kWorkBufferSize + 1];
    char* text() { return storage + 1; }
  };
  enum class CopyState : uint8_t {
    kLineStart,
    kInText,
    kAfterBlank,
    kEscape,        // the character after a backslash
    kString,        // inside double quotes
    kStringEscape,  // the character after a backslash inside quotes
    kComment,       // from ";" to the carriage return
  };

  Status reset(RunContext& run, CharSource& source);
  Status run_states();
  Status put(int c);
  Status put_text(const char* text, size_t length);
  Status read(int* c) { return source_->read_char(c); }

  Status directive(CopyState* next);
  Status read_line(size_t start, size_t* length, bool* file_ended);
  Status define();
  Status include();
  Status end_of_file(bool* finished);
  Status invocation();

  Status store_file_name(const char* name, size_t length, uint16_t* offset);
  Status add_line_map_entry(uint16_t file_line, uint16_t name);
  void correct_line_count(uint16_t read_line_ends, uint16_t written_line_ends);

  const TextMacro* find_text_macro(const char* text, size_t position) const;
  Status expand_text(size_t length, const char** result, size_t* result_length);
  Status substitute_parameters(const TextMacro& entry, const char* text, size_t arguments,
                               char* out, size_t* out_length, size_t* end);

  RunContext* run_ = nullptr;
  CharSource* source_ = nullptr;
  TextWriter writer_;
  uint16_t current_name_ = 0;
  bool reading_ = false;  // source files open (the copying has not ended)

  TextMacro macros_[kTextMacroCapacity];
  size_t macro_count_ = 0;
  char names_[kNameSpaceSize] = {};
  size_t names_used_ = 0;
  char replacements_[kReplacementSpaceSize] = {};
  size_t replacements_used_ = 0;

  char file_names_[kFileNameSpaceSize] = {};
  size_t file_names_used_ = 0;
  LineMapEntry line_map_[kLineMapCapacity + kLineCorrectionCapacity];
  size_t line_map_count_ = 0;  // entries in line_map_, of both kinds
  size_t map_entries_ = 0;     // of them, the source's and the inclusions'
  size_t corrections_ = 0;     // of them, the re-alignments
  IncludeFrame includes_[kIncludeStackCapacity];
  size_t include_depth_ = 0;

  WorkBuffer line_;
  WorkBuffer expansion_[2];
  uint64_t pass_hashes_[kMaxExpansionPasses];
};

}  // namespace vornec
