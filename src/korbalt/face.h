// KORBALT's face in tolva (addin/face.h): its data files, and why one was
// refused (its key file not beside it).
#pragma once

#include "addin/face.h"

namespace korbalt {

extern const addin::LossKind kRecordsMissing;

const addin::Face& face();

}  // namespace korbalt
