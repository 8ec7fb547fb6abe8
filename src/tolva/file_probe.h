// Why a load or a save of a Linux file failed, in a user's words: tolva looks
// at the file (its first bytes, as the add-ins' faces read them: a dBASE
// table's version byte, a worksheet's beginning-of-file record), or at the
// sheet and the target's directory for a save, and says what the file is
// and what stopped it. The texts name no file; the caller puts the user's
// name before them.
#pragma once

#include <string>
#include <vector>

#include "addin/face.h"
#include "host/session.h"

namespace tolva {

// The extension of the last part of `path`, upper-cased with its dot
// (".WK1"), or "" when it has none.
std::string extension_of(const std::string& path);

// What the file at `path` is, when its first bytes name it ("a dBASE IV
// table with memos (version byte 0x8B)"); "" when they do not.
std::string describe_file(const std::string& path);

// Why the file at `path` cannot be opened for reading (the system's message,
// or that it is a directory); "" when it can be.
std::string unreadable_reason(const std::string& path);

// Why a load of `path` by the add-in for its extension failed, `record`
// what the load left (addin::last_load).
std::string load_refusal(const std::string& path, const addin::LoadRecord& record);

// Why a save of `cells` to `path` failed.
std::string save_refusal(const std::string& path, const host::SheetView& cells);

}  // namespace tolva
