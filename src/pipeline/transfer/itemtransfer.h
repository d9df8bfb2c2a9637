#pragma once
// Copying and moving items that the user drops or pastes onto a folder of an
// album: from the program's own item references (the private clipboard format)
// or, for a shell file drop, by importing each dropped file.
//
// One side of every transfer of items is the current album. An item goes with
// its file, its database rows (thumbnail, position, text, annotations) and its
// side files (EXIF XML, kept first version, features); a stack goes with all
// its pages. The rows are written first and the files moved or copied after,
// and a failed file operation takes the new rows back, so a failure never
// leaves an item whose file is elsewhere or a file that no item names.
//
// These work on g_DesktopManager; the windows they need (the copy progress
// dialog, the data pane's duplicate command) come from a host that the shell
// registers. The substitute host shows no dialog and skips a duplicate.
#include "platform/seams/seams.h"
#include "store/records/records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class CdbDatabase;
class CItemPtrArray;
class ICopyProgress;
class IImportProgress;
struct ClipboardItemRecord;

// Results of the per-item steps.
enum TransferResult : int {
    TR_DONE = 0, // done, or nothing to do
    TR_SKIP = 1, // this item was skipped (a message may have been shown); the next one follows
    TR_STOP = 2, // the whole operation stops
};

// What the transfers need of the windows above the pipeline.
class IItemTransferHost
{
public:
    static constexpr const char* kSeamName = "IItemTransferHost";
    static IItemTransferHost& Substitute();
    virtual ~IItemTransferHost() = default;
    // The copy progress dialog, owned by the main frame and shown; null for none.
    virtual ICopyProgress* ShowCopyProgress() = 0;
    virtual void CloseCopyProgress(ICopyProgress* dlg) = 0;
    // The import progress dialog of a shell file drop; null for none.
    virtual IImportProgress* ShowImportProgress() = 0;
    virtual void CloseImportProgress(IImportProgress* dlg) = 0;
    // The entries the browser shows (none without a browser): an item copied
    // into the folder that holds them is duplicated from its entry.
    virtual const CItemPtrArray& ShownItems() = 0;
    // The data pane duplicates the entry at `index` of ShownItems(): TR_DONE, or
    // TR_STOP when it failed; TR_SKIP when there is no data pane to do it.
    virtual int DuplicateEntry(ICopyProgress* dlg, int index) = 0;
};

// Copies (move false) or moves the items of a private-format block into the
// destination folder node. false when it went through the records or stopped
// in the middle of a transfer (the records done so far stay done); true when it
// was refused before any transfer of the record in hand.
bool DropItemsOnFolder(const FolderData& dest, const QByteArray& block, bool move);
// The same for records already read from a block.
bool DropItemRecordsOnFolder(const FolderData& dest, const QList<ClipboardItemRecord>& records, bool move);

// Imports the dropped files into the destination folder node; folders are
// refused. With a point the i-th file's thumbnail goes to (x + 20i, y + 20i - 40).
// false when it went through the names; true when it refused the drop.
bool DropFilesOnFolder(const FolderData& dest, const QStringList& names, bool move, bool atPoint, int x,
    int y, FolderData* parentNode);

// One record; 0, 1 or 2.
int TransferDroppedItem(ICopyProgress* dlg, const ClipboardItemRecord& record, CdbDatabase* sourceDb,
    CdbDatabase* destDb, const FolderData& source, const FolderData& dest, bool move);
// A copy into the item's own folder, done by the data pane while that folder is shown.
int DuplicateDroppedItem(ICopyProgress* dlg, const ClipboardItemRecord& record, CdbDatabase* sourceDb,
    qint32 sourceFolderNo, const QString& title, const QString& ext);
// Look the item up by name in the source folder, then move or copy it.
int TransferItemWithinAlbum(ICopyProgress* dlg, const ClipboardItemRecord& record, CdbDatabase* db,
    qint32 sourceFolderNo, qint32 destFolderNo, const QString& title, const QString& ext, QString sourcePath,
    QString destPath, bool move);
int TransferItemAcrossAlbums(ICopyProgress* dlg, const ClipboardItemRecord& record, CdbDatabase* sourceDb,
    CdbDatabase* destDb, qint32 sourceFolderNo, qint32 destFolderNo, const QString& title, const QString& ext,
    QString sourcePath, QString destPath, bool move);
// Moves or copies item `itemNo` (a stack with all its pages) and its file(s).
int MoveOrCopyItemWithinAlbum(bool move, ICopyProgress* dlg, CdbDatabase* db, QString sourcePath,
    qint32 itemNo, qint32 destFolderNo, QString destPath);
int MoveOrCopyItemAcrossAlbums(bool move, ICopyProgress* dlg, CdbDatabase* sourceDb, QString sourcePath,
    qint32 itemNo, CdbDatabase* destDb, qint32 destFolderNo, QString destPath);
