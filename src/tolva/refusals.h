// Why a load or a save of a session failed, in the words tolva convert uses:
// the system's message for a file that cannot be opened, what the file is
// and why the add-in refused it, or that no add-in took the request. The
// texts name no file; the caller puts the name before them.
#pragma once

#include <cstddef>
#include <string>

#include "host/session.h"

namespace tolva {

// After a failed load of `path`; `requests_before` is the count of the
// session's host requests before it (a request the stand-in answered
// itself means no add-in took the file).
std::string load_failure(const host::Session& s, const std::string& path, size_t requests_before);
// After a failed save of the session's sheet to `path`.
std::string save_failure(const host::Session& s, const std::string& path, size_t requests_before);

}  // namespace tolva
