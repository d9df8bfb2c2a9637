/*
 * Stores a changed copy of the folder's row; the caller's stays.
 */
#include "browser/operations/folderdisplaymode.h"

#include "store/db/dbdatabase.h"

namespace itemops {

bool StoreFolderDisplayMode(CdbDatabase& db, const FolderData& folder, int mode)
{
    FolderData row = folder;
    // Flags 0x1D with mode 2 become 0x1A; mode 9 is cut to 1.
    row.ExtFlag = (row.ExtFlag & ~7u) | quint32(mode & 7);
    return db.UpdateFolder(row);
}

} // namespace itemops
