// KORCELT's face in tolva (addin/face.h): its one format, why a file it
// could not load was refused, and the fields its loads drop.
#pragma once

#include "addin/face.h"

namespace korcelt {

// The fields of a line beyond the sheet's last column.
extern const addin::LossKind kFieldsDropped;
// The fields longer than the field buffer, cut to labels.
extern const addin::LossKind kFieldsCut;

const addin::Face& face();

}  // namespace korcelt
