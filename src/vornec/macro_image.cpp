#include "vornec/macro_image.h"

#include <strings.h>

#include "pc/dos.h"

namespace vornec {

Status MacroImage::begin_image(RunContext& run) {
  fill_ = 0;
  length_field_ = 0;
  record_open_ = false;
  return emit_word(run, MAC_SIGNATURE);
}

Status MacroImage::emit_word(RunContext& run, uint16_t word) {
  // The buffer always has room for this store: the fill position never
  // stays at MAC_BUFFER_SIZE.
  put_word(bytes_ + fill_, word);
  fill_ += 2;
  if (fill_ >= MAC_BUFFER_SIZE) return error_exit(run, "Macro file is too big");
  return Status::kOk;
}

Status MacroImage::begin_record(RunContext& run, KeyCode key) {
  if (record_open_) VORNEC_TRY(close_record(run));
  VORNEC_TRY(emit_word(run, key));
  length_field_ = fill_;
  VORNEC_TRY(emit_word(run, 0));
  record_open_ = true;
  return Status::kOk;
}

Status MacroImage::close_record(RunContext& run) {
  put_word(bytes_ + length_field_, static_cast<uint16_t>(fill_ - length_field_));
  record_open_ = false;
  return emit_word(run, END_WORD);
}

Status MacroImage::finish_image(RunContext& run) {
  if (record_open_) VORNEC_TRY(close_record(run));
  return emit_word(run, END_WORD);
}

Status write_macro_file(RunContext& run, const MacroImage& image) {
  char name[NAME_CAPACITY];
  name_with_extension(run.options.source_name, EXT_MAC, name);
  // A source named like the backup (KEYS.BAK) would be deleted to make room
  // for the old macro file: then the old macro file is simply replaced.
  // Otherwise an old macro file that could not be moved aside (the old
  // backup could not be deleted, or the rename failed) would be lost by
  // creating the new one over it: it is left as it was.
  if (strcasecmp(run.options.backup_name, run.options.source_name) != 0 &&
      !make_backup(run, name)) {
    return error_exit(run, "Cannot create macro file");
  }
  pc::dos::Result created = pc::dos::create(name, 0);
  if (!created.ok()) return error_exit(run, "Cannot create macro file");
  uint16_t handle = static_cast<uint16_t>(created.value);
  uint16_t count = static_cast<uint16_t>(image.size());
  pc::dos::Result written = pc::dos::write(handle, image.data(), count);
  if (!written.ok()) {
    (void)pc::dos::close(handle);
    return error_exit(run, "Error in writing macro file");
  }
  if (written.value < count) {
    (void)pc::dos::close(handle);
    return error_exit(run, "Disk full error");
  }
  if (!pc::dos::close(handle).ok()) return error_exit(run, "Error in closing macro file");
  return Status::kOk;
}

}  // namespace vornec
