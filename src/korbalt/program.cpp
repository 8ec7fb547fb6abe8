// KORBALT on the add-in runtime: recognises the thirteen data file names,
// and imports; a save request for one of them is refused.
#include "korbalt/program.h"

#include "korbalt/face.h"
#include "korbalt/importer.h"
#include "korbalt/layouts.h"

namespace korbalt {
namespace {

const addin::Program kProgram = {
    .name = "KORBALT",
    .signature = "TSR KORBALT - RNWB, Inc",
    .maker_lines = nullptr,
    .maker_line_count = 0,
    .names = kNames,
    .name_count = kLayoutCount,
    .name_size = kNameSize,
    .service_slots = 19,
    .key_file = true,
    .options = nullptr,
    .option_count = 0,
    .default_option = 0,
    .own_size = kOwnSize,
    .load = import_file,
    .save = nullptr,
    .face = &face(),
};

}  // namespace

const addin::Program& program() {
  return kProgram;
}

}  // namespace korbalt
