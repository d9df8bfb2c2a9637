#pragma once
// Deleting items: their files go to the bin after the user confirms, and the
// rows follow the files. A single item's file with its ".txt" companion; a
// stack's pages' files with theirs. An item whose file stayed keeps its rows
// (and its place in the views).
#include "browser/operations/itemchanges.h"

namespace itemops {

inline const QString kDeleteCaption = QStringLiteral("データの削除");

// When the bin refuses a file, the files still there are named in a message and
// only the items whose files went are deleted.
// removed: the items whose rows went. stopped: a folder could not be reached,
// a stack's pages could not be read, or no file went (declined). A failed row
// deletion is in failed and in the message "データの削除に失敗しました。" with
// the database's error. A stack that lost only some pages' files keeps the
// others: changed holds its row as it is now, or, when it was dissolved, the
// folder is to be read again.
ItemChanges DeleteItems(const AlbumAccess& album, const std::vector<ItemData>& items);

} // namespace itemops
