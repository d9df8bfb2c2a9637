#pragma once
// One open album database: the object carries one member per statement the
// program runs on an album. This part is the object itself: opening with its
// damage handling, the user's connection row, closing, and the upkeep of the file
// (compaction with its backup copy, repair, upgrade of the older schema).
//
// Conventions every member keeps:
//  - A failure of the database layer never leaves a member: its text becomes
//    m_strError ("MemoryException" when memory ran out) and the member returns
//    false (0 for a count). Checks of a member's own set their own text.
//  - No member shows a message box, except OpenDatabase.
//  - Statements that must hold together run in one transaction, rolled back on
//    failure.
//  - Texts enter statements and rows only in stored form (store/db/storedtext.h),
//    and always as bound parameters.
//  - Cursors (the First/Next/End members): a First member opens its member
//    recordset (the list view: its rows, see dbviewrows.h) as a snapshot; a Next member fails with
//    kDbErrFirstNotRun while it is closed; an End member closes it. The item-class cursors refuse a second
//    First with kDbErrFirstAlreadyRun.
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoexception.h"
#include "store/db/dbrecordsets.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class CdbViewRows; // store/db/dbviewrows.h

inline const QString kDbErrFirstAlreadyRun = QStringLiteral("すでにFirstが実行されています。");
inline const QString kDbErrFirstNotRun = QStringLiteral("Firstが実行されていません。");
inline const QString kDbErrMemory = QStringLiteral("MemoryException");
// A folder path longer than a stored text holds: cut, it would no longer name
// its folder.
// Told when the album's file is found damaged, before it is repaired.
inline const QString kDbDamagedText
    = QStringLiteral("管理ファイルが何らかの原因で壊れました。復旧作業を行います。");
inline const QString kDbErrFolderPathTooLong
    = QStringLiteral("フォルダのパスが長すぎるため、このフォルダは登録できません。");

class CdbDatabase : public CDaoDatabase
{
public:
    CdbDatabase();
    ~CdbDatabase() override; // closes the database when it is still open

    // The database user in stored form: the computer name, ":" and the login name.
    QString m_strUserName;
    // The ID of this user's Connection row.
    qint32 m_nUserID = 0;
    // Full paths of the album's per-user local database and of the album database.
    QString m_strLocalPath;
    QString m_strPath;

    // The cursors of the First/Next/End members: made, unopened, by a successful
    // OpenDatabase and destroyed by CloseDatabase.
    std::unique_ptr<CdbFolderRecordset> m_pFolderRS; // folders
    std::unique_ptr<CdbItemRecordset> m_pItemRS; // items
    std::unique_ptr<CdbViewRows> m_pView; // the rows of the item list view
    std::unique_ptr<CdbItemTextRecordset> m_pItemTextRS; // items with their texts
    std::unique_ptr<CdbNoRecordset> m_pNoRS; // numbers

    bool m_bQuiet = false;
    // The last failure's text.
    QString m_strError;

    // Opens the album database at path exclusively for this process, brings an
    // older schema up to date and writes the user's connection row. true when all
    // of that succeeded. Shows the message boxes (caption "管理ファイル") of a file
    // in use elsewhere, of a file that cannot be opened, and of the damage
    // handling: a damaged file is repaired, or replaced by its backup copy, or set
    // aside as path + ".bkbk"; it is never deleted, and the result is false until
    // the user opens the album again. Only a file that is no database or is
    // damaged (found by the open, or met while the album was in use and marked)
    // takes that path; any other failure changes nothing. Every failure leaves
    // the database closed and, but for missing paths and a missing version row,
    // says why in a box.
    // quiet: no text for missing files.
    [[nodiscard]] bool OpenDatabase(
        const QString& userName, const QString& localPath, const QString& path, bool quiet);
    // Opens the album database at path only to read it: shared, without the
    // connection row and without holding the file, for a look at the rows of an
    // album that is not the current one. No message, repair or upgrade: false
    // (closed) whenever the file is not one the full open would take as it is
    // (missing, marked damaged, an older version, a journal or log left to fold
    // in, held by another connection), and the caller opens it fully instead.
    [[nodiscard]] bool OpenForReading(const QString& path);
    // Removes this user's lock and connection rows and closes the database. The
    // database is closed in any case; false when a row could not be removed.
    // A database opened only to read is closed as it is.
    [[nodiscard]] bool CloseDatabase();
    // With the flag set, the next OpenDatabase leaves the user's connection row
    // (and the release of the locks an earlier session left) to
    // CompleteOpenWrites: an open that finds the album as it is then writes
    // nothing, so that nothing is flushed before the album is shown.
    void SetDeferOpenWrites(bool defer) { m_bDeferOpenWrites = defer; }
    [[nodiscard]] bool OpenWritesPending() const { return m_bOpenWritesPending; }
    // Writes what the open left; nothing when nothing is left. false when the
    // writes failed (the text in m_strError); the album stays open either way.
    bool CompleteOpenWrites();
    // Whether the last failure's text is the engine's full-disk one.
    [[nodiscard]] bool LastErrorIsDiskFull() const;
    // Deletes this user's ItemLock and FolderLock rows / ItemLock rows only.
    [[nodiscard]] bool ReleaseAllLocks();
    [[nodiscard]] bool ReleaseItemLocks();
    // true when the file opens shared and its ItemLock and SysEnv tables can be
    // read (on a database object of its own; this one is not touched).
    [[nodiscard]] bool TestDatabase(const QString& path);
    // How a repair of an album's file ended, and the items it could not keep.
    enum class RepairEnd {
        Sound, // nothing to repair; the file is as it was
        Repaired, // the salvage took the file's place
        BackupUsed, // the backup held more and took the file's place
        SetAside, // nothing could be kept; the file is set aside, none in its place
        Stopped, // stopped by the user; the file is as it was, still marked
        Failed, // the text in m_strError; the file is as it was, still marked
    };
    struct RepairReport {
        RepairEnd end = RepairEnd::Failed;
        qsizetype lostCount = 0; // items whose rows neither file kept
        QStringList lostNames; // their file names, as far as either file knows them
        QStringList rebuilt; // tables whose rows came from the album template
        QStringList rebuiltFolders; // folders whose rows were made again from the disk
    };
    RepairReport m_lastRepair;
    // What follows when damage met while the album is in use has closed it:
    // called from the event loop once the failing call has returned. Without
    // one, the damage box is shown and the next open repairs the file.
    void SetDamageFollowUp(std::function<void()> followUp) { m_damageFollowUp = std::move(followUp); }
    // Set by a caller that opens the album again itself once a repair has put
    // a sound file in its place: the boxes then ask for no restart.
    void SetReopenAfterRepair(bool reopen) { m_bReopenAfterRepair = reopen; }
    // The message that tells the user which items were lost.
    static QString LostItemsText(const RepairReport& report);
    // The message that tells the user which information the repair rebuilt
    // from the album template, and which folder rows from the folders on the
    // disk; empty when none was.
    static QString RebuiltText(const RepairReport& report);
    // Repairs a closed album database file as the open does when it finds the
    // file damaged, without a message: the file and its log are only read; the
    // salvage is written to a file of its own and takes the file's place only
    // when it holds at least as many items as the backup, the backup otherwise;
    // the damaged file is set aside as path + ".bkbk", never deleted. A sound
    // file, and one nothing can be read of while no backup is there, stay as
    // they are. The salvage runs on a thread of its own while the repair's
    // progress window keeps the user-interface thread alive. true when a sound
    // album is under path afterwards; m_lastRepair tells how.
    [[nodiscard]] bool RepairDatabaseFile(const QString& path);

    // Compacts the closed album database at path and keeps the file as it was in
    // path + ".bk" (replacing an older copy). The file is checked first, and
    // whatever fails, a whole database stays under path and the older backup
    // stays until the new one is complete.
    [[nodiscard]] bool CompactDesktopDB(const QString& path);
    // Repairs a closed database file another program left behind, opens it
    // shared, and brings its schema to version 3. true when it was repaired,
    // opened and found with a version row.
    [[nodiscard]] bool RepairDesktopDB(const QString& path);
    // On the open database: an older schema (application version "1.0") gains
    // the shake and defocus columns at -1; the version becomes 3; the items
    // without an EXIF block are re-dated from their files. All of it or nothing:
    // a failure rolls every change back, so the next open tries again.
    [[nodiscard]] bool UpgradeDatabase();

    // The album database path this object was opened with.
    QString GetItemDataFolder() const { return m_strPath; }

    // ---- folder and item rows ----

    // The records these members take are declared in store/records/records.h. Texts go
    // into rows in stored form and come back in display form.

    // Folder rows (FolderMST): the album's root row (Desktop set, empty Path) and
    // one row per registered folder, by its path relative to the album root
    // ("/" between the parts). Only the row part of a FolderData is read or
    // written.
    // data.FolderNo becomes the new row's number. A path too long to be stored
    // whole is refused with kDbErrFolderPathTooLong (UpdateFolder too).
    [[nodiscard]] bool AddFolder(struct FolderData& data);
    // Writes every column of the row part into the row of data.FolderNo.
    [[nodiscard]] bool UpdateFolder(const struct FolderData& data);
    // The folder's row and its items' rows, with all that hangs off those items
    // (thumbnail, position, text and annotation rows): all of it or nothing.
    [[nodiscard]] bool DeleteFolder(qint32 folderNo);
    // data.FolderNo names the row; the rest of the row part is read.
    [[nodiscard]] bool GetFolder(struct FolderData& data);
    // data.Path names the row (exactly, as the file system compares names); an
    // empty path reads the album's root row. FolderNo is read too.
    [[nodiscard]] bool GetFolderByPath(struct FolderData& data);
    // The folder cursor: one First member (which ends a walk still open),
    // NextFolder until end, EndFolder. The root row and the folders directly
    // below it; every row; the rows whose path matches a pattern; every row in
    // the order of the paths.
    [[nodiscard]] bool FirstTopFolder();
    [[nodiscard]] bool FirstFolder();
    // Pattern: "*" any run of characters, "?" one character, "#" one digit,
    // "[...]" one character of the set ("a-z" a range), "[!...]" one character
    // outside it; case counts. Text taken from a path goes through
    // EscapeFolderPattern first, as in EscapeFolderPattern(path) + "/*".
    [[nodiscard]] bool FirstFolderLike(const QString& pattern);
    [[nodiscard]] bool FirstFolderByPath();
    // At the end: data.FolderNo -1 and end true, again on every call until
    // EndFolder.
    [[nodiscard]] bool NextFolder(struct FolderData& data, bool& end);
    [[nodiscard]] bool EndFolder();
    // Every folder row, each handed to visit until it returns false; the walk
    // is closed however it ends. False when the walk could not start or a row
    // could not be read: the rows visited before stay visited.
    [[nodiscard]] bool ForEachFolder(const std::function<bool(const struct FolderData&)>& visit);
    // The same walk in the order of the paths, so that a folder comes before
    // the folders below it.
    [[nodiscard]] bool ForEachFolderByPath(const std::function<bool(const struct FolderData&)>& visit);
    // The text with each character that a folder pattern reads as a wildcard
    // ("*", "?", "#", "[") made to stand for itself.
    static QString EscapeFolderPattern(const QString& text);

    // Item rows (ItemMST): single items, stacks (ItemType 1, PageNo = the page
    // shown) and their pages (MotherItemNo = the stack, PageNo 1 to n).
    // Bits of the UpdateItem mask.
    enum UpdateItemMask : unsigned {
        UPD_TITLE = 0x1, // Title and Ext
        UPD_TYPE = 0x2,
        UPD_DATE = 0x4,
        UPD_EXTFLAG = 0x8,
        UPD_CURPAGE = 0x10, // the page a stack shows; refused for any other type
        UPD_CREATOR = 0x100,
        UPD_COMMENT = 0x200,
        UPD_BLUR = 0x400, // TebureLen, TebureAngle and PinbokeRadius
    };
    // A top-level item that is no stack; item.ItemNo becomes the new number,
    // MotherItemNo and PageNo 0.
    [[nodiscard]] bool AddItem(struct ItemData& item);
    // The item and, for a stack, its pages, with every row that hangs off them
    // (thumbnail, position, text and annotation rows): all of it or nothing. A
    // number without a row deletes nothing and succeeds.
    [[nodiscard]] bool DeleteItem(qint32 itemNo);
    // item.ItemNo names the row; a stack's PageCount is its number of pages.
    [[nodiscard]] bool GetItem(struct ItemData& item);
    // Writes the fields the mask selects into the row of item.ItemNo; FolderNo,
    // MotherItemNo and a page's PageNo are never changed here.
    [[nodiscard]] bool UpdateItem(unsigned mask, const struct ItemData& item);
    // Page pageNo of the stack, its ItemNo included; page.PageCount stays.
    [[nodiscard]] bool GetStackPage(qint32 stackNo, qint32 pageNo, struct ItemData& page);
    // The item cursor: one First member, NextItem until end, EndItem. A second
    // First while a walk is open is refused. Every row of a folder; its
    // top-level rows; the items with ExtFlag above 0 (encrypted files); the
    // pages of a stack in page order.
    [[nodiscard]] bool FirstFolderItem(qint32 folderNo);
    [[nodiscard]] bool FirstFolderTopItem(qint32 folderNo);
    [[nodiscard]] bool FirstFlaggedItem();
    [[nodiscard]] bool FirstStackPage(qint32 stackNo);
    // At the end: item.ItemNo -1 and end true, again on every call until
    // EndItem. A stack comes with its PageCount.
    [[nodiscard]] bool NextItem(struct ItemData& item, bool& end);
    [[nodiscard]] bool EndItem();
    // Single items and pages of the folder; stacks do not count.
    [[nodiscard]] bool CountFolderItems(qint32 folderNo, int& count);
    // Whether any item of the album, in any folder, is of that type; stops at
    // the first one found.
    [[nodiscard]] bool HoldsItemOfType(qint32 itemType, bool& holds);
    // Single items and pages of all folders that the filter selects: mode 0
    // counts 0; a mode outside 0 to 4 fails without a text; an empty list
    // fails. Extensions match without regard to the case of ASCII letters.
    [[nodiscard]] bool CountFilterItems(const struct ItemFilterData& filter, int& count);
    // The single item or page of the folder whose file is title + "." + ext,
    // matched exactly. Not found: found false, itemNo 0.
    [[nodiscard]] bool FindItemByName(
        qint32 folderNo, const QString& title, const QString& ext, bool& found, int& itemNo);
    // The stack of the folder with that title, ASCII letters matching in either
    // case. Not found: found false, itemNo 0.
    [[nodiscard]] bool FindItemByTitle(qint32 folderNo, const QString& title, bool& found, int& itemNo);
    // The stack's number of pages; 0 also on a failure.
    int CountStackPages(qint32 stackNo);

    // Stacks. Each member changes all its rows or none.
    // A new stack in stack.FolderNo whose pages are the given items in their
    // order (a given stack brings all its pages and goes); it shows page 1. The
    // record gets the new ItemNo, ItemType 1, an empty Ext, MotherItemNo 0,
    // PageNo 1 and its PageCount. Fewer than two numbers: false without a text.
    [[nodiscard]] bool MakeStack(const qint32* itemNos, int count, struct ItemData& stack);
    // The pages become top-level items of the stack's folder; the stack row goes.
    [[nodiscard]] bool DissolveStack(qint32 stackNo);
    // Takes the page the stack shows (RemoveStackPage) or the given page
    // (RemoveStackItem) out of the stack; the stack goes on showing the page it
    // showed, or the one that follows the removed page, or the new last page. A
    // stack of two pages is dissolved instead, and dissolved is set.
    [[nodiscard]] bool RemoveStackPage(qint32 stackNo, bool& dissolved);
    [[nodiscard]] bool RemoveStackItem(qint32 stackNo, qint32 pageItemNo, bool& dissolved);
    // Entry i is the new number of the page now numbered i + 1. The entries must
    // be 1 to count, each once, and count the stack's number of pages.
    [[nodiscard]] bool ReorderStackPages(qint32 stackNo, int count, const qint32* newPageNos);

    // Moving and copying an item's rows to another folder of the album; a stack
    // takes its pages along, pageTitles giving their new titles in page order (a
    // page without an entry keeps its title). Titles in display form.
    // The item keeps its number; a page moved alone to another folder leaves its
    // stack and arrives as a top-level item.
    [[nodiscard]] bool MoveItemToFolder(
        qint32 itemNo, qint32 folderNo, const QString& newTitle, const QStringList* pageTitles);
    // Moves many items that are no stacks to one folder, each under its new
    // title (display form), in one statement; an item the statement does not
    // cover (a stack, a page, no such row) takes MoveItemToFolder on its own.
    // In one transaction: false on the first failure, every row as before.
    struct ItemMove {
        qint32 itemNo = 0;
        QString title;
        qint32 folderNo = 0; // MoveItemsToFolders: the item's folder
    };
    [[nodiscard]] bool MoveItemsToFolder(qint32 folderNo, const QList<ItemMove>& items);
    // The same with each item's own folder: items bound for many folders in
    // one statement.
    [[nodiscard]] bool MoveItemsToFolders(const QList<ItemMove>& items);
    // New rows under new numbers, with copies of the thumbnail, text, annotation
    // and position rows; a copied stack's pages point to the new stack, and a
    // page copied alone becomes a top-level item.
    [[nodiscard]] bool CopyItemRecords(qint32 sourceNo, qint32 folderNo, const QString& newTitle,
        const QStringList* pageTitles, int& newItemNo);

    // ---- end of folder and item rows ----

    // ---- lists, side rows, sorted lists, search tables ----

    // The records these members take are declared in store/records/records.h,
    // store/siderows.h and store/services/textsearchdata.h.

    // Item list views: the top-level entries of a folder, of the search result
    // (SearchHit), the pages of one stack, or the non-stack items of all folders
    // that a filter selects. One First member, NextViewItem until the end flag,
    // then EndView. A folder or search entry that is a stack comes with its page
    // count, the largest page thumbnail size and its shown (current) page, read
    // in step from two lists ordered by stack number. The rows are those of the
    // First member's time; a failed First leaves no view open.
    // With the thumbnail's bytes, NextViewItem also fills the ThumbData of the
    // entry's thumbnail and of a stack's shown page, read in the same pass.
    [[nodiscard]] bool FirstFolderView(qint32 folderNo, bool withThumbData = false);
    // The folder view of some of the folder's top-level entries: those of the
    // numbers, in the order given (numbers no longer in the folder are left
    // out); for a folder listed a part at a time.
    [[nodiscard]] bool FirstFolderViewOf(qint32 folderNo, std::span<const qint32> numbers);
    [[nodiscard]] bool FirstSearchView();
    [[nodiscard]] bool FirstStackView(qint32 stackNo);
    // false, without a text, for mode 0, a mode outside 1 to 4 or an empty list.
    [[nodiscard]] bool FirstFilterView(const struct ItemFilterData& filter);
    // The shown-page outputs are written for a stack only. At the end: item
    // ItemNo 0 and atEnd true, again on every call until EndView.
    [[nodiscard]] bool NextViewItem(struct ItemData& item, struct ThumbData& thumb, bool& hasThumb,
        struct ThumbPosData& pos, bool& hasPos, struct ItemData& page, struct ThumbData& pageThumb,
        bool& hasPageThumb, bool& atEnd);
    [[nodiscard]] bool EndView();
    // One page of a stack with its thumbnail header; false, without a text, when
    // there is no such page.
    [[nodiscard]] bool GetStackPageView(
        qint32 stackNo, qint32 pageNo, struct ItemData& page, struct ThumbData& thumb, bool& hasThumb);
    // One page of a stack with its whole thumbnail, bytes included.
    [[nodiscard]] bool GetStackPageThumb(
        qint32 stackNo, qint32 pageNo, struct ItemData& page, struct ThumbData& thumb, bool& hasThumb);
    // The largest thumbnail width and height among the stack's pages; 0 x 0 when
    // none has a thumbnail.
    [[nodiscard]] bool GetStackThumbSize(qint32 stackNo, qint32& cx, qint32& cy);

    // Thumbnail rows (ThumbMST), at most one per item.
    [[nodiscard]] bool AddThumbnail(const struct ThumbData& thumb);
    [[nodiscard]] bool DeleteThumbnail(qint32 itemNo);
    // Mask: 0x4 the date, 0x2 the size, 0x8 the picture bytes. false, without a
    // text, when the item has no row.
    [[nodiscard]] bool UpdateThumbnail(const struct ThumbData& thumb, quint32 mask);
    // thumb.ItemNo names the item. No row: found false, size 0 x 0, no bytes.
    [[nodiscard]] bool GetThumbnail(struct ThumbData& thumb, bool& found);
    [[nodiscard]] bool HasThumbnail(qint32 itemNo, bool& has);
    // Position rows (ThumbPos) of the cells in the thumbnail pane.
    [[nodiscard]] bool AddThumbPos(const struct ThumbPosData& pos);
    [[nodiscard]] bool DeleteThumbPos(qint32 itemNo);
    // Changes the item's row, or adds it when there is none.
    [[nodiscard]] bool SetThumbPos(const struct ThumbPosData& pos);
    // pos.ItemNo names the item. No row: found false, pos unchanged.
    [[nodiscard]] bool GetThumbPos(struct ThumbPosData& pos, bool& found);
    // Moves many cells in one transaction; an item without a row is passed over.
    [[nodiscard]] bool MoveThumbPos(const struct ThumbPosData* positions, int count);

    // Text rows (TextMST): one free text per item; an empty text deletes the row.
    [[nodiscard]] bool SetItemText(const struct ItemTextData& text);
    [[nodiscard]] bool DeleteItemText(qint32 itemNo);
    // text.ItemNo names the item. No row: found false, text unchanged.
    [[nodiscard]] bool GetItemText(struct ItemTextData& text, bool& found);
    [[nodiscard]] bool HasItemText(qint32 itemNo, bool& has);
    // Annotation rows (AnnMST): one line per annotation. AddAnnotations adds all
    // lines or none; GetAnnotations gives them back in the order they were added.
    [[nodiscard]] bool AddAnnotations(const struct ItemAnnotations& annotations);
    [[nodiscard]] bool DeleteAnnotations(qint32 itemNo);
    [[nodiscard]] bool GetAnnotations(struct ItemAnnotations& annotations);

    // Sorted item numbers on the number cursor m_pNoRS. Sort mask: 0x1 title and
    // extension, 0x2 date, title and extension, 0x4 similarity (hits only), 0x8
    // shake strength (hits only), the first bit set deciding; 0x1000 descending
    // (with 0x1 and 0x2). Items whose keys are all equal keep the order of their
    // numbers.
    [[nodiscard]] bool FirstSortedFolderItems(qint32 folderNo, int sortMask);
    // The numbers of the folder's top-level items (stacks included) in one go,
    // in the order of the sort mask as above, or of their numbers for a mask
    // without a title or date order: a folder shown a part at a time knows
    // every place from the start.
    [[nodiscard]] bool ListFolderEntryNumbers(qint32 folderNo, int sortMask, std::vector<qint32>* numbers);
    // The items (pages of stacks included, stacks not) dated within the filter's
    // range, whatever its mode.
    [[nodiscard]] bool FirstSortedDateItems(const struct ItemFilterData& filter, int sortMask);
    [[nodiscard]] bool FirstSortedHits(int sortMask);
    // At the end: itemNo 0 and atEnd true.
    [[nodiscard]] bool NextSortedItem(qint32* itemNo, bool* atEnd);
    [[nodiscard]] bool EndSortedItems();
    // Appends the day number (the whole days of the date) of every distinct
    // item date from..to, stacks left out, in date order. false without days.
    [[nodiscard]] bool GetItemDates(const COleDateTime& from, const COleDateTime& to, QList<quint32>* days);
    // How many items (pages of stacks included, stacks not) each day of
    // from..to holds, by day number, added to the counts; a day without items
    // gets no entry. One read for the whole range.
    [[nodiscard]] bool CountItemsPerDay(
        const COleDateTime& from, const COleDateTime& to, QHash<quint32, int>* counts);

    // Search work tables: SearchWork holds the candidates of the search step
    // being run, SearchHit the result of the last search. Every change of several
    // statements runs in one transaction.
    [[nodiscard]] bool ClearSearchHits();
    int CountSearchWork();
    // The items of one folder that the text search's conditions select.
    [[nodiscard]] bool FillSearchWork(const struct TextSearchData& criteria, qint32 folderNo);
    // The previous hits that still match; SearchHit emptied.
    [[nodiscard]] bool NarrowSearchWork(const struct TextSearchData& criteria);
    // Adds, marked 0, the stacks of the pages that are hits and all pages of the
    // stacks that are hits.
    [[nodiscard]] bool AddStackRelativesToHits();
    // The candidates with their texts, on m_pItemTextRS, by folder.
    [[nodiscard]] bool FirstSearchText();
    [[nodiscard]] bool NextSearchText(struct ItemData& item, struct ItemTextData& text, bool& atEnd);
    [[nodiscard]] bool EndSearchText();
    // What the text search matches a candidate on: its number, its kind and its
    // texts in display form.
    struct SearchTextRow {
        qint32 ItemNo = 0;
        qint32 ItemType = 0;
        QString Title, Ext, Creator, Comment;
    };
    // Hands the candidates to `each` in the order of FirstSearchText, reading
    // only what the match needs: with criteria, the items of folderNo that
    // FillSearchWork would choose, without filling SearchWork; without, the
    // items of SearchWork. The same row object is reused from one call to the
    // next. `each` answers false to stop; false when the album cannot be read.
    [[nodiscard]] bool ForEachSearchText(const struct TextSearchData* criteria, qint32 folderNo,
        const std::function<bool(const SearchTextRow&)>& each);
    [[nodiscard]] bool AddSearchHit(qint32 itemNo);
    // The same for many items in their order, a few hundred rows a statement
    // (a statement each made most of a big search's writing). A failure keeps
    // the hits before the one that failed, as adding them one by one would.
    [[nodiscard]] bool AddSearchHits(const QList<qint32>& itemNos);
    // Candidates of a similar-image or blur search; SearchHit emptied after they
    // were taken (they may come from it).
    [[nodiscard]] bool FirstSimilarTargets(const struct SearchTargetData& target);
    // The candidates on the item cursor m_pItemRS, by folder.
    [[nodiscard]] bool FirstSearchWorkItem();
    [[nodiscard]] bool NextSearchWorkItem(struct ItemData& item, bool& atEnd);
    [[nodiscard]] bool EndSearchWorkItems();
    [[nodiscard]] bool AddSimilarityHit(qint32 itemNo, double similarity);
    [[nodiscard]] bool AddBlurHit(qint32 itemNo, double shake, double defocus);
    // Candidates of the favourites search: every item of the folders.
    [[nodiscard]] bool FirstFavoriteTargets(const QList<quint32>& folderNos);
    [[nodiscard]] bool FirstFavoriteItem();
    [[nodiscard]] bool NextFavoriteItem(struct ItemData& item, bool& atEnd);
    [[nodiscard]] bool EndFavoriteItems();
    // A hit with a similarity of at least percent / 100; a hit with a shake
    // strength above the threshold. false also on an error.
    [[nodiscard]] bool IsSimilarHit(qint32 itemNo, int percent);
    [[nodiscard]] bool IsBlurHit(qint32 itemNo, int threshold);
    [[nodiscard]] bool ItemExists(qint32 itemNo);

    // ---- end of lists, side rows, sorted lists, search tables ----

    // Runs a member's statements under the conventions above: body returns the
    // member's result; a database or memory failure becomes m_strError and false.
    // A failure that finds the file damaged also closes the database: the layer
    // has marked the file, and its next OpenDatabase takes the damage path.
    template <class Body> [[nodiscard]] bool Guarded(Body&& body);
    // The same inside one transaction: committed when body returns true, rolled
    // back when it returns false or fails.
    template <class Body> [[nodiscard]] bool GuardedTrans(Body&& body);

private:
    struct OpenFailure {
        long code = 0;
        QString text;
    };
    enum class OpenCheck { Ok, NoVersionRow, Damaged, Failed };
    // The open's steps after the file was opened: the version row, the upgrade
    // and the connection row.
    OpenCheck prepareOpened();
    // Whether a repaired file passes the open's reads; leaves it closed.
    [[nodiscard]] bool checkRepaired(const QString& path);
    // Closes the database after a damage was met (the layer has marked the file).
    void closeDamaged();
    void noteFailure(const CDaoException& e);
    // The open proper: the layer's exclusive open and a first read of the version
    // table, which finds a damaged file that the open alone lets through.
    std::optional<OpenFailure> openExclusive(const QString& path);
    [[nodiscard]] bool recoverDamagedFile(const QString& path);
    // The repair of both the open's damage path (opening) and RepairDatabaseFile,
    // on a worker behind the repair's progress window.
    RepairReport runRepair(const QString& path, bool opening);
    // The repair itself, on a connection of its own (this object's).
    RepairReport repairAlbumFile(const QString& path, bool opening, DaoSalvageControl* control);
    // Adds the thumbnail header index to an album made before it.
    void addHeaderIndex();
    void registerConnection();
    bool m_bDeferOpenWrites = false;
    bool m_bOpenWritesPending = false;
    std::function<void()> m_damageFollowUp;
    bool m_bReopenAfterRepair = false;
    void createCursors();
    // Opens the list view on the rows read fills in; false, without opening it,
    // when read returns false.
    [[nodiscard]] bool openView(const std::function<bool(CdbViewRows&)>& read, bool withThumbData);
    void destroyCursors();
    // The folder the items' files lie under; nothing when it cannot be reached.
    std::optional<QString> redatingRoot();
    void redateItems();
    void rollbackQuietly();
};

template <class Body> bool CdbDatabase::Guarded(Body&& body)
{
    try {
        return body();
    } catch (const CDaoException& e) {
        noteFailure(e);
    } catch (const CMemoryException&) {
        m_strError = kDbErrMemory;
    }
    return false;
}

template <class Body> bool CdbDatabase::GuardedTrans(Body&& body)
{
    bool begun = false;
    try {
        m_pWorkspace->BeginTrans();
        begun = true;
        if (!body()) {
            rollbackQuietly();
            return false;
        }
        m_pWorkspace->CommitTrans();
        return true;
    } catch (const CDaoException& e) {
        if (begun)
            rollbackQuietly();
        noteFailure(e);
    } catch (const CMemoryException&) {
        if (begun)
            rollbackQuietly();
        m_strError = kDbErrMemory;
    }
    return false;
}
