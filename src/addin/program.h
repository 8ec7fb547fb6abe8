// How an add-in program is described to the runtime it shares with the other
// add-ins. Each add-in folder (src/<name>/) defines one `Program` in its file
// program.cpp and the function that returns it:
//
//   namespace korcelt { const addin::Program& program(); }
//
// The tolva launcher starts every add-in whose folder has a program.cpp: it
// declares and lists `<folder>::program()` for each such folder at build
// time, so a new add-in needs no edit anywhere else. Its face in tolva
// (addin/face.h) is defined beside it, in its library <name>_format.
//
// The runtime does the rest: start-up (banner, signature mark, command-line
// scan), the install check, install, status and unload, attach and detach,
// the request entry and the name match, the load and save handlers (opening
// and closing the file through the spreadsheet), and the request's failure
// rule (a failed load empties the file name). The add-in supplies only its
// load and save routines.
#pragma once

#include <cstdint>

#include "addin/face.h"
#include "pc/memory.h"

namespace addin {

struct Context;

// A load or save routine: the file is open (`Context::handle`), the request's
// `SheetSettings` block is at `Context::settings`. Returns true for success.
// The runtime closes the file afterwards.
using Routine = bool (*)(Context& ctx);

// A command-line option "/c" that records a value and lets the scan go on
// (KORDAVE's "/2" and "/3"). The letter is compared upper-cased.
struct Option {
  uint8_t letter;
  uint8_t value;
};

struct Program {
  // "KORCELT": the word in the messages ("KORCELT is loading.") and the
  // tolva session command that runs it.
  const char* name;
  // The signature at the start of the data area, without its NUL
  // ("TSR KORCELT - RNWB, Inc").
  const char* signature;
  // The maker's lines printed after "<name> version 1.00" in the banner;
  // nullptr gives the runtime's standard lines.
  const char* const* maker_lines;
  uint8_t maker_line_count;

  // Recognised names: `name_count` texts of `name_size` bytes each, compared
  // byte for byte (case matters) with the bytes just before the NUL of the
  // request's file name. Extensions have name_size 4 (".CDF"); KORBALT's file
  // names 11. The index of the one that matched is `Context::match`.
  const char* const* names;
  uint8_t name_count;
  uint8_t name_size;

  // Slots of the spreadsheet's service table the add-in copies (19; KORSHEN 17).
  uint8_t service_slots;

  // KORBALT's load handler: after opening the data file, open the file whose
  // name ends in "KEY" instead of the last three characters too
  // (`Context::key_handle`, `key_length`), and leave "TLV" there after a
  // successful import, "DAT" after a failed one.
  bool key_file;

  // Options recorded by the command-line scan, and the value before any.
  const Option* options;
  uint8_t option_count;
  uint8_t default_option;

  // Bytes of the add-in's own area in its data area (after the runtime's
  // part), zero when the program is loaded, resident with it. Records the
  // add-in builds for `StoreCell`, its text buffers and any state it keeps
  // between requests live here (`Context::own`).
  uint16_t own_size;

  Routine load;
  // nullptr: a save request for a recognised name is taken and fails at once.
  Routine save;

  // Its face in tolva (addin/face.h): the kinds of file it loads (and
  // saves, with a save routine), as tolva's help and its table of formats
  // list them, and what tolva knows of them; defined in <name>_format.
  const Face* face;
};

// The add-in's view of the request in progress, filled by the runtime's
// request entry and handed to the load or save routine.
struct Context {
  const Program* program = nullptr;
  uint16_t psp = 0;           // the resident copy's program segment prefix
  uint16_t data_segment = 0;  // its data area
  uint16_t code_segment = 0;
  uint16_t request = 0;     // 2 LoadFile, 3 SaveFile
  pc::FarPtr name;          // the request's NUL-terminated file name (writable)
  pc::FarPtr settings;      // the request's SheetSettings block
  uint8_t match = 0;        // index of the recognised name that matched
  uint8_t option = 0;       // the option value recorded at install
  uint16_t handle = 0;      // the file the spreadsheet opened (mode 0) or created (1)
  uint32_t length = 0;      // its length as OpenFile gave it
  uint16_t key_handle = 0;  // KORBALT: the key file and its length
  uint32_t key_length = 0;
  LoadRecord record;  // what a load routine leaves for tolva

  // `offset` bytes into the add-in's own area.
  pc::FarPtr own(uint16_t offset = 0) const;
  // The 512-byte file buffer number `n` (0 or 1) in the add-in's data area.
  pc::FarPtr buffer(int n = 0) const;
  // The I/O error flag byte shared by the buffered readers and the writer.
  pc::FarPtr error_flag() const;
};

// What the last load request `program` took left in `Context::record`
// (empty before any).
const LoadRecord& last_load(const Program& program);

// The runtime's standard maker lines.
extern const char* const kStandardMakerLines[];
extern const uint8_t kStandardMakerLineCount;

}  // namespace addin
