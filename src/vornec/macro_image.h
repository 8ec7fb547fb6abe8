// The macro image: the macro file as the compiler builds it in memory, and
// the writer that saves it.
//
// The image is a fixed 4096-byte buffer and a fill position. It grows one
// word at a time; the word whose store brings the fill position to 4096
// stops the run with "Macro file is too big", so the largest image saved is
// 4094 bytes. Nothing is written to disk until the whole source compiled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vornec/frame.h"
#include "vornec/key_tables.h"
#include "vornec/macro_file.h"
#include "vornec/status.h"

namespace vornec {

class MacroImage {
 public:
  // Empties the image, no record open, and appends kMacSignature.
  Status begin_image(RunContext& run);
  // Stores one word, low byte first.
  Status emit_word(RunContext& run, uint16_t word);
  // Closes the open record, if any, then appends the key and a placeholder
  // for the record's length field.
  Status begin_record(RunContext& run, KeyCode key);
  // Fills in the open record's length and appends its terminator.
  Status close_record(RunContext& run);
  // Closes the open record, if any, and appends the end word.
  Status finish_image(RunContext& run);

  bool record_open() const { return record_open_; }
  const uint8_t* data() const { return bytes_; }
  size_t size() const { return fill_; }

 private:
  uint8_t bytes_[kMacBufferSize] = {};
  size_t fill_ = 0;
  size_t length_field_ = 0;
  bool record_open_ = false;
};

// Saves the image as the macro file beside the source (its extension MAC),
// keeping an existing one under the backup name. Failures: "Cannot create
// macro file" (also when an existing macro file could not be moved aside: it
// is then left as it was), "Error in writing macro file", "Disk full error"
// (a short write), "Error in closing macro file".
Status write_macro_file(RunContext& run, const MacroImage& image);

}  // namespace vornec
