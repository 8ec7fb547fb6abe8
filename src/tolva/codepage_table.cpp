// The code pages tolva converts, and the language-driver bytes of dBASE
// tables with the code page each names.
#include "tolva/codepage_table.h"

#include <iterator>

namespace tolva {

// First entry: the default. `driver` is the byte written into a dBASE
// table saved with that code page (ISO 8859-1 has no byte of its own;
// Windows 1252, which holds all its letters, stands for it).
const CodePageInfo kCodePages[] = {
    {"cp437", "437 ibm437 dos", nullptr, 0x01},
    {"cp850", "850 ibm850", "CP850", 0x02},
    {"cp852", "852 ibm852", "CP852", 0x64},
    {"cp866", "866 ibm866", "CP866", 0x65},
    {"cp865", "865 ibm865", "CP865", 0x66},
    {"cp861", "861 ibm861", "CP861", 0x67},
    {"cp857", "857 ibm857", "CP857", 0x6B},
    {"cp737", "737 ibm737", "CP737", 0x6A},
    {"cp860", "860 ibm860", "CP860", 0x24},
    {"cp863", "863 ibm863", "CP863", 0x1C},
    {"cp1250", "1250 windows1250", "CP1250", 0xC8},
    {"cp1251", "1251 windows1251", "CP1251", 0xC9},
    {"cp1252", "1252 windows1252 ansi", "CP1252", 0x03},
    {"cp1253", "1253 windows1253", "CP1253", 0xCB},
    {"cp1254", "1254 windows1254", "CP1254", 0xCA},
    {"latin1", "latin-1 iso88591 l1", "ISO-8859-1", 0x03},
    // No language-driver byte names UTF-8: a table saved in it gets none.
    {"utf-8", "utf8 65001", "UTF-8", 0x00},
};
const size_t kCodePageCount = std::size(kCodePages);

// Language-driver bytes of dBASE and FoxPro tables (the ones that name a
// code page above).
const DriverCodePage kDrivers[] = {
    {0x01, "cp437"},  {0x02, "cp850"},  {0x03, "cp1252"}, {0x08, "cp865"},  {0x09, "cp437"},
    {0x0A, "cp850"},  {0x0B, "cp437"},  {0x0D, "cp437"},  {0x0E, "cp850"},  {0x0F, "cp437"},
    {0x10, "cp850"},  {0x11, "cp437"},  {0x12, "cp850"},  {0x14, "cp850"},  {0x15, "cp437"},
    {0x16, "cp850"},  {0x17, "cp865"},  {0x18, "cp437"},  {0x19, "cp437"},  {0x1A, "cp850"},
    {0x1B, "cp437"},  {0x1C, "cp863"},  {0x1D, "cp850"},  {0x1F, "cp852"},  {0x22, "cp852"},
    {0x23, "cp852"},  {0x24, "cp860"},  {0x25, "cp850"},  {0x26, "cp866"},  {0x37, "cp850"},
    {0x40, "cp852"},  {0x57, "cp1252"}, {0x58, "cp1252"}, {0x59, "cp1252"}, {0x64, "cp852"},
    {0x65, "cp866"},  {0x66, "cp865"},  {0x67, "cp861"},  {0x6A, "cp737"},  {0x6B, "cp857"},
    {0x86, "cp737"},  {0x87, "cp852"},  {0x88, "cp857"},  {0xC8, "cp1250"}, {0xC9, "cp1251"},
    {0xCA, "cp1254"}, {0xCB, "cp1253"},
};
const size_t kDriverCount = std::size(kDrivers);

}  // namespace tolva
