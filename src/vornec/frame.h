// VORNEC's frame: the options of the command line, the run's shared state,
// the naming of output files, the backup rule, the error exits and the
// clean-up of the temporary file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vornec/line_map.h"
#include "vornec/status.h"

namespace vornec {

// Room for a file name with its NUL. `source_name` holds at most 127
// characters; a name formed from it by a new extension may be 3 longer.
inline constexpr size_t NAME_CAPACITY = 132;
inline constexpr size_t SOURCE_NAME_MAX = 127;
inline constexpr uint8_t DEFAULT_WRAP_WIDTH = 70;

// Filled once from the command line, read by every part of the program.
struct CommandOptions {
  char source_name[NAME_CAPACITY] = {};     // upper-cased, always holds a "."
  char backup_name[NAME_CAPACITY] = {};     // source_name with extension BAK
  uint8_t wrap_width = DEFAULT_WRAP_WIDTH;  // 0: no wrapping
  bool skip_preprocess = false;             // /N
  bool keep_tmp = false;                    // /K
};

// The temporary file of the preprocessor. The preprocessor sets `created`,
// `handle` and `name` when it has created the file; `cleanup_tmp` reads them.
struct TmpFile {
  bool created = false;
  uint16_t handle = 0;
  char name[NAME_CAPACITY] = {};
};

// The state one run of the program shares between its parts.
struct RunContext {
  CommandOptions options;
  TmpFile tmp;
  // Set by the source reader while it reads; see line_map.h.
  const LineLocator* line_locator = nullptr;
  // The program's return code, set by the error exits.
  int exit_code = 0;
};

enum class Mode : uint8_t { kHelp, kCompile, kDecompile };

// Fixed extensions of the files the program writes beside the source.
inline constexpr const char* EXT_MAC = "MAC";
inline constexpr const char* EXT_TXT = "TXT";
inline constexpr const char* EXT_TMP = "TMP";
inline constexpr const char* EXT_BAK = "BAK";

// Console output through the DOS print-string service. `text` is a C
// string; it may hold "$", which the service itself cannot print.
void print_text(const char* text);

// The banner: the program's line, the maker's lines and an empty line.
void print_banner();

// Parses the command tail of the program segment prefix `psp` (256 bytes)
// into run.options and the mode. Stops with "Bad command line" when the
// tail holds no carriage return.
Status parse_command_line(RunContext& run, const uint8_t* psp, Mode* mode);

// `name` with the text after its first "." replaced by `extension` (NAME_CAPACITY
// bytes at `out`). A name without "." gets one.
void name_with_extension(const char* name, const char* extension, char* out);

// If a file named `output_name` exists, deletes the file named
// options.backup_name and renames the output file to it. Failures of both
// steps are ignored, but the result tells whether `output_name` is now free:
// false when the old file is still there (the rename failed, or whether it
// exists cannot be told), so that creating the output would destroy it.
bool make_backup(const RunContext& run, const char* output_name);

// Prints "ERROR: " and the message (no line break), runs cleanup_tmp, sets
// return code 1 and returns kStop for the caller to hand up.
Status error_exit(RunContext& run, const char* message);

// Prints the current input line's file name and "(nnnnn)" with a line break
// (from run.line_locator), then continues as error_exit.
Status error_exit_at_line(RunContext& run, const char* message);

// Unless /N or /K, and only when the preprocessor created its .TMP file in
// this run: closes and deletes it, ignoring errors. Runs at most once.
void cleanup_tmp(RunContext& run);

// The four help pages, each followed by a prompt and a wait for a key.
void show_help();

}  // namespace vornec
