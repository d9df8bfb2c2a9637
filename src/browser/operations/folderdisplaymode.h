#pragma once
// The display mode an album folder remembers in its folder row (the low three
// bits of its extended flags), read back when the folder is shown again.
#include "store/records/records.h"

class CdbDatabase;

namespace itemops {

// The folder's row keeps the mode; its other flags stay. false when the row
// could not be written (the folder then only forgets its remembered mode).
bool StoreFolderDisplayMode(CdbDatabase& db, const FolderData& folder, int mode);

} // namespace itemops
