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
#include <QString>

class IRefreshProgress;
struct FolderData;
struct ItemData;
struct ThumbData;

// Item types whose thumbnail is made again when the file's time differs from the
// stored thumbnail time: text, web page or mail, picture and video.
bool IsRefreshableItemType(int itemType);

// The folder and every folder below it on disk; progress must be given.
bool RefreshFolderTree(IRefreshProgress* progress, FolderData& node);

// One folder. progress may be null (no texts, no cancel). On return the node
// holds the folder's row when the folder could be found or registered.
bool CheckFolderChanges(IRefreshProgress* progress, FolderData& node);

// Registers one file of the folder at folderPath (no trailing "/") as a new item.
// name is the file's name as found on disk; upperName the same in upper case
// (shown in the progress text only). count is the folder's item count, raised
// for every file that passes the limit test. thumbFlag goes to
// MakeItemThumbnail. outItem / outThumb (may be null) receive the new records.
bool AddNewFolderFiles(IRefreshProgress* progress, QString prefix, FolderData& node, QString folderPath,
    QString name, QString upperName, int& count, int limit, int thumbFlag, ItemData* outItem,
    ThumbData* outThumb);

// The display name of a folder in the progress texts: the album folder and the
// folder's Path, or "(" + the medium's label + ")" + Path on a removable medium.
QString FolderDisplayName(const FolderData& node);
