#pragma once
// Keeping an album folder's rows in step with its files on disk. Other programs
// may add, delete or rename the files of an album folder; the folder check
// removes the items whose file has gone (with their EXIF side file), writes a
// missing EXIF side file of a registered JPEG again, registers picture and video
// files that have no item yet (thumbnail, position, date, optional side text)
// and registers a disk folder that has no folder row yet.
//
// Rule that outranks the listing: an item whose file is still on disk is never
// removed because the listing left it out (a name beyond the list's room, a link,
// a kind the listing does not cover). The one exception is a file that has
// become multi-page: such a file is not an item of its own, and its item goes.
//
// These are the desktop manager's members; they are free functions here so that
// the pipeline owns them, and they work on g_DesktopManager's current album.
//
// Result convention: true stops the whole synchronisation (cancelled, a folder
// that cannot be resolved, the limit reached, a failed spool import).
#include "platform/datetime/oledatetime.h"
#include "store/exif/exifxml.h"
#include "store/records/records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <climits>
#include <deque>
#include <span>
#include <vector>

class IRefreshProgress;

// Item types whose thumbnail is made again when the file's time differs from the
// stored thumbnail time: text, web page or mail, picture and video.
bool IsRefreshableItemType(int itemType);

// The folder and every folder below it on disk; progress must be given.
bool RefreshFolderTree(IRefreshProgress* progress, FolderData& node);

// One folder. progress may be null (no texts, no cancel). On return the node
// holds the folder's row when the folder could be found or registered.
bool CheckFolderChanges(IRefreshProgress* progress, FolderData& node);
// The same leaving the box of a folder at its limit to the caller: its text
// goes to *limitMessage instead.
bool CheckFolderChanges(IRefreshProgress* progress, FolderData& node, QString* limitMessage);

// The check in its three steps, for a caller that reads the disk away from the
// window's thread: PrepareFolderCheck and the Apply steps work on the album and
// run on its thread, ScanFolderCheck reads only the disk and may run on any
// thread (with a null progress there). CheckFolderChanges is the three in a row.
enum class FolderCheckStep {
    Next, // go on with the next step
    Done, // nothing (more) to do: the check found the folder as it is
    Stop, // CheckFolderChanges' true: stop the synchronisation
};

// What the check reads of the album before the disk: the folder's row and
// directory, and its items' rows.
struct FolderCheckPlan {
    FolderData folder;
    QString path;
    QString sideFolder;
    QString prefix;
    int limit = 0;
    // A deque: a big folder's rows, read a part at a time, are never moved as
    // more come in.
    std::deque<ItemData> items;
    // Where a read of the rows a slice at a time goes on: the last row read, in
    // the order of the folder's index (mother item, then item number).
    qint32 readMother = INT32_MIN;
    qint32 readItem = INT32_MIN;
    bool itemsRead = false;
    // The album's database file, whose absence tells that the album's disk is
    // not there (empty on a removable medium); and whether the disk was looked
    // at already, or is left to the scan.
    QString albumFile;
    bool diskLookedAt = true;
};

// What the disk said: the items to remove, the side files to write again and
// the files to register, in the order they were listed.
struct FolderCheckScan {
    struct Removal {
        ItemData item;
        bool evenIfThere = false; // a second row for a file, or a file that has become multi-page
    };
    struct SideFile {
        ItemData item;
        ExifPictureInfo info;
    };
    std::vector<Removal> removed;
    std::vector<SideFile> sideFiles;
    QStringList added;

    bool IsEmpty() const { return removed.empty() && sideFiles.empty() && added.isEmpty(); }
};

// Resolves the folder (registering its row when missing; the node takes it) and
// reads its items.
FolderCheckStep PrepareFolderCheck(IRefreshProgress* progress, FolderData& node, FolderCheckPlan* plan);
// PrepareFolderCheck in parts, for a caller that keeps the window answering
// while a big folder's rows are read: the folder alone first (its items left
// unread), then the items up to `rows` at a time, each part in its own turn of
// the event loop. ReadFolderCheckItems says Next while rows are left, Done once
// all are in the plan and Stop when the album could not be read (the check then
// ends: a check without the rows would take every file for a new one).
FolderCheckStep PrepareFolderCheckFolder(IRefreshProgress* progress, FolderData& node, FolderCheckPlan* plan);
// The same leaving the look at the disk (is the folder there?) to the scan, for
// a caller on the window's thread that scans on a worker.
FolderCheckStep PrepareFolderCheckFolder(
    IRefreshProgress* progress, FolderData& node, FolderCheckPlan* plan, bool lookAtDisk);
FolderCheckStep ReadFolderCheckItems(FolderCheckPlan* plan, int rows);
// Lists the folder and compares it with the plan's items. When *stop becomes
// true (from any thread: the check is no longer wanted), the scan ends where
// it is with Stop and an empty scan.
FolderCheckStep ScanFolderCheck(IRefreshProgress* progress, const FolderCheckPlan& plan,
    FolderCheckScan* scan, const std::atomic<bool>* stop = nullptr);
// Writes the side files and removes the items of the scan; an item whose file
// came back since the scan keeps its row. The numbers removed go to *removed.
bool ApplyFolderCheckRemovals(
    const FolderCheckPlan& plan, const FolderCheckScan& scan, QList<qint32>* removed);
// The same for a part of the scan's side files and removals, read where they lie.
bool ApplyFolderCheckRemovals(const FolderCheckPlan& plan,
    std::span<const FolderCheckScan::SideFile> sideFiles, std::span<const FolderCheckScan::Removal> removals,
    QList<qint32>* removed);
// The rows alone of a part of the scan's removals, for a check whose files are
// looked at on a worker: no file is looked at again (the scan found them gone a
// moment ago) and no side file is deleted; those of the numbers removed (in
// *removed) are the caller's to delete once the removal is committed.
void RemoveFolderCheckRows(std::span<const FolderCheckScan::Removal> removals, QList<qint32>* removed);
// The folder's item count, as AddNewFolderFiles takes it.
int FolderCheckItemCount(const FolderCheckPlan& plan);

// Registers one file of the folder at folderPath (no trailing "/") as a new item.
// name is the file's name as found on disk; upperName the same in upper case
// (shown in the progress text only). count is the folder's item count, raised
// for every file that passes the limit test. thumbFlag goes to
// MakeItemThumbnail. outItem / outThumb (may be null) receive the new records.
// A folder at its limit is told in a box; with limitMessage given, the box's
// text goes there instead, for a caller that shows it once its work has ended.
bool AddNewFolderFiles(IRefreshProgress* progress, QString prefix, FolderData& node, QString folderPath,
    QString name, QString upperName, int& count, int limit, int thumbFlag, ItemData* outItem,
    ThumbData* outThumb, QString* limitMessage = nullptr);

// A new file of the folder looked at away from the album's thread: everything
// its registration reads of the file and makes from it (its kind, its shooting
// date or file date, its thumbnail, its EXIF side file and its side text), so
// that registering it on the album's thread only writes rows. Examined on any
// thread; registered, in the order the files were listed, on the album's.
struct ExaminedFile {
    enum class Outcome {
        Skip, // no item: AddNewFolderFiles' false without a row
        Register, // the rows below
        NoThumbnail, // counted against the limit, then left out: no thumbnail could be made
        Direct, // registered by AddNewFolderFiles itself on the album's thread (a spool file)
    };
    QString name;
    Outcome outcome = Outcome::Skip;
    ItemData item; // Title, Ext, ItemType and ExtFlag
    COleDateTime date; // the shooting date, else the file's date
    bool hasThumb = false;
    ThumbData thumb;
    bool hasSideFile = false;
    ExifXmlDocument sideFile;
    bool hasText = false;
    QString text;
};
// kindOnly: the folder has no room left, and only whether the file would be an
// item is asked (no thumbnail, date or side file is made). quickTimeReady is the
// program's flag, read on the album's thread.
ExaminedFile ExamineNewFolderFile(
    const QString& folderPath, const QString& name, int thumbFlag, bool quickTimeReady, bool kindOnly);
// The rows of an examined file (Outcome Register or NoThumbnail), with
// AddNewFolderFiles' limit test and result. The side file, when one is to be
// written, goes to *sideFile with the new item's number in *sideItemNo: the
// caller writes it once the rows are committed.
bool RegisterExaminedFile(const ExaminedFile& file, FolderData& node, const QString& folderPath, int& count,
    int limit, ItemData* outItem, QString* limitMessage, qint32* sideItemNo, ExifXmlDocument* sideFile);
// Writes a side file made by ExamineNewFolderFile for the item beside the album
// database at dbPath.
bool WriteExaminedSideFile(const QString& dbPath, qint32 itemNo, const ExifXmlDocument& doc);

// The display name of a folder in the progress texts: the album folder and the
// folder's Path, or "(" + the medium's label + ")" + Path on a removable medium.
QString FolderDisplayName(const FolderData& node);
