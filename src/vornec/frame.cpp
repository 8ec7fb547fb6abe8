// The frame: console text, command line, output names, backup, error exits
// and the temporary file's clean-up.
#include "vornec/frame.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "linux_files/backup.h"
#include "linux_files/replace.h"
#include "linux_files/temporary.h"
#include "pc/dos.h"
#include "vornec/letters.h"

namespace vornec {
namespace {

// Ends a file name or the digits of /W.
bool ends_word(uint8_t c) {
  return c == ' ' || c == '\t' || c == '/';
}

}  // namespace

void print_text(const char* text) {
  // The print-string service ends at "$"; pieces go through it and any "$"
  // itself (a DOS file name may hold one) is written as a character.
  char piece[129];
  size_t n = 0;
  for (const char* p = text;; ++p) {
    if (*p == '\0' || *p == '$' || n == sizeof piece - 1) {
      piece[n] = '$';
      pc::dos::print_string(piece);
      n = 0;
      if (*p == '\0') return;
      if (*p == '$') {
        pc::dos::write_char('$');
        continue;
      }
    }
    piece[n++] = *p;
  }
}

void print_banner() {
  print_text(
      "Vornec v1.00 -- Tolvacalc Macro Compiler\r\n"
      "Copyright (C) 1987 Tolvacalc Software.  All rights reserved.\r\n"
      "Compiles macro text into .MAC files, and .MAC files back into text.\r\n"
      "\r\n");
}

void name_with_extension(const char* name, const char* extension, char* out) {
  size_t n = 0;
  while (name[n] != '\0' && name[n] != '.' && n < kSourceNameMax) {
    out[n] = name[n];
    ++n;
  }
  out[n++] = '.';
  for (const char* e = extension; *e != '\0'; ++e) out[n++] = *e;
  out[n] = '\0';
}

Status parse_command_line(RunContext& run, const uint8_t* psp, Mode* mode) {
  CommandOptions& opt = run.options;
  const uint8_t* tail = psp + pc::dos::kPspTail;
  const size_t room = pc::dos::kPspSize - pc::dos::kPspTail;
  size_t len = 0;
  while (len < room && tail[len] != '\r') ++len;
  if (len == room) return error_exit(run, "Bad command line");

  *mode = Mode::kCompile;
  if (len == 0) {
    *mode = Mode::kHelp;
    return Status::kOk;
  }
  opt.wrap_width = kDefaultWrapWidth;
  opt.skip_preprocess = false;
  opt.keep_tmp = false;

  size_t i = 0;
  while (i < len) {
    const uint8_t c = tail[i];
    if (is_space(c)) {
      ++i;
      continue;
    }
    if (c == '/') {
      ++i;
      // Read the option letter; an unknown one is skipped and the character
      // after it takes its place (/XK acts as /K).
      while (i < len) {
        const uint8_t letter = upper(tail[i]);
        if (ends_word(letter)) break;  // no effect; a "/" starts the next option
        ++i;
        if (letter == 'H') {
          *mode = Mode::kHelp;
          return Status::kOk;
        }
        if (letter == 'W') {
          opt.wrap_width = 0;
          for (; i < len && !ends_word(tail[i]); ++i) {
            if (tail[i] >= '0' && tail[i] <= '9')
              opt.wrap_width = static_cast<uint8_t>(opt.wrap_width * 10 + (tail[i] - '0'));
          }
          break;
        }
        if (letter == 'N') {
          opt.skip_preprocess = true;
          break;
        }
        if (letter == 'K') {
          opt.keep_tmp = true;
          break;
        }
      }
      continue;
    }
    // A file name, up to a blank, a "/" or the end; a later one replaces it.
    size_t n = 0;
    bool has_dot = false;
    for (; i < len && !ends_word(tail[i]); ++i) {
      if (n < kSourceNameMax) {
        opt.source_name[n++] = static_cast<char>(upper(tail[i]));
        if (tail[i] == '.') has_dot = true;
      }
    }
    if (!has_dot) opt.source_name[n++] = '.';
    opt.source_name[n] = '\0';
    name_with_extension(opt.source_name, kExtBak, opt.backup_name);
  }

  const char* dot = std::strchr(opt.source_name, '.');
  if (dot != nullptr && std::strncmp(dot + 1, kExtMac, 3) == 0) *mode = Mode::kDecompile;
  return Status::kOk;
}

pc::dos::Result create_output_temporary(const char* output_name, char* path) {
  std::string made;
  const pc::dos::Result created = linux_files::create_temporary(output_name, "vornec", &made);
  if (!created.ok()) return created;
  if (made.size() >= kTempPathCapacity) {
    (void)pc::dos::close(static_cast<uint16_t>(created.value));
    linux_files::discard_temporary(made);
    return {pc::dos::kPathNotFound, 0};
  }
  std::memcpy(path, made.c_str(), made.size() + 1);
  return created;
}

bool install_output(const RunContext& run, const char* temp_path, const char* output_name) {
  // A source named like the backup (KEYS.BAK) is not deleted to make room
  // for the old output: then the old output is simply replaced.
  const bool keep_backup = strcasecmp(run.options.backup_name, run.options.source_name) != 0;
  if (!linux_files::replace_keeping_backup(temp_path, output_name,
                                           keep_backup ? run.options.backup_name : nullptr)
           .ok()) {
    linux_files::discard_temporary(temp_path);
    return false;
  }
  return true;
}

Status error_exit(RunContext& run, const char* message) {
  print_text("ERROR: ");
  print_text(message);
  cleanup_tmp(run);
  run.exit_code = 1;
  return Status::kStop;
}

Status error_exit_at_line(RunContext& run, const char* message) {
  SourcePosition pos;
  if (run.line_locator == nullptr || !run.line_locator->current_position(&pos) ||
      pos.file_name == nullptr) {
    pos.file_name = run.options.source_name;
    pos.line = 0;
  }
  char number[9] = "(00000)";
  unsigned line = pos.line;
  for (int d = 5; d >= 1; --d) {
    number[d] = static_cast<char>('0' + line % 10);
    line /= 10;
  }
  print_text(pos.file_name);
  print_text(number);
  print_text("\r\n");
  return error_exit(run, message);
}

void cleanup_tmp(RunContext& run) {
  TmpFile& tmp = run.tmp;
  if (run.options.skip_preprocess || !tmp.created) return;
  if (run.options.keep_tmp && tmp.placed) return;
  tmp.created = false;
  (void)pc::dos::close(tmp.handle);
  linux_files::discard_temporary(tmp.name);
}

}  // namespace vornec
