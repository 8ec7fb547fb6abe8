// The constants of SHA-256: the round constants and the initial hash value.
#pragma once

#include <cstdint>

namespace tolva::archive {

extern const uint32_t kSha256Rounds[64];
extern const uint32_t kSha256Initial[8];

}  // namespace tolva::archive
