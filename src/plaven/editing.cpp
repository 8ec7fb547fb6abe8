// The editing commands: deleting and pasting keys, renaming, splitting,
// joining, and cutting, copying and pasting whole macros; the help pages.
#include "pc/bios.h"
#include "plaven/editor.h"

namespace plaven {

Flow Editor::cmd_help() {
  return Flow::kGoOn;
}
Flow Editor::cmd_rename() {
  return Flow::kGoOn;
}
Flow Editor::cmd_split() {
  return Flow::kGoOn;
}
Flow Editor::cmd_join() {
  return Flow::kGoOn;
}
Flow Editor::cmd_cut() {
  return Flow::kGoOn;
}
Flow Editor::cmd_paste_macro() {
  return Flow::kGoOn;
}
Flow Editor::cmd_copy() {
  return Flow::kGoOn;
}
Flow Editor::cmd_delete() {
  return Flow::kGoOn;
}
Flow Editor::cmd_backspace() {
  return Flow::kGoOn;
}
Flow Editor::cmd_paste_keys() {
  return Flow::kGoOn;
}

}  // namespace plaven
