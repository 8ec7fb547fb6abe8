// KORSHEN's face in tolva (addin/face.h): its two formats with the rows
// their spreadsheets show and the functions they hold, the signatures of
// the Lotus family, and why a worksheet was refused.
#pragma once

#include "addin/face.h"

namespace korshen {

const addin::Face& face();

}  // namespace korshen
