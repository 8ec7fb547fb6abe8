// VORNEC's frame: the options of the command line, the run's shared state,
// the naming of output files, the backup rule, the error exits and the
// clean-up of the temporary file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/dos.h"
#include "vornec/line_map.h"
#include "vornec/status.h"

namespace vornec {

// Room for a file name with its NUL. `source_name` holds at most 127
// characters; a name formed from it by a new extension may be 3 longer.
inline constexpr size_t kNameCapacity = 132;
inline constexpr size_t kSourceNameMax = 127;
inline constexpr uint8_t kDefaultWrapWidth = 70;

// Filled once from the command line, read by every part of the program.
struct CommandOptions {
  char source_name[kNameCapacity] = {};    // upper-cased, always holds a "."
  char backup_name[kNameCapacity] = {};    // source_name with extension BAK
  uint8_t wrap_width = kDefaultWrapWidth;  // 0: no wrapping
  bool skip_preprocess = false;            // /N
  bool keep_tmp = false;                   // /K
};

// The room for the Linux path of a temporary file (see create_output_temporary).
inline constexpr size_t kTempPathCapacity = 4096;

// The temporary file of the preprocessor. The expanded text is written to a
// temporary file of its own (see create_output_temporary) and becomes the
// .TMP file (`final_name`) only with /K, once the whole text is written;
// without /K it is deleted at the end. The preprocessor sets `created`,
// `handle`, `name` (the temporary file's Linux path) and `final_name` when
// it has created the file, and `placed` when it has put it in place;
// `cleanup_tmp` reads them.
struct TmpFile {
  bool created = false;
  bool placed = false;
  uint16_t handle = 0;
  char name[kTempPathCapacity] = {};
  char final_name[kNameCapacity] = {};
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
inline constexpr const char* kExtMac = "MAC";
inline constexpr const char* kExtTxt = "TXT";
inline constexpr const char* kExtTmp = "TMP";
inline constexpr const char* kExtBak = "BAK";

// Console output through the DOS print-string service. `text` is a C
// string; it may hold "$", which the service itself cannot print.
void print_text(const char* text);

// The banner: the program's line, the maker's lines and an empty line.
void print_banner();

// Parses the command tail of the program segment prefix `psp` (256 bytes)
// into run.options and the mode. Stops with "Bad command line" when the
// tail holds no carriage return.
Status parse_command_line(RunContext& run, const uint8_t* psp, Mode* mode);

// `name` with the text after its first "." replaced by `extension` (kNameCapacity
// bytes at `out`). A name without "." gets one.
void name_with_extension(const char* name, const char* extension, char* out);

// Creates the file a new output is written to until it is whole: a
// temporary file of its own beside `output_name` (".keys.mac.vornec-XXXXXX",
// created exclusively, see linux_files/temporary.h), so that runs beside
// this one never share it and the signals that end the process delete it.
// No DOS name is involved: the program only writes it through its handle.
// value: the handle; `path` (kTempPathCapacity bytes) receives the Linux
// path. Fails as a DOS create does, or when the path does not fit.
pc::dos::Result create_output_temporary(const char* output_name, char* path);

// Puts the finished temporary file `temp_path` in the place of
// `output_name` (synced to the disk, see linux_files/replace.h). An old
// output becomes the backup (options.backup_name), whose old file is
// replaced, unless the source itself has the backup's name (KEYS.BAK): then
// the old output is simply replaced. On failure every old file is left as
// it was and the temporary file is deleted; false.
bool install_output(const RunContext& run, const char* temp_path, const char* output_name);

// Prints "ERROR: " and the message (no line break), runs cleanup_tmp, sets
// return code 1 and returns kStop for the caller to hand up.
Status error_exit(RunContext& run, const char* message);

// Prints the current input line's file name and "(nnnnn)" with a line break
// (from run.line_locator), then continues as error_exit.
Status error_exit_at_line(RunContext& run, const char* message);

// Only when the preprocessor created its temporary file in this run, and
// unless /N, or /K once the file was put in place as the .TMP file: closes
// and deletes it, ignoring errors. Runs at most once.
void cleanup_tmp(RunContext& run);

// The four help pages, each followed by a prompt and a wait for a key.
void show_help();

}  // namespace vornec
