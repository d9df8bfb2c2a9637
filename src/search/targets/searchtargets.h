#pragma once
// The items a similar-image or a blur search looks at: the work items of its
// targets, walked one by one, and the picture file of each that a search can
// read. Both searches decide alike which targets they look at.
#include <QString>
#include <functional>

class CdbDatabase;
struct ItemData;

// Hands each work item of the open walk (CdbDatabase::FirstSearchWorkItem) to
// visit until it answers false, then closes the walk. False when an item
// could not be read; those before it were visited.
bool VisitSearchWorkItems(CdbDatabase& db, const std::function<bool(ItemData&)>& visit);

// The file of a target a search can read: an unencrypted picture whose folder
// is found without asking for a medium. False, the path left empty, for any
// other item.
bool SearchTargetPicture(const ItemData& item, QString* path);
