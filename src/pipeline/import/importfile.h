#pragma once
// The one way into an album: one outside file becomes one item of a folder (one
// item per page for a multi-page picture or a spool file). The kind of the file
// decides the route; the item row, the stored file, the position, thumbnail, text
// and date of the item follow in that order.
//
// Every page is one database transaction, committed only after the item's file
// is in place under its final name: a page that fails, or a process killed in the
// middle of one, leaves neither a row without its file nor half an item.
//
// This is the desktop manager's import; it is a free function here so that the
// pipeline owns it.
#include <QPoint>
#include <QString>

class CdbDatabase;
class IImportProgress;
struct FolderData;
struct ItemData;
struct ThumbData;

// Results of ImportFile.
enum ImportFileResult : int {
    IMPORT_FAILED = -1, // failed or cancelled: stop; rows of the failing page are gone
    IMPORT_REFUSED = 0, // refused before anything was written (message shown): go on
    IMPORT_DONE = 1,
};

// Imports sourcePath into the folder at folderPath (ending in "/") whose row is
// *folder, writing every row into db.
//  - progress may be null; a caller importing many files passes the same one.
//  - outItem, outThumb (may be null) receive the new item's records when the file
//    had one page.
//  - sourcePath becomes the MHT file's path when a web page was converted.
//  - folderPath and *folder become the date folder's in a date-sorted import
//    (overrideDateSort ? dateSort : the preference KankyoImportDate); then
//    *outFolderCreated tells whether the date folder was made by this call.
//  - itemName: title "." extension of the new item; null takes the file's name.
//  - thumbPos: the item's cell in the thumbnail pane (one-page files only).
//  - isScan: a scanned page, turned by the scan preference and saved again.
//  - itemText: the item's text row, when not empty.
//  - in a run of imports (CImportRun), when neither outItem nor outThumb is
//    asked for, a one-page file's thumbnail may be made while the next file is
//    imported: a file whose thumbnail then fails is refused by the run (the same
//    message, its row and files gone) after IMPORT_DONE was returned for it.
//  - parentNode: the destination's node; may be null. Everything the import reads
//    or writes (annotations, a video's file, the EXIF side file) belongs to the
//    album of db, whichever album is current and whatever node is passed.
int ImportFile(CdbDatabase* db, IImportProgress* progress, ItemData* outItem, ThumbData* outThumb,
    QString& sourcePath, QString& folderPath, const QString* itemName, const QPoint* thumbPos, bool isScan,
    const QString* itemText, FolderData* folder, bool* outFolderCreated, const FolderData* parentNode,
    bool overrideDateSort, bool dateSort);
