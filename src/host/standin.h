// The spreadsheet stand-in: a resident program of the session that does what
// the add-ins rely on of Tolvacalc, and no more. It leaves the host mark
// " qa/qb/qc/qd/qe " at offset 0x60 of its program segment prefix and the far
// address of its AddInAnchor at 0x5C, keeps the request chain (its own
// handler at the end) and the service table, and keeps the sheet: the cells
// (natively, by row then column) and the SheetSettings block (in its stack
// segment, with the range-name table, header and footer behind it).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/cell_store.h"
#include "pc/memory.h"

namespace host {

// Data area of the stand-in (offsets from its data segment).
constexpr uint16_t kAnchor = 0x040;      // AddInAnchor: word D, chain head
constexpr uint16_t kAnchorGap = 8;       // D: the table starts D + 2 bytes on
constexpr uint16_t kNameBuffer = 0x100;  // the request's file name, 128 bytes
constexpr uint16_t kNameBufferSize = 128;
constexpr uint16_t kValueRegister = 0x180;  // the value LoadValue loaded
constexpr uint16_t kRangeBuffer = 0x190;    // room for a caller's RangeBlock
constexpr uint16_t kRecordArea = 0x200;     // NextCell builds its records here
constexpr uint16_t kMaxRecord = 0x400;      // longest CellRecord accepted
constexpr uint16_t kStackArea = 0x600;      // the stack segment starts here
constexpr uint16_t kStackSize = 0x2000;     // bytes of the stack segment
constexpr uint16_t kDataSize = kStackArea + kStackSize;
// In the stack segment.
constexpr uint16_t kSettingsOffset = 0x0100;
constexpr uint16_t kListsOffset = 0x0340;  // range-name table, header, footer
// Code area.
constexpr uint16_t kCodeServices = 0x000;  // slot n at 0x10 * n
constexpr uint16_t kCodeFail = 0x300;      // the routine of every unlisted slot
constexpr uint16_t kCodeHandler = 0x310;   // the request chain's last handler
constexpr uint16_t kCodeStartup = 0x320;
constexpr uint16_t kHostCodeSize = 0x400;

struct HostRequest;

// Texts shown beside or in place of a cell's own (the memo texts of a
// database), by row << 8 | column, as bytes of the sheet's code page.
using CellTexts = std::map<uint32_t, std::string>;

// A worksheet's own format bytes of value cells whose format the sheet has
// no code for (month/day/year dates, times, hidden, text), by row << 8 |
// column: kept beside the sheet so that tolva's outputs show the cells as
// the worksheet did. The worksheet save does not read them.
using CellFormats = std::map<uint32_t, uint8_t>;

// The values a worksheet stored for formulas a load gave a label in place
// of (a function code the sheet lacks), by row << 8 | column: kept beside
// the sheet so that tolva's outputs carry the number beside the label.
// The worksheet save does not read them.
using CellValues = std::map<uint32_t, double>;

// The key of a cell in the stand-in's store and in CellTexts.
inline uint32_t cell_key(uint16_t row, uint8_t column) {
  return (static_cast<uint32_t>(row) << 8) | column;
}

// The stand-in's native state, beside its memory.
struct Sheet {
  uint16_t psp = 0, ds = 0, cs = 0, ss = 0;
  CellStore cells;  // key row << 8 | column
  // NextCell's place: the key of the cell it returns next (found again by
  // key when cells were stored in between), or the end.
  size_t walk = 0;
  uint32_t walk_key = 0;
  uint64_t walk_layout = 0;  // the cells' layout when `walk` was set
  bool walk_end = true;
  bool walking = false;
  uint32_t walked = 0;  // records NextCell returned since FirstCell
  uint32_t limit = 0xFFFFFFFF;
  uint16_t lists_end = 0;  // end of the used part of the stack segment
  struct PendingSave {
    uint16_t handle;
    std::string temp;    // the temporary file's Linux path
    std::string target;  // the DOS name it replaces
    bool open;
    bool closed_ok = true;  // false when closing the temporary file failed
    std::string exact;      // the Linux path that replaces the DOS target, if any
  };
  std::vector<PendingSave> saves;
  // The file the last save put in place, held open for reading (-1: none):
  // a save is read back from it as it was written, whatever another run
  // has done with its name since (Session::load_saved).
  int saved_file = -1;
  Sheet() = default;
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;
  ~Sheet();
  // Files the user named on a Linux command line: the name as the request
  // carries it (upper-cased for the add-ins) and the path as typed. OpenFile
  // opens such a name at exactly that path, and a save creates exactly that
  // path, instead of matching and lower-casing DOS names.
  std::map<std::string, std::string> exact_paths;
  std::vector<HostRequest>* requests = nullptr;
  // Memo texts shown beside their labels; emptied with the sheet.
  CellTexts memos;
  // The worksheet's own format bytes; emptied with the sheet.
  CellFormats formats;
  // The stored values of formulas loaded as labels; emptied with the sheet.
  CellValues values;
  // When set, StoreCell hands the cells to it instead of storing them (the
  // limit still counts them).
  CellReceiver* receiver = nullptr;
  uint64_t received = 0;

  pc::FarPtr settings() const { return pc::far_ptr(ss, kSettingsOffset); }
  pc::FarPtr anchor() const { return pc::far_ptr(ds, kAnchor); }
  pc::FarPtr chain_head() const { return anchor().plus(2); }
};

// The resident stand-in, or nullptr.
Sheet* resident_sheet();

// Starts the stand-in from the prompt: loads it, leaves its marks, attaches
// every resident add-in and stays resident. False (and a message) when one
// is resident already or memory is short.
bool start_standin(std::vector<HostRequest>* requests);

// Empties the sheet and resets the settings block (what BeginLoad does).
void reset_sheet(Sheet& sheet);
// Checks and stores a CellRecord held at `record`.
bool store_cell(Sheet& sheet, pc::FarPtr record);
// Finishes the saves of a SaveFile request: the temporary files replace
// their targets when `success`, else they are deleted. False when a
// replacement failed (the old file is kept).
bool finish_saves(Sheet& sheet, bool success);
// Closes files an add-in left open at the end of a request.
void close_leftovers(Sheet& sheet);

}  // namespace host
