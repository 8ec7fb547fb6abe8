#include "vornec/macro_image.h"

#include "linux_files/temporary.h"
#include "pc/dos.h"

namespace vornec {

Status MacroImage::begin_image(RunContext& run) {
  fill_ = 0;
  length_field_ = 0;
  record_open_ = false;
  return emit_word(run, kMacSignature);
}

Status MacroImage::emit_word(RunContext& run, uint16_t word) {
  // The buffer always has room for this store: the fill position never
  // stays at kMacBufferSize.
  put_word(bytes_ + fill_, word);
  fill_ += 2;
  if (fill_ >= kMacBufferSize) return error_exit(run, "Macro file is too big");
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
  return emit_word(run, kEndWord);
}

Status MacroImage::finish_image(RunContext& run) {
  if (record_open_) VORNEC_TRY(close_record(run));
  return emit_word(run, kEndWord);
}

Status write_macro_file(RunContext& run, const MacroImage& image) {
  char name[kNameCapacity];
  name_with_extension(run.options.source_name, kExtMac, name);
  // The new file is written whole under a name of its own first; only then
  // does it take the place of an old macro file, which becomes the backup.
  char temp[kTempPathCapacity];
  pc::dos::Result created = create_output_temporary(name, temp);
  if (!created.ok()) return error_exit(run, "Cannot create macro file");
  uint16_t handle = static_cast<uint16_t>(created.value);
  uint16_t count = static_cast<uint16_t>(image.size());
  pc::dos::Result written = pc::dos::write(handle, image.data(), count);
  const char* failure = nullptr;
  if (!written.ok()) {
    failure = "Error in writing macro file";
  } else if (written.value < count) {
    failure = "Disk full error";
  }
  const bool closed = pc::dos::close(handle).ok();
  if (failure == nullptr && !closed) failure = "Error in closing macro file";
  if (failure != nullptr) {
    linux_files::discard_temporary(temp);
    return error_exit(run, failure);
  }
  // An old macro file that cannot be moved aside is left as it was.
  if (!install_output(run, temp, name)) return error_exit(run, "Cannot create macro file");
  return Status::kOk;
}

}  // namespace vornec
