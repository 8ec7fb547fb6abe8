// DOS memory management on the simulated PC: the chain of memory-control
// blocks, allocation (48h), release (49h) and resizing (4Ah), the current
// program segment prefix (50h/51h), the list of lists (52h), and program
// loading: an environment block and a program block whose first 256 bytes
// are the program segment prefix.
//
// A memory-control block is one paragraph just before the block it heads:
//   0  type: "M" (0x4D) for a block with another after it, "Z" (0x5A) for the last
//   1  owner: the segment of the owning program segment prefix, 0 when free
//   3  size of the block in paragraphs, not counting the control block
//   8  the owning program's name, up to 8 characters (NUL-padded)
// The next control block follows at (control block + 1 + size).
#pragma once

#include <cstdint>

#include "pc/dos.h"
#include "pc/memory.h"

namespace pc::dos {

// DOS error codes of the memory services.
constexpr uint16_t kArenaTrashed = 7;
constexpr uint16_t kInsufficientMemory = 8;
constexpr uint16_t kInvalidBlock = 9;

constexpr uint8_t kMcbLinked = 0x4D;  // "M"
constexpr uint8_t kMcbLast = 0x5A;    // "Z"
constexpr uint16_t kMcbType = 0;
constexpr uint16_t kMcbOwner = 1;
constexpr uint16_t kMcbSize = 3;
constexpr uint16_t kMcbName = 8;

// Where the machine's DOS keeps its list of lists, the first control block
// and the top of conventional memory.
constexpr uint16_t kDosSegment = 0x0070;
constexpr uint16_t kListOfLists = 0x0026;
constexpr uint16_t kFirstMcb = 0x0200;
constexpr uint16_t kMemoryTop = 0xA000;

// A cold machine: memory cleared, far routines dropped, one free block from
// `kFirstMcb` to `kMemoryTop`, no current program (the shell's PSP, 0x0100,
// owns nothing).
void memory_reset();

// Function 52h: the far address of the list of lists; the word just before
// it holds the segment of the first memory-control block.
FarPtr list_of_lists();

// Function 48h: allocates `paragraphs` for the current program (first fit).
// value: the block's segment (one paragraph after its control block). On
// kInsufficientMemory, `largest` (when given) receives the largest free size.
Result allocate(uint16_t paragraphs, uint16_t* largest = nullptr);
// Function 49h: frees the block at `segment`; its far routines and native
// instances end with it.
Result free_block(uint16_t segment);
// Function 4Ah: grows or shrinks the block at `segment`.
Result resize_block(uint16_t segment, uint16_t paragraphs);

// Functions 51h / 50h.
uint16_t current_psp();
void set_current_psp(uint16_t psp);

// Frees every block owned by `psp` (what DOS does when a program ends).
void free_owned(uint16_t psp);

// --- Program loading.

// The layout of a loaded program: its prefix, then the image. The program
// block holds the prefix (16 paragraphs), the data area, a 256-byte
// start-up stack filled with " <stack>", then the code area.
struct LoadedProgram {
  uint16_t psp = 0;
  uint16_t env = 0;
  uint16_t data_segment = 0;   // psp + 0x10
  uint16_t stack_segment = 0;  // after the data area
  uint16_t code_segment = 0;   // after the stack
  uint16_t code_size = 0;
};

// Loads a program: allocates its environment block (the session's
// environment, then the program's path) and its program block (the largest
// free block, as DOS gives an .EXE), builds the prefix (command tail
// " TAIL" CR at 0x80/0x81, environment segment at 0x2C, INT 20h at 0), copies
// `data` (`data_size` bytes) to the data area, fills the stack and reserves
// `code_size` bytes of code. Both blocks are owned by the new prefix, which
// becomes the current program. `name` (up to 8 characters) names the blocks.
Result load_program(const char* name, const uint8_t* data, uint16_t data_size, uint16_t code_size,
                    const char* tail, LoadedProgram* out);

// Function 4Ch: the current program ends; its blocks are freed and the
// previous program (`parent`) becomes current again.
void terminate(uint16_t psp, uint16_t parent);
// Function 31h: the program stays resident keeping `paragraphs` of its
// program block (from its prefix on); `parent` becomes current again.
void keep_resident(uint16_t psp, uint16_t paragraphs, uint16_t parent);

// The program name kept in a control block ("" for a free block).
void block_name(uint16_t mcb, char out[9]);

}  // namespace pc::dos
