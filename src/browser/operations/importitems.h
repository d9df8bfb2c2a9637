#pragma once
// Items arriving in a folder of the current album from outside the shown list:
// files dropped on the data pane or pasted as a file list, and items of the
// program's own clipboard block pasted there. The item transfer does the files
// and rows (and says why it refuses); the operation returns the folder's new
// top-level items, so that the shown list takes them without a reload.
#include "browser/operations/itemchanges.h"

#include <QPoint>
#include <QStringList>

struct ClipboardItemRecord;

namespace itemops {

// Imports the files into the folder node, always as copies. With a place the
// i-th file's cell goes to place + (20i, 20i - 40). inserted: the rows of the
// items it made, in the order they were made.
ItemChanges ImportFiles(
    const AlbumAccess& album, const FolderData& node, const QStringList& files, const QPoint* place);

// Copies the items of the records into the folder node (a stack with all its
// pages). inserted: the rows of the items it made, in the order they were made.
ItemChanges PasteItemRecords(
    const AlbumAccess& album, const FolderData& node, const QList<ClipboardItemRecord>& records);

} // namespace itemops
