// Calling the spreadsheet's services from a load or save routine. Each call
// goes far through the add-in's copy of the service table (taken from the
// spreadsheet's `AddInAnchor` when the add-in attached), with the
// spreadsheet's data segment current, as on the real machine. A slot the
// add-in did not copy, or an address where no routine is, gives failure.
//
// Register conventions (carry set = failure), for reference; use the
// functions below:
//   0 BeginLoad    ES:DI name
//   1 OpenFile     ES:DI name, AL mode  -> AX handle, DX:CX length (DX high)
//   2 CloseFile    BX handle
//   3 MakeRoom     DI place in the spreadsheet's stack segment, CX count
//   7 FirstCell
//   8 NextCell     -> ES:DI record (length 0 past the last, carry set)
//  10 StoreCell    ES:DI record
//  13 FormatFixed  ES:DI destination, AL mode, CX integer width, DL decimals + 1
//  14 FormatValue  ES:DI destination, AL mode
//  15 LoadValue    ES:DI 8-byte value
//  17 SortRange    ES:DI RangeBlock
// A request (far call of the chain head): AX code (2 LoadFile, 3 SaveFile),
// ES:DI file name, DX:SI SheetSettings; carry set = failure.
#pragma once

#include <cstdint>

#include "addin/program.h"
#include "pc/memory.h"

namespace addin {

enum Service : uint8_t {
  kSlotBeginLoad = 0,
  kSlotOpenFile = 1,
  kSlotCloseFile = 2,
  kSlotMakeRoom = 3,
  kSlotFirstCell = 7,
  kSlotNextCell = 8,
  kSlotStoreCell = 10,
  kSlotFormatFixed = 13,
  kSlotFormatValue = 14,
  kSlotLoadValue = 15,
  kSlotSortRange = 17,
};
constexpr uint8_t kServiceTableSlots = 19;

constexpr uint16_t kRequestLoadFile = 2;
constexpr uint16_t kRequestSaveFile = 3;
constexpr uint8_t kOpenRead = 0;
constexpr uint8_t kOpenCreate = 1;

void BeginLoad(const Context& ctx, pc::FarPtr name);
bool OpenFile(const Context& ctx, pc::FarPtr name, uint8_t mode, uint16_t* handle,
              uint32_t* length);
void CloseFile(const Context& ctx, uint16_t handle);
// Opens `count` bytes (never 0) at offset `place` of the spreadsheet's stack
// segment (the segment of `ctx.settings`), moving what lies after it up.
bool MakeRoom(const Context& ctx, uint16_t place, uint16_t count);
void FirstCell(const Context& ctx);
// The next cell's record, read in place. Past the last: false, and `record`
// points at a record of length 0.
bool NextCell(const Context& ctx, pc::FarPtr* record);
bool StoreCell(const Context& ctx, pc::FarPtr record);
// Text of the value last given to LoadValue, NUL-terminated, at `dest`.
void FormatFixed(const Context& ctx, pc::FarPtr dest, uint8_t mode, uint16_t width,
                 uint8_t decimals_plus_one);
void FormatValue(const Context& ctx, pc::FarPtr dest, uint8_t mode);
void LoadValue(const Context& ctx, pc::FarPtr value);
void SortRange(const Context& ctx, pc::FarPtr range_block);

}  // namespace addin
