// KORDAVE's face in tolva (addin/face.h): its format, the signatures of the
// dBASE family, why a table was refused (by its head, and by the status
// the load left), what a load did not keep (deleted records, memo texts)
// and the rules a sheet breaks for a save.
#pragma once

#include "addin/face.h"

namespace kordave {

extern const addin::LossKind kDeletedRecords;
extern const addin::LossKind kMemoTexts;

const addin::Face& face();

}  // namespace kordave
