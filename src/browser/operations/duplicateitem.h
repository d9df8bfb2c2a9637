#pragma once
// Duplicating an item into its own folder: its file (or a stack's pages' files)
// copied under the first free copy name ("のコピー", "のコピーその2" ...) and its
// rows after them.
#include "browser/operations/itemchanges.h"

class ICopyProgress;

namespace itemops {

inline const QString kDuplicateCaption = QStringLiteral("データの複製");

struct DuplicateOptions {
    // A stack's shown page is copied as a single item.
    bool onePage = false;
    // How many items a folder may hold.
    int folderItemLimit = 0;
    // Shows the item and the file being copied and offers a cancel; may be null.
    ICopyProgress* progress = nullptr;
};

// inserted: the copy's row. stopped: a batch of duplicates is to end here (the
// user cancelled, the folder is full or cannot be reached, the name is too
// long, or a row or file could not be made; the message says which, and no
// copy stays behind). A source file that is not there is told and the batch
// goes on.
ItemChanges DuplicateItem(const AlbumAccess& album, const ItemData& item, const DuplicateOptions& options);

// The rows of a copy whose file the caller writes as newTitle.ext (the source's
// extension when ext is empty), in the source's folder: the source's item,
// thumbnail, text and annotation rows copied, the position reset so that the
// copy is placed anew. No file is touched. inserted: the copy's row. A row that
// cannot be made leaves none of the copy's rows behind: stopped, the source in
// failed.
ItemChanges RegisterItemCopy(
    CdbDatabase& db, const ItemData& source, const QString& newTitle, const QString& ext);

} // namespace itemops
