// The dBASE family of tables as tolva reads them: which version byte means
// which layout, where the header keeps its counts, how wide a field
// descriptor is and where its parts lie, and which memo file goes with the
// table. The layouts are data (table_layout.cpp); the reader walks them.
//
//   dBASE II       0x02        header of 521 bytes, 16-byte descriptors
//   dBASE III      0x03 0x83   32-byte header and descriptors, .DBT of 512-byte blocks
//   dBASE IV       0x8B 0x7B   as dBASE III, .DBT with its block size and length words
//   dBASE IV SQL   0x43 0x63 0xCB
//   dBASE 7        0x04 0x8C   68-byte header, 48-byte descriptors, 32-byte names
//   FoxBASE+       0xFB        as dBASE III, .FPT memos
//   FoxPro         0xF5        as dBASE III, .FPT memos
//   Visual FoxPro  0x30 0x31 0x32  as dBASE III, 263 bytes of backlink after
//                  the descriptors, binary field types, a _NullFlags field
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolva::dbase {

enum class Family : uint8_t {
  kDbase2,
  kDbase3,
  kDbase4,
  kDbase7,
  kFoxPro,
  kVisualFoxPro,
};

// The memo file a table's memo fields point into.
enum class MemoKind : uint8_t {
  kDbt3,  // .DBT: 512-byte blocks, each memo ended by 0x1A
  kDbt4,  // .DBT: the block size in the header, each memo led by its length
  kFpt,   // .FPT: big-endian block size, each memo led by a type and a length
};

struct Layout {
  uint8_t version;  // byte 0 of the file
  Family family;
  MemoKind memo;
  uint8_t fixed_size;       // bytes before the first descriptor
  uint8_t descriptor_size;  // 16, 32 or 48
  uint8_t name_size;        // 11 or 32
  uint8_t type_at;          // within a descriptor
  uint8_t length_at;
  uint8_t decimals_at;
  uint8_t flags_at;   // Visual FoxPro's field flags, 0: none
  uint16_t backlink;  // bytes after the descriptors' end mark (Visual FoxPro)
  const char* what;   // "a Visual FoxPro table"
};

extern const Layout kLayouts[];
extern const size_t kLayoutCount;

// The layout of a version byte, or nullptr.
const Layout* layout_of(uint8_t version);

// Header fields of the 32-byte headers (all but dBASE II).
constexpr size_t kCountAt = 4;          // number of records, 32 bits
constexpr size_t kHeaderLengthAt = 8;   // 16 bits
constexpr size_t kRecordLengthAt = 10;  // 16 bits
constexpr size_t kDriverAt = 29;        // language driver / code page mark
// dBASE II: the count (16 bits) at 1, the record length at 6, a fixed
// header of 8 + 32 slots of 16 bytes + 1.
constexpr size_t kDbase2CountAt = 1;
constexpr size_t kDbase2RecordLengthAt = 6;
constexpr size_t kDbase2HeaderLength = 521;
constexpr int kDbase2Slots = 32;

// Visual FoxPro field flags.
constexpr uint8_t kFlagSystem = 0x01;    // a field of the system (_NullFlags)
constexpr uint8_t kFlagNullable = 0x02;  // has a bit in _NullFlags
constexpr uint8_t kFlagBinary = 0x04;

constexpr uint8_t kEndOfDescriptors = 0x0D;
constexpr uint8_t kEndOfData = 0x1A;
constexpr uint8_t kLiveRecord = ' ';

}  // namespace tolva::dbase
