#pragma once
// What an item operation did, for its caller to apply: the items whose rows
// changed (as they are stored now), the items removed and added, the messages
// the user is to see, and the items the operation could not do. An operation
// never touches a window or the shown item list itself; ApplyItemChanges makes
// the list follow, and the views follow the list.
#include "store/records/records.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

class CdbDatabase;
class CItemPtrArray;

struct ItemMessage {
    QString text;
    QString caption;
    unsigned flags = 0; // the message-box flags
};

// Where a command puts an item it inserts in a view whose cells stand where
// they are put: the top centre of the item's cell, in the view's content.
struct ItemPlace {
    qint32 itemNo = 0;
    QPoint anchor;
};

struct ItemChanges {
    // The rows as stored after the operation.
    std::vector<ItemData> changed;
    // Items whose picture (file or thumbnail) changed; they may also be in changed.
    QList<qint32> pictureChanged;
    QList<qint32> removed;
    // New items, shown after the present ones.
    std::vector<ItemData> inserted;
    // The places a command gives inserted items (a stack where its first page
    // stood, a page right after its stack). With places, the views are arranged
    // by where their cells stand (reading order), not by the sort in force, so
    // that the places hold.
    std::vector<ItemPlace> places;
    // With places: the cells that stand nowhere yet are first put in rows below
    // the placed ones.
    bool placeUnplaced = false;
    std::vector<ItemMessage> messages;
    QList<qint32> failed;
    // Nothing was done: the operation stopped before its first change (the user
    // declined, or a folder could not be reached).
    bool stopped = false;
    // The folder has to be read again: a change the list cannot take entry by
    // entry (a stack dissolved by the disk's state, for one).
    bool reload = false;

    bool IsEmpty() const
    {
        return changed.empty() && pictureChanged.isEmpty() && removed.isEmpty() && inserted.empty();
    }
    // A later step's changes join these, in order.
    void Append(const ItemChanges& later);
};

// The album an operation works on: its database and the directory of a folder
// by number (with a trailing "/"; false when it cannot be reached).
struct AlbumAccess {
    CdbDatabase& db;
    std::function<bool(qint32 folderNo, QString* dir)> folderDir;
};

// The current album; prompt lets a removable medium be asked for.
AlbumAccess CurrentAlbumAccess(bool prompt);

// The message that tells the user that a batch's rows were lost (its commit
// failed), with the database's error text.
ItemMessage BatchLostMessage(const CdbDatabase& db, const QString& caption);

// A run of saves notes what it did as it goes: the items whose picture it
// wrote (pictureChanged), the items it added (inserted, with their rows as
// registered) and the items it removed, a later step possibly removing an item
// an earlier one added. This is what the shown list is to take at the end of the
// run: the rows as stored now for the written items it shows, the new items
// (not removed again) whose folder it shows, and the removed items.
ItemChanges SettleRunChanges(CdbDatabase& db, const CItemPtrArray& shown, const ItemChanges& run);

// The shown entries follow the changes: changed entries take their new rows,
// removed ones go, inserted ones are appended. Items that are not shown are
// passed over.
void ApplyItemChanges(CItemPtrArray& items, const ItemChanges& changes);
