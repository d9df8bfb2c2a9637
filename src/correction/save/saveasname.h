#pragma once
// The name a corrected picture is saved under as a new item: the proposal, the
// checks of a typed name, what the name meets in the folder, and the new
// item's row. Operations of the current album; the save-as dialog asks the
// user between them.
#include "browser/operations/itemchanges.h"
#include "correction/save/correctedsave.h"
#include "store/records/records.h"

#include <QString>

// The first free name in the folder (given with a trailing "/"):
// title + "のコピー", then title + "のコピーその2", "のコピーその3" … (a file or
// a folder of that name takes it).
QString ProposeCopyName(const QString& folder, const QString& title, const QString& ext);

// The refusal of a typed name, "" when it may be used: first an empty name
// and the characters no file name may hold; then, once the name is known not
// to be a folder's, the length and the other rules of a file name. tooLong is
// set for a name that is too long (the dialog brings the main window up
// first).
QString CheckSaveAsNameChars(const QString& name);
QString CheckSaveAsNameRules(const QString& name, const QString& ext, bool* tooLong = nullptr);

// What the typed name meets in the item's folder.
enum class SaveAsTarget {
    Free, // no item and no file of that name
    Self, // the item itself: a plain overwrite when the user agrees
    OtherItem, // another item whose file is there: replaced when the user agrees
    StaleItem, // another item whose file is missing: its row goes
    FileOnly, // a file that no item names: replaced when the user agrees
    Folder, // a folder of that name: refused
    Unknown, // the folder cannot be examined
    Failed, // the album cannot be asked
};
struct SaveAsTargetCheck {
    SaveAsTarget kind = SaveAsTarget::Failed;
    qint32 itemNo = 0; // the other item
};
SaveAsTargetCheck ClassifySaveAsTarget(
    const ItemData& item, const QString& folder, const QString& name, const QString& ext);

// Registers the copy of the item under the name: a new row with the item's
// texts and thumbnail, and the save-as request for it. A stale item of that
// name loses its row. false when the row cannot be made (nothing is left
// behind then).
struct SaveAsRegistration {
    bool ok = false;
    SaveAsRequest request;
    ItemChanges changes;
};
SaveAsRegistration RegisterSaveAsCopy(
    const ItemData& item, const QString& name, const QString& ext, const SaveAsTargetCheck& target);
