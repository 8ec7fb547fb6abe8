// The resident frame every add-in shares: the program image in memory, the
// start-up, the command-line actions (install, status, unload), attach and
// detach, and the request entry. An add-in describes itself with a
// `Program` (addin/program.h); the session starts it with `run_program`.
//
// Data area of an add-in (offsets from its data segment):
//   0x000  signature with its NUL, then the data and code segment words the
//          loader fills in
//   0x040  runtime state (below)
//   0x100  file buffer 0 (512 bytes)
//   0x300  file buffer 1 (512 bytes)
//   0x500  the add-in's own area (Program::own_size bytes)
// Code area (offsets from its code segment):
//   0x000  start-up
//   0x010  attach routine (its far address goes to PSP 0x5C)
//   0x020  previous request handler (4 bytes, just before the entry)
//   0x024  request entry
#pragma once

#include <cstdint>

#include "addin/program.h"
#include "pc/memory.h"

namespace addin {

// Data area.
constexpr uint16_t kDataSignature = 0x000;
constexpr uint16_t kDataRuntime = 0x040;
constexpr uint16_t kStatePsp = kDataRuntime + 0x00;           // word
constexpr uint16_t kStateResidentData = kDataRuntime + 0x02;  // word
constexpr uint16_t kStateResidentCode = kDataRuntime + 0x04;  // word
constexpr uint16_t kStateAnchor = kDataRuntime + 0x06;        // far
constexpr uint16_t kStateHandle = kDataRuntime + 0x0A;        // word
constexpr uint16_t kStateKeyHandle = kDataRuntime + 0x0C;     // word
constexpr uint16_t kStateKeyLength = kDataRuntime + 0x0E;     // dword
constexpr uint16_t kStateSettings = kDataRuntime + 0x12;      // far
constexpr uint16_t kStateMatch = kDataRuntime + 0x16;         // byte
constexpr uint16_t kStateOption = kDataRuntime + 0x17;        // byte
constexpr uint16_t kStateErrorFlag = kDataRuntime + 0x18;     // byte
constexpr uint16_t kStateLength = kDataRuntime + 0x1A;        // dword
constexpr uint16_t kStateSaveArea = kDataRuntime + 0x1E;      // caller's registers
constexpr uint16_t kStateServices = 0x070;                    // 19 far addresses
constexpr uint16_t kDataBuffer0 = 0x100;
constexpr uint16_t kDataBuffer1 = 0x300;
constexpr uint16_t kDataOwn = 0x500;

// Code area.
constexpr uint16_t kCodeStartup = 0x000;
constexpr uint16_t kCodeAttach = 0x010;
constexpr uint16_t kCodePrevious = 0x020;
constexpr uint16_t kCodeRequest = 0x024;
constexpr uint16_t kCodeSize = 0x100;

// Program segment prefix marks.
constexpr uint16_t kPspAttach = 0x5C;  // far address of the attach routine / AddInAnchor
constexpr uint16_t kPspMark = 0x60;    // 16 bytes
extern const uint8_t kAddInMark[16];   // "Tolvacalc AddIn" and its NUL
extern const uint8_t kHostMark[16];    // " qa/qb/qc/qd/qe "

// Loads `program` from the prompt with the command tail `tail` (without the
// leading blank) and runs it to its end: it prints its banner and installs,
// reports or unloads. Returns its return code (always 0 for an add-in; 1
// when DOS could not load it for lack of memory).
int run_program(const Program& program, const char* tail);

// The memory walk: the first block (after the one of `own_psp`) whose bytes
// at `offset` from its start equal `bytes`; returns its segment, or 0.
uint16_t walk_memory(uint16_t own_psp, uint16_t offset, const uint8_t* bytes, uint16_t count);

// The NUL of the text at `text` (searching at most to the end of its segment).
pc::FarPtr text_end(pc::FarPtr text);

}  // namespace addin
