#include "korcelt/program.h"

#include "korcelt/cdf.h"
#include "korcelt/face.h"

namespace korcelt {
namespace {

// The list holds the one extension twice.
const char* const kNames[] = {".CDF", ".CDF"};

const addin::Program kProgram = {
    .name = "KORCELT",
    .signature = "TSR KORCELT - RNWB, Inc",
    .maker_lines = nullptr,
    .maker_line_count = 0,
    .names = kNames,
    .name_count = 2,
    .name_size = 4,
    .service_slots = 19,
    .key_file = false,
    .options = nullptr,
    .option_count = 0,
    .default_option = 0,
    .own_size = kOwnSize,
    .load = load,
    .save = save,
    .face = &face(),
};

}  // namespace

const addin::Program& program() {
  return kProgram;
}

}  // namespace korcelt
