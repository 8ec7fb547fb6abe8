// The DOS services the programs are written against, supplied natively on
// Linux: file handles with DOS error codes (dos_files.cpp), DOS file names
// mapped onto the host file system (dos_names.cpp), the console services
// (dos_console.cpp), the program segment prefix's command tail and the
// environment block (dos_process.cpp), the date (dos_date.cpp) and the fault
// injection for tests (dos_faults.cpp).
//
// Nothing here throws. Every file operation returns a `Result`: an error code
// (0 for success, otherwise a DOS error code) and a value (a handle, a byte
// count, a file position or attributes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc::dos {

// DOS error codes the programs branch on.
enum Error : uint16_t {
  kOk = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotSameDevice = 17,
  kFileExists = 80,
};

struct Result {
  uint16_t error = kOk;
  uint32_t value = 0;
  bool ok() const { return error == kOk; }
};

// Standard handles, open in every program.
constexpr uint16_t kStdIn = 0;
constexpr uint16_t kStdOut = 1;
constexpr uint16_t kStdErr = 2;
constexpr uint16_t kStdAux = 3;
constexpr uint16_t kStdPrn = 4;
// Handles 0..19, as DOS gives each program twenty.
constexpr int kMaxHandles = 20;

// Open modes (function 3Dh, low bits of AL).
constexpr uint8_t kOpenRead = 0;
constexpr uint8_t kOpenWrite = 1;
constexpr uint8_t kOpenReadWrite = 2;

// Origins for moving the file pointer (function 42h).
constexpr uint8_t kSeekStart = 0;
constexpr uint8_t kSeekCurrent = 1;
constexpr uint8_t kSeekEnd = 2;

// File attributes (function 43h).
constexpr uint16_t kAttrReadOnly = 0x01;
constexpr uint16_t kAttrDirectory = 0x10;
// Set by get_attributes for a name that is no plain file of its own: a
// device, a pipe, a socket, or a symbolic link. Output to it must go through
// the name; putting another file in its place would replace the link or the
// device node.
constexpr uint16_t kAttrDevice = 0x40;
constexpr uint16_t kAttrArchive = 0x20;

// --- Files (3Ch create, 3Dh open, 3Eh close, 3Fh read, 40h write, 41h
// delete, 42h seek, 43h attributes, 56h rename). Names are NUL-terminated
// DOS names; see `host_path`.
Result create(const char* name, uint16_t attributes = 0);  // value: handle; truncates
Result open(const char* name, uint8_t mode);               // value: handle
Result close(uint16_t handle);
Result read(uint16_t handle, void* buffer, uint16_t count);         // value: bytes read
Result write(uint16_t handle, const void* buffer, uint16_t count);  // value: bytes written
Result seek(uint16_t handle, int32_t offset, uint8_t origin);       // value: new position
Result remove(const char* name);
Result rename(const char* from, const char* to);
Result get_attributes(const char* name);  // value: attributes
// Creates the file at the Linux path `path` as it is written (no name
// mapping), only when no entry of that name exists, as DOS's "create new
// file" (5Bh) refuses a name that is taken: kFileExists then. Open for
// reading and writing; counted as a create by the fault injection. value:
// handle.
Result create_new_host(const std::string& path);

// A device behind a handle (the console handles, the printer, a test's
// capture). Handles 0..4 are devices; `create` and `open` give files.
class Device {
 public:
  virtual ~Device() = default;
  // Returns false on a device error (reported as access denied).
  virtual bool write(const uint8_t* data, uint16_t count, uint16_t* written) = 0;
  virtual bool read(uint8_t* data, uint16_t count, uint16_t* got) = 0;
};
// Puts a device behind a handle (nullptr closes it). Used for the printer
// handle and by tests. The device must outlive its use.
void set_device(uint16_t handle, Device* device);

// The Linux path a DOS name stands for. Backslashes become "/", a drive
// letter and colon is dropped ("C:\HELP\X" is "/HELP/X", "D:X" is "X"). Each
// component is matched case-insensitively against its directory's entries
// (an exact match first). With `creating` set and no entry of the last
// component existing, that component is lower-cased.
std::string host_path(const char* name, bool creating);

// --- Fault injection for tests. A fault fires on the (skip + 1)-th call of
// its operation from now and then disarms. Several may be armed at once.
enum class Op {
  kCreate,
  kOpen,
  kClose,
  kRead,
  kWrite,
  kSeek,
  kRemove,
  kRename,
  kGetAttributes,
  kReplace,  // replace_file (linux_files/replace.h)
};
void inject_error(Op op, uint16_t error, int skip = 0);
// The (skip + 1)-th file write stores at most `max_bytes` bytes and reports
// that count (a full disk).
void inject_short_write(uint16_t max_bytes, int skip = 0);
void clear_faults();
// Counts a call of `op`: the error of an injected fault that fires now, or
// 0. Every file service calls it first; so does a layer above that offers a
// file operation of its own (the replace of linux_files).
uint16_t take_fault(Op op);
// True while an injected fault or short write has not fired yet: a test
// that arms the n-th call learns that the run never reached it.
bool faults_pending();
// Closes every file handle and resets devices and faults (between tests).
void reset();

// --- Console (09h print string, 02h write character, 08h read character
// without echo, 0Ah buffered input). The console is replaceable so that an
// editor can put it on its screen and tests can capture it.
class Console {
 public:
  virtual ~Console() = default;
  virtual void put(uint8_t c) = 0;
  // A character without echo; returns -1 at the end of input.
  virtual int get() = 0;
};
// The default console: standard output (CR LF written as LF) and standard
// input (raw mode when it is a terminal; at end of input `get` returns -1 at
// once).
Console& standard_console();
void set_console(Console* console);  // nullptr restores the standard console
Console& console();

// Prints up to (not including) the first "$".
void print_string(const char* text);
void write_char(uint8_t c);
// Reads a character without echo; at the end of input returns 0x1A at once
// (programs waiting for "any key" go on).
uint8_t read_char();
// Buffered line input: buffer[0] is the capacity including the CR; on
// return buffer[1] holds the count of characters before the CR, which
// follows them.
void buffered_input(uint8_t* buffer);
// True when the last character the standard console wrote was not a line
// end: the launcher then ends the line, as the DOS prompt would.
bool console_mid_line();
void finish_console_line();

// --- Program segment prefix.
constexpr size_t kPspSize = 256;
constexpr size_t kPspEnvSegment = 0x2C;
constexpr size_t kPspTailLength = 0x80;
constexpr size_t kPspTail = 0x81;
// Fills the command tail of `psp` from the arguments as DOS keeps it: a space
// and the arguments joined with single spaces (empty with no arguments),
// closed by a CR, at most 127 bytes at 0x81 with the length at 0x80; a tail
// too long for its CR is stored without one.
void set_command_tail(uint8_t* psp, int argc, const char* const* argv);

// A Linux launcher's argument as the DOS program should see it: a path
// whose directory part names an existing directory ("/tmp/demo/keys.mac",
// "sub/keys.txt", "./keys.txt") has its "/" turned into "\\", since the DOS
// programs read "/" as the start of an option. Anything else ("/K",
// "keys.txt/k", "/W80") is returned unchanged.
std::string dos_argument(const char* argument);
// Applies `dos_argument` to each argument and sets the command tail.
void set_command_tail_from_linux(uint8_t* psp, int argc, const char* const* argv);

// The environment block: "NAME=value" texts each ended by a NUL, then a NUL.
std::vector<uint8_t> environment_block(const char* const* envp);
// The value of NAME in an environment block (exact name match), or nullptr.
const char* find_environment(const std::vector<uint8_t>& block, const char* name);

// --- Date (2Ah). Tests may fix it.
struct Date {
  uint16_t year;
  uint8_t month;
  uint8_t day;
};
Date get_date();
void set_fixed_date(const Date* date);  // nullptr: the system clock again

}  // namespace pc::dos
