#include "vornec/preprocessor.h"

#include <strings.h>

#include <cstring>

#include "linux_files/same_file.h"
#include "linux_files/temporary.h"
#include "pc/dos.h"
#include "vornec/letters.h"

namespace vornec {

namespace {

// True when `text` begins with `word` (upper case), ignoring the case of the
// text's letters.
bool begins_with(const char* text, size_t length, const char* word) {
  size_t i = 0;
  for (; word[i] != '\0'; ++i) {
    if (i >= length || upper(text[i]) != word[i]) return false;
  }
  return true;
}

uint16_t count_line_ends(const char* text, size_t length) {
  uint16_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == kCr) ++n;
  }
  return n;
}

uint64_t hash_text(const char* text, size_t length) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < length; ++i) {
    h ^= static_cast<uint8_t>(text[i]);
    h *= 1099511628211ull;
  }
  return h ^ length;
}

}  // namespace

// --- Setting up -------------------------------------------------------------

Status Preprocessor::reset(RunContext& run, CharSource& source) {
  run_ = &run;
  source_ = &source;
  macro_count_ = 0;
  names_used_ = 0;
  replacements_used_ = 0;
  file_names_used_ = 0;
  line_map_count_ = 0;
  map_entries_ = 0;
  corrections_ = 0;
  include_depth_ = 0;
  line_.storage[0] = ' ';
  expansion_[0].storage[0] = ' ';
  expansion_[1].storage[0] = ' ';
  source.output_line = 1;
  source.file_line = 1;
  run.line_locator = this;
  const char* name = run.options.source_name;
  VORNEC_TRY(store_file_name(name, std::strlen(name), &current_name_));
  return add_line_map_entry(1, current_name_);
}

Status Preprocessor::preprocess(RunContext& run, CharSource& source) {
  VORNEC_TRY(reset(run, source));
  if (run.options.skip_preprocess) return Status::kOk;

  source.drop_buffer();
  reading_ = true;
  TmpFile& tmp = run.tmp;
  name_with_extension(run.options.source_name, kExtTmp, tmp.final_name);
  // With /K the .TMP file would replace the source.
  if (strcasecmp(tmp.final_name, run.options.source_name) == 0) {
    return error_exit(run, kMsgSourceIsTmp);
  }
  pc::dos::Result created = create_output_temporary(tmp.final_name, tmp.name);
  if (!created.ok()) return error_exit(run, "Error in creating .TMP file");
  tmp.created = true;
  tmp.placed = false;
  tmp.handle = static_cast<uint16_t>(created.value);
  writer_.begin(&run, tmp.handle, 0);
  return run_states();
}

Status Preprocessor::put(int c) {
  return writer_.put_raw(static_cast<uint8_t>(c));
}

Status Preprocessor::put_text(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) VORNEC_TRY(put(text[i]));
  return Status::kOk;
}

// --- The copying states -----------------------------------------------------

Status Preprocessor::run_states() {
  CopyState state = CopyState::kLineStart;
  int c = 0;
  for (;;) {
    VORNEC_TRY(read(&c));
    if (c == kEndOfInput) {
      bool finished = false;
      VORNEC_TRY(end_of_file(&finished));
      if (finished) return Status::kOk;
      state = CopyState::kInText;
      continue;
    }
    switch (state) {
      case CopyState::kLineStart:
      case CopyState::kAfterBlank:
        // Where a word may start: a directive only at the start of a line;
        // any other word but a string or a comment may be a macro's name.
        if (is_blank(c)) {
          VORNEC_TRY(put(c));
          if (c == kLf) state = CopyState::kLineStart;
        } else if (c == '#' && state == CopyState::kLineStart) {
          VORNEC_TRY(directive(&state));
        } else {
          source_->push_back(c);
          if (c != '"' && c != ';') VORNEC_TRY(invocation());
          state = CopyState::kInText;
        }
        break;
      case CopyState::kInText:
        VORNEC_TRY(put(c));
        if (c == '\\') {
          state = CopyState::kEscape;
        } else if (c == '"') {
          state = CopyState::kString;
        } else if (c == ';') {
          state = CopyState::kComment;
        } else if (c == ' ' || c == kTab || c == kCr) {
          state = CopyState::kAfterBlank;
        } else if (c == kLf) {
          state = CopyState::kLineStart;
        }
        break;
      case CopyState::kEscape:
        VORNEC_TRY(put(c));
        state = CopyState::kInText;
        break;
      case CopyState::kString:
        VORNEC_TRY(put(c));
        if (c == '\\') state = CopyState::kStringEscape;
        if (c == '"') state = CopyState::kInText;
        break;
      case CopyState::kStringEscape:
        VORNEC_TRY(put(c));
        state = CopyState::kString;
        break;
      case CopyState::kComment:
        VORNEC_TRY(put(c));
        if (c == kCr) {
          state = CopyState::kInText;
        } else {
          // The rest of the comment line as far as the buffer holds it.
          const uint8_t* run = nullptr;
          const size_t n = source_->take_ordinary(&run);
          VORNEC_TRY(writer_.put_raw_bytes(run, n));
        }
        break;
    }
  }
}

// --- Directives -------------------------------------------------------------

// After a "#" at the start of a line: "#", spaces and tabs, then the word up
// to the next blank. DEFINE and INCLUDE (as prefixes, any case) are carried
// out; anything else is copied as text.
Status Preprocessor::directive(CopyState* next) {
  char* buf = line_.text();
  size_t n = 0;
  buf[n++] = '#';
  int c = 0;
  VORNEC_TRY(read(&c));
  while (is_space(c) && n < kInvocationMax) {
    buf[n++] = static_cast<char>(c);
    VORNEC_TRY(read(&c));
  }
  size_t word = n;
  while (c != kEndOfInput && !is_blank(c) && n < kInvocationMax) {
    buf[n++] = static_cast<char>(c);
    VORNEC_TRY(read(&c));
  }
  source_->push_back(c);
  *next = CopyState::kInText;
  if (c != kEndOfInput) {
    if (begins_with(buf + word, n - word, "DEFINE")) return define();
    if (begins_with(buf + word, n - word, "INCLUDE")) {
      VORNEC_TRY(include());
      *next = CopyState::kLineStart;
      return Status::kOk;
    }
  }
  return put_text(buf, n);
}

// Reads the rest of the line, up to the carriage return (given back), into
// the line buffer from `start`. A file that ends on the line ends the line.
Status Preprocessor::read_line(size_t start, size_t* length, bool* file_ended) {
  char* buf = line_.text();
  size_t n = start;
  *file_ended = false;
  int c = 0;
  for (;;) {
    VORNEC_TRY(read(&c));
    if (c == kEndOfInput) {
      *file_ended = true;
      break;
    }
    if (c == kCr) {
      source_->push_back(c);
      break;
    }
    if (c == 0) return error_exit_at_line(*run_, kMsgNulInSource);
    if (n >= kDirectiveLineMax) return error_exit_at_line(*run_, "Line was too long");
    buf[n++] = static_cast<char>(c);
  }
  buf[n] = '\0';
  *length = n;
  return Status::kOk;
}

Status Preprocessor::define() {
  char* buf = line_.text();
  size_t length = 0;
  bool ended = false;
  VORNEC_TRY(read_line(0, &length, &ended));
  if (macro_count_ >= kTextMacroCapacity) return error_exit_at_line(*run_, "Too many #DEFINEs");
  TextMacro& entry = macros_[macro_count_];
  entry = TextMacro{};

  size_t p = 0;
  while (p < length && is_space(buf[p])) ++p;
  size_t name_start = p;
  while (p < length && !is_space(buf[p]) && buf[p] != '(') ++p;
  if (p == name_start) return error_exit_at_line(*run_, "No name given in #DEFINE command");

  // The name, upper-cased, then the parameter list without blanks.
  auto store_name_char = [&](char ch) -> Status {
    if (names_used_ + 1 >= kNameSpaceSize) {
      return error_exit_at_line(*run_, "Text macro name space exhausted");
    }
    names_[names_used_++] = ch;
    return Status::kOk;
  };
  size_t name_offset = names_used_;
  for (size_t i = name_start; i < p; ++i) VORNEC_TRY(store_name_char(upper(buf[i])));
  entry.name_length = static_cast<uint16_t>(p - name_start);
  if (p < length && buf[p] == '(') {
    bool closed = false;
    bool empty_name = false;
    size_t piece = 0;  // characters of the parameter name being read
    uint16_t parameters = 1;
    for (; p < length; ++p) {
      char ch = buf[p];
      if (is_space(ch)) continue;
      VORNEC_TRY(store_name_char(upper(ch)));
      if (ch == '(') continue;
      if (ch == ',' || ch == ')') {
        if (piece == 0) empty_name = true;
        piece = 0;
        if (ch == ')') {
          closed = true;
          ++p;
          break;
        }
        ++parameters;
        continue;
      }
      ++piece;
    }
    if (!closed) return error_exit_at_line(*run_, "End of line in #DEFINE parameter list");
    if (p < length && !is_space(buf[p])) {
      return error_exit_at_line(*run_, "Extra characters past #DEFINE parameter list");
    }
    if (empty_name) return error_exit_at_line(*run_, kMsgEmptyParameter);
    entry.parameters = parameters;
  }
  VORNEC_TRY(store_name_char('\0'));
  entry.name = static_cast<uint16_t>(name_offset);

  // The replacement: the rest of the line as written, continued by a
  // backslash at its end onto the next line.
  while (p < length && is_space(buf[p])) ++p;
  size_t text_start = p;
  while (!ended && length > text_start && buf[length - 1] == '\\') {
    int c = 0;
    VORNEC_TRY(read(&c));  // the carriage return given back by read_line
    VORNEC_TRY(put(c));
    VORNEC_TRY(read(&c));
    if (c == kLf) {
      VORNEC_TRY(put(c));
    } else {
      source_->push_back(c);  // a bare carriage return ends the line
    }
    --length;
    VORNEC_TRY(read_line(length, &length, &ended));
  }
  if (replacements_used_ + (length - text_start) + 1 >= kReplacementSpaceSize) {
    return error_exit_at_line(*run_, "Replacement text space exhausted");
  }
  entry.replacement = static_cast<uint16_t>(replacements_used_);
  std::memcpy(replacements_ + replacements_used_, buf + text_start, length - text_start);
  replacements_used_ += length - text_start;
  replacements_[replacements_used_++] = '\0';
  ++macro_count_;
  return Status::kOk;
}

Status Preprocessor::include() {
  if (include_depth_ >= kIncludeStackCapacity) {
    return error_exit_at_line(*run_, "#INCLUDEs are nested too deeply");
  }
  char* buf = line_.text();
  size_t length = 0;
  bool ended = false;
  VORNEC_TRY(read_line(0, &length, &ended));
  if (ended) return error_exit_at_line(*run_, "#INCLUDE directive found on last line of file");
  VORNEC_TRY(source_->reposition_input());

  size_t p = 0;
  while (p < length && is_space(buf[p])) ++p;
  size_t start = p;
  while (p < length && !is_space(buf[p])) ++p;
  buf[p] = '\0';
  const char* name = buf + start;

  IncludeFrame& frame = includes_[include_depth_++];
  frame.file_line = source_->file_line;
  frame.handle = source_->handle();
  frame.name = current_name_;

  source_->file_line = 1;
  // The .TMP file being written cannot be a source: copied into itself it
  // would grow without end. Nor can an old .TMP file, which this run replaces.
  if (run_->tmp.created && (linux_files::same_file(name, run_->tmp.name) ||
                            linux_files::same_file(name, run_->tmp.final_name))) {
    return error_exit(*run_, "Cannot open source file");
  }
  pc::dos::Result opened = pc::dos::open(name, pc::dos::kOpenRead);
  if (!opened.ok()) return error_exit(*run_, "Cannot open source file");
  source_->begin(run_, static_cast<uint16_t>(opened.value));
  VORNEC_TRY(store_file_name(name, p - start, &current_name_));
  return add_line_map_entry(1, current_name_);
}

Status Preprocessor::end_of_file(bool* finished) {
  *finished = false;
  if (!pc::dos::close(source_->handle()).ok()) {
    return error_exit(*run_, "Error in closing source file");
  }
  if (include_depth_ > 0) {
    const IncludeFrame& frame = includes_[--include_depth_];
    source_->begin(run_, frame.handle);
    source_->file_line = frame.file_line;
    current_name_ = frame.name;
    return add_line_map_entry(frame.file_line, frame.name);
  }
  VORNEC_TRY(writer_.flush_text());
  if (!pc::dos::seek(run_->tmp.handle, 0, pc::dos::kSeekStart).ok()) {
    return error_exit(*run_, "Failure to reset read/write pointer for .TMP file");
  }
  // The expanded text is whole: with /K it becomes the .TMP file now, so
  // that it stays even when the compilation stops on an error in it.
  if (run_->options.keep_tmp) {
    if (!linux_files::commit_temporary(run_->tmp.name, run_->tmp.final_name).ok()) {
      return error_exit(*run_, "Error in creating .TMP file");
    }
    run_->tmp.placed = true;
  }
  reading_ = false;
  source_->begin(run_, run_->tmp.handle);
  source_->output_line = 1;
  source_->file_line = 1;
  *finished = true;
  return Status::kOk;
}

void Preprocessor::close_inputs() {
  if (!reading_) return;
  reading_ = false;
  (void)pc::dos::close(source_->handle());
  while (include_depth_ > 0) (void)pc::dos::close(includes_[--include_depth_].handle);
}

// --- The line map -----------------------------------------------------------

Status Preprocessor::store_file_name(const char* name, size_t length, uint16_t* offset) {
  if (file_names_used_ + length + 1 >= kFileNameSpaceSize) {
    return error_exit_at_line(*run_, "#INCLUDE filename space exhausted");
  }
  *offset = static_cast<uint16_t>(file_names_used_);
  std::memcpy(file_names_ + file_names_used_, name, length);
  file_names_used_ += length;
  file_names_[file_names_used_++] = '\0';
  return Status::kOk;
}

Status Preprocessor::add_line_map_entry(uint16_t file_line, uint16_t name) {
  if (map_entries_ >= kLineMapCapacity) {
    return error_exit_at_line(*run_, "#INCLUDE line control space exhausted");
  }
  ++map_entries_;
  line_map_[line_map_count_++] = LineMapEntry{source_->output_line, file_line, name};
  return Status::kOk;
}

// An invocation whose expansion holds more or fewer line ends than the text
// it replaced moves every later line of the output against the source. The
// output line count follows the output, and an entry maps it back.
void Preprocessor::correct_line_count(uint16_t read_line_ends, uint16_t written_line_ends) {
  if (read_line_ends == written_line_ends) return;
  source_->output_line =
      static_cast<uint16_t>(source_->output_line - read_line_ends + written_line_ends);
  if (corrections_ >= kLineCorrectionCapacity) return;
  ++corrections_;
  line_map_[line_map_count_++] =
      LineMapEntry{source_->output_line, source_->file_line, current_name_};
}

bool Preprocessor::current_position(SourcePosition* position) const {
  if (source_ == nullptr || line_map_count_ == 0) return false;
  uint16_t line = source_->output_line;
  const LineMapEntry* found = &line_map_[0];
  for (size_t i = 0; i < line_map_count_; ++i) {
    if (line_map_[i].output_line <= line) found = &line_map_[i];
  }
  position->file_name = file_names_ + found->name;
  position->line = static_cast<uint16_t>(line - found->output_line + found->file_line);
  return true;
}

// --- Text macros ------------------------------------------------------------

// At a word start: gathers the word (up to a blank, or up to and including
// "("), and copies it, or the expansion of the invocation it begins.
Status Preprocessor::invocation() {
  char* buf = line_.text();
  size_t n = 0;
  int c = 0;
  for (;;) {
    VORNEC_TRY(read(&c));
    // A word that the end of the file ends is a word all the same: the last
    // line of a file need not have a line end for its macros to expand.
    if (c == kEndOfInput) break;
    if (is_blank(c)) {
      source_->push_back(c);
      break;
    }
    if (c == 0) return error_exit_at_line(*run_, kMsgNulInSource);
    buf[n++] = static_cast<char>(c);
    if (c == '(') break;
    if (n >= kInvocationMax) return put_text(buf, n);
  }
  buf[n] = '\0';
  const TextMacro* entry = find_text_macro(buf, 0);
  if (entry == nullptr) return put_text(buf, n);

  if (entry->parameters != 0) {
    int depth = 1;
    while (depth > 0) {
      VORNEC_TRY(read(&c));
      if (c == kEndOfInput) return error_exit_at_line(*run_, "End of file in argument list");
      if (c == 0) return error_exit_at_line(*run_, kMsgNulInSource);
      if (n >= kInvocationMax) return error_exit_at_line(*run_, "Argument list is too long");
      buf[n++] = static_cast<char>(c);
      if (c == '(') ++depth;
      if (c == ')') --depth;
    }
    buf[n] = '\0';
  }
  const char* result = nullptr;
  size_t result_length = 0;
  VORNEC_TRY(expand_text(n, &result, &result_length));
  correct_line_count(count_line_ends(buf, n), count_line_ends(result, result_length));
  return put_text(result, result_length);
}

const Preprocessor::TextMacro* Preprocessor::find_text_macro(const char* text,
                                                             size_t position) const {
  char before = text[static_cast<ptrdiff_t>(position) - 1];  // a buffer's start reads as ' '
  if (!is_space(before)) return nullptr;
  const char* at = text + position;
  for (size_t i = 0; i < macro_count_; ++i) {
    const TextMacro& entry = macros_[i];
    const char* name = names_ + entry.name;
    size_t k = 0;
    while (k < entry.name_length && upper(at[k]) == name[k]) ++k;
    if (k < entry.name_length) continue;
    char next = at[k];
    if (entry.parameters != 0) {
      if (next == '(') return &entry;
    } else if (next == ' ' || next == kTab || next == '\0') {
      return &entry;
    }
  }
  return nullptr;
}

Status Preprocessor::expand_text(size_t length, const char** result, size_t* result_length) {
  const char* in = line_.text();
  size_t in_length = length;
  int target = 0;
  for (size_t pass = 0;; ++pass) {
    char* out = expansion_[target].text();
    size_t o = 0;
    bool replaced = false;
    size_t i = 0;
    while (i < in_length) {
      const TextMacro* entry = find_text_macro(in, i);
      if (entry == nullptr) {
        if (o >= kInvocationMax) return error_exit_at_line(*run_, "Expansion space exhausted");
        out[o++] = in[i++];
        continue;
      }
      replaced = true;
      if (entry->parameters == 0) {
        const char* text = replacements_ + entry->replacement;
        size_t n = std::strlen(text);
        if (o + n > kInvocationMax) return error_exit_at_line(*run_, "Expansion space exhausted");
        std::memcpy(out + o, text, n);
        o += n;
        i += entry->name_length;
      } else {
        size_t end = 0;
        VORNEC_TRY(substitute_parameters(*entry, in, i + entry->name_length + 1, out, &o, &end));
        i = end;
      }
    }
    out[o] = '\0';
    if (!replaced) {
      *result = out;
      *result_length = o;
      return Status::kOk;
    }
    // A result met before means the passes go round for ever.
    uint64_t h = hash_text(out, o);
    if (pass >= kMaxExpansionPasses) return error_exit_at_line(*run_, kMsgEndlessExpansion);
    for (size_t k = 0; k < pass; ++k) {
      if (pass_hashes_[k] == h) return error_exit_at_line(*run_, kMsgEndlessExpansion);
    }
    pass_hashes_[pass] = h;
    in = out;
    in_length = o;
    target = 1 - target;
  }
}

Status Preprocessor::substitute_parameters(const TextMacro& entry, const char* text,
                                           size_t arguments, char* out, size_t* out_length,
                                           size_t* end) {
  if (entry.parameters > kMaxParameters) {
    return error_exit_at_line(*run_, "Text macro has too many arguments");
  }
  // The parameter names: the stored list after "(", split at commas.
  const char* names[kMaxParameters];
  size_t name_lengths[kMaxParameters];
  const char* p = names_ + entry.name + entry.name_length + 1;
  for (size_t k = 0; k < entry.parameters; ++k) {
    names[k] = p;
    while (*p != ',' && *p != ')' && *p != '\0') ++p;
    name_lengths[k] = static_cast<size_t>(p - names[k]);
    if (*p != '\0') ++p;
  }

  // The arguments: split at commas at depth 1 outside quotes.
  size_t starts[kMaxParameters + 1];
  size_t lengths[kMaxParameters + 1];
  size_t count = 0;
  int depth = 1;
  bool quoted = false;
  size_t i = arguments;
  size_t start = i;
  for (;;) {
    char c = text[i];
    if (c == '\0') return error_exit_at_line(*run_, "End of line found in argument list");
    if (c == '\\') {
      ++i;
      if (text[i] != '\0') ++i;
      continue;
    }
    bool last = false;
    bool separator = false;
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      last = --depth == 0;
    } else if (c == ',' && depth == 1 && !quoted) {
      separator = true;
    }
    if (last || separator) {
      if (count <= kMaxParameters) {
        starts[count] = start;
        lengths[count] = i - start;
      }
      ++count;
      start = i + 1;
    }
    ++i;
    if (last) break;
  }
  *end = i;
  if (count != entry.parameters) {
    return error_exit_at_line(*run_, "Number of parameters different from definition");
  }

  // The replacement with each parameter name replaced by its argument.
  const char* r = replacements_ + entry.replacement;
  size_t o = *out_length;
  while (*r != '\0') {
    size_t k = 0;
    for (; k < entry.parameters; ++k) {
      size_t m = 0;
      while (m < name_lengths[k] && upper(r[m]) == names[k][m]) ++m;
      if (m == name_lengths[k]) break;
    }
    if (k < entry.parameters) {
      if (o + lengths[k] > kInvocationMax) {
        return error_exit_at_line(*run_, "Expansion space exhausted");
      }
      std::memcpy(out + o, text + starts[k], lengths[k]);
      o += lengths[k];
      r += name_lengths[k];
    } else {
      if (o >= kInvocationMax) return error_exit_at_line(*run_, "Expansion space exhausted");
      out[o++] = *r++;
    }
  }
  *out_length = o;
  return Status::kOk;
}

}  // namespace vornec
