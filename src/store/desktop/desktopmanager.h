#pragma once
// The one desktop manager of the process: it owns the open album database, the
// registered albums, the current selection and the displayed folder's items.
// Nearly every feature asks it where things are: the current album, the selected
// folder, the disk path of a folder or an item.
//
// Album kinds: 274 local, 290 network, 322 removable (records.h: NK_*); albums
// are numbered from 1 within their kind. At most two album databases are open at
// once: the current one here, and one other through a CDesktopDBAccess.
#include "store/db/dbdatabase.h"
#include "store/records/itemarrays.h"
#include "store/records/records.h"
#include "store/records/siderows.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class CDaoBackgroundFlush;

// Results of CDesktopManager::GetFolderPath.
enum FolderPathResult : int {
    FP_OK = 0,
    FP_NO_GROUP = 2, // the node's kind belongs to no album group
    FP_NOT_REGISTERED = 3, // no album of the node's kind and number
    FP_NO_NODE = 4, // kind 0 or the search results
    FP_GROUP_ROOT = 5,
    FP_NOT_ALBUM = 6, // not of the album class
    FP_UNSAFE_PATH = 7, // the album root or the node's path cannot be joined safely
    FP_NO_MEDIUM = -1, // the medium was not found (not asked, or the prompt was cancelled)
};

class CDesktopManager
{
public:
    CDesktopManager();
    // Deletes the registrations and closes a database still open.
    virtual ~CDesktopManager();
    CDesktopManager(const CDesktopManager&) = delete;
    CDesktopManager& operator=(const CDesktopManager&) = delete;

    // The current album's database.
    CdbDatabase m_db;
    // Mount point (with a trailing "/") where the current removable medium was last
    // found; empty at first.
    QString m_strMediumRoot;

    // ---- albums ----

    // true when that album is the current album with its database open. The
    // selection goes to nothing and the item list is emptied whenever the album or
    // the search-target flag changes; a failure leaves no album current after
    // its message.
    bool OpenDesktop(int kind, int number, bool searchTarget);
    // With the flag set, OpenDesktop writes nothing to an album it finds as it
    // is: the user's connection row and the switch to the write-ahead log wait
    // for CompleteOpenWrites, which the start-up calls once the album is shown.
    void DeferOpenWrites(bool defer) { m_bDeferOpenWrites = defer; }
    // What the last open left to write; nothing when nothing was left. An
    // album that takes the write-ahead log is written without waiting for the
    // disk, and a worker flushes it (see WaitForOpenWrites); the window is
    // never held by a slow disk.
    void CompleteOpenWrites();
    // Waits for the flush of what CompleteOpenWrites wrote; true once it is on
    // the disk (also when nothing was written). Closing the album waits too.
    bool WaitForOpenWrites();
    // Closes the database; no album is current and the group root of the kind is
    // selected.
    void CloseDesktop(int kind);
    // Opens that album as OpenDesktop does and, when the open found the file
    // damaged and its repair left an album (repaired, sound, or the backup in
    // its place), opens it once more: true when it is then open. The repair
    // says what it did in its boxes and shows its progress window.
    bool OpenRepairing(int kind, int number, bool searchTarget);
    // The current album was closed for damage met while it was in use: it is
    // repaired and opened again, and the main view shows it.
    void ReopenAfterDamage();
    // With the flag set the album also becomes the search album.
    void SetCurrentDesktop(int kind, int number, bool searchTarget);
    // The current album (0, 0 when none); returns the search-target flag. Each
    // output may be null.
    bool GetCurrentDesktop(int* kind, int* number, bool* searchTarget = nullptr) const;
    void SetSearchDesktop(int kind, int number);
    void GetSearchDesktop(int* kind, int* number) const;

    // ---- selection ----

    // Selects the root node of the kinds 0, 273, 289, 321 or 32768; any other
    // kind does nothing.
    void SelectRoot(int kind);
    // Makes the node the selection. An album or folder node gets its folder row
    // (registered when missing); a search-results node, and any node while the
    // calendar is shown, gets the frame's search view setting instead. No filter
    // resets the filter.
    void SetSelection(const FolderData& node, const ItemFilterData* filter);
    void GetSelection(FolderData* node, ItemFilterData* filter) const;
    // The album or folder node selected last.
    void GetDesktopNode(FolderData* node) const;
    // true when the selected folder's row is gone (or the selection can have no
    // folder); a folder still there is selected again from its row.
    bool IsCurrentFolderGone();

    // ---- registered albums ----

    // Appends a copy of the entry to the list of its kind (274, 290 or 322) and
    // returns its index from 0; -1 for any other kind.
    int AddDesktopEntry(int kind, const DesktopEntry& entry);
    // The number of albums of the kind's group (16 local, 32 network, 64
    // removable); 0 for another group.
    int GetDesktopCount(int kind) const;
    // The entry of that group and number (1 to the count); null otherwise. It
    // stays valid until it is removed or the lists are freed.
    DesktopEntry* GetDesktopEntry(int kind, int number) const;
    // Removes album number of kind 274, 290 or 322 and deletes its local database
    // file; the albums after it move down by one. 0 when removed, 2 when there is
    // no such album.
    int RemoveDesktopEntry(int kind, int number);
    void FreeDesktopEntries();

    // ---- the data pane ----

    // Empties g_ItemArray.
    void ClearItemArray();
    // Redisplays the selection on the frame's main view, when it has one.
    void RefreshDataPane();

    // ---- thumbnail and position rows ----

    // Replace the item's thumbnail / position row in db by the record's; nothing
    // for ItemNo -1. The old row goes only together with the new one coming in.
    void StoreThumbnail(CdbDatabase* db, const ThumbData& thumb);
    void StoreThumbPos(CdbDatabase* db, const ThumbPosData& pos);
    // Puts the item's cell back at 0, 0.
    void ResetThumbPos(CdbDatabase* db, ThumbPosData pos);

    // ---- folder rows and disk paths ----

    // Finds the row of the node's Path (compared exactly) in db (null:
    // the current album's) and copies it into the node's row part; a missing row
    // is added unless noRegister. false on success; true on failure or when
    // missing and not added. A row that could not be added leaves the node with
    // FolderNo -1 and the database's text (kDbErrFolderPathTooLong for a path too
    // long to be stored).
    bool LookupFolder(CdbDatabase* db, FolderData& node, bool noRegister);
    // LookupFolder for many nodes with one read of the rows; a node left without a
    // row (noRegister, or a row that could not be added) gets FolderNo -1. true
    // when the rows cannot be read or a row could not be added.
    bool SyncFolderList(CdbDatabase* db, const QList<FolderData*>& nodes, bool noRegister);
    // DeleteFolder on db (null: the current album's).
    bool DeleteFolderRecord(CdbDatabase* db, qint32 folderNo);
    // The row of data.FolderNo in the current album (a missing row leaves the row
    // part as it was), with the node kind and album number of the current album.
    void CompleteFolderData(FolderData& data);
    // The disk path of a folder node, without a trailing "/" (FolderPathResult).
    // A removable medium is looked for among the mounted volumes by its serial;
    // with prompt set the user is asked to insert it. path may be null.
    int GetFolderPath(const FolderData& node, QString* path, bool prompt);
    // Disk path of the selected node / of the current album's root, with a
    // trailing "/"; "" when it cannot be resolved.
    QString GetSelectedFolderDir(bool prompt);
    QString GetCurrentAlbumDir(bool prompt);
    // The folder's disk path with a trailing "/"; a number without a row resolves
    // to the album root.
    bool GetFolderDirByNo(qint32 folderNo, QString* path, bool prompt);
    // true when the item, its folder's disk path (with a trailing "/") and, for an
    // item that is not a stack, its file exist. item may be null.
    bool GetItemFolder(qint32 itemNo, ItemData* item, QString* folderPath, bool prompt);
    // Deletes the rows of the album's folders that are gone from a local or
    // removable disk. Nothing is deleted while the album's root folder cannot be
    // reached; the user is told so.
    void PurgeMissingFolders(int kind, int number);

    // ---- work folders ----

    // Work folders below the per-user data folder, without a trailing "/"; each is
    // created when missing.
    QString GetTmpDir() const;
    // Empty when the folder is missing and cannot be created.
    QString GetLongTmpDir() const;
    QString GetCdBurnDir() const;
    QString GetSimrelDir() const;
    QString GetWallpaperDir() const;
    // The query picture of the similar-image search.
    QString GetSimrelQueryPath() const;

    // Empty "tmp" and then "LongTmpDir" (the folders stay).
    void ClearWorkDirs() const;
    void ClearCdBurnDir() const;
    void ClearSimrelDir() const;

private:
    using EntryList = std::vector<std::unique_ptr<DesktopEntry>>;
    EntryList* listOf(int kind);
    const EntryList* listOf(int kind) const;
    bool openFailed();
    bool findMedium(const DesktopEntry& entry, bool prompt);
    // The row's node kind in the current album: the album kind for the root row,
    // its folder kind otherwise.
    int currentNodeKind(const FolderData& row) const;

    int m_nCurKind = 0;
    int m_nCurNo = 0;
    bool m_bSearchTarget = false;
    bool m_bDeferOpenWrites = false;
    // The open album is to take the write-ahead log once its writes are done.
    bool m_bLogPending = false;
    // The flush of what CompleteOpenWrites wrote.
    std::unique_ptr<CDaoBackgroundFlush> m_openFlush;
    int m_nSearchKind = 0;
    int m_nSearchNo = 0;
    FolderData m_curNode;
    FolderData m_desktopNode;
    ItemFilterData m_filter;
    EntryList m_localEntries;
    EntryList m_networkEntries;
    EntryList m_removableEntries;
};

extern CDesktopManager g_DesktopManager;
// The displayed folder's items.
extern CItemPtrArray g_ItemArray;
