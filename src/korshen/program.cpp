// KORSHEN's description for the add-in runtime: its signature, the two
// extensions it takes (the one that matched gives the worksheet kind: .WKS
// 1, .WK1 2), the 17 service slots it copies, its own memory, and its load
// and save routines.
#include "korshen/program.h"

#include "korshen/face.h"
#include "korshen/reader.h"
#include "korshen/writer.h"

namespace korshen {
namespace {

const char* const kNames[] = {".WKS", ".WK1"};

constexpr uint8_t kServiceSlots = 17;

const addin::Program kProgram = {
    .name = "KORSHEN",
    .signature = "TSR TLVSHT - RT Omsel RNWB, Inc",
    .maker_lines = nullptr,
    .maker_line_count = 0,
    .names = kNames,
    .name_count = 2,
    .name_size = 4,
    .service_slots = kServiceSlots,
    .key_file = false,
    .options = nullptr,
    .option_count = 0,
    .default_option = 0,
    .own_size = kOwnReaderEnd,
    .load = load_worksheet,
    .save = save_worksheet_file,
    .face = &face(),
};

}  // namespace

const addin::Program& program() {
  return kProgram;
}

}  // namespace korshen
