#pragma once
// The few columns of a folder's item rows that a command moving the folder's
// files needs: which file each row names, where it stands in its stack and its
// date. A folder of thousands of items read through the item cursor built a
// field value for every column of every row before the command could start.
#include <QList>

class CdbDatabase;
struct ItemData;

// Every item row of the folder, top-level items and stack pages alike, in the
// order of their numbers. Each record holds ItemNo, FolderNo, MotherItemNo,
// PageNo, ItemType, Title and Ext (in display form) and ItemDateTime; its other
// fields keep their defaults. The list keeps the room it was given. false
// with the database's error text when the read fails.
[[nodiscard]] bool ReadFolderFileRows(CdbDatabase& db, qint32 folderNo, QList<ItemData>& rows);
