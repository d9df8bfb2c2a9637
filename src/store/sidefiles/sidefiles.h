#pragma once
// The per-item side data that an album keeps beside its database file, and the
// operations that keep it with its items.
//
// Every name is built from the album database path D (the full path of the
// album's database file) and an item number:
//   D + ".Original/<n>.<ext>"   the kept first version of an edited picture
//   D + ".Original/.<n>.place"  where the present picture lies in it
//   D + ".xml/<n>.xml"          the EXIF side file
//   D + ".feat/<n>"             the similarity features
//   D + ".bk"                   the backup copy of the database
// The side folders are made when their first file is written. Linux has no
// hidden attribute: the directory walks keep these folders out of the items
// through the rule in sidefolderrule.h instead.
//
// A database path is used only when it is absolute and ends in a plain file
// name, and an item number only when it is positive, so that no stored value
// can make these functions read, write or delete anywhere else.
#include <QString>

class CdbDatabase;

// The suffixes of the three side folders and of the backup copy.
inline constexpr char16_t kOriginalFolderSuffix[] = u".Original";
inline constexpr char16_t kExifFolderSuffix[] = u".xml";
inline constexpr char16_t kFeatureFolderSuffix[] = u".feat";
inline constexpr char16_t kBackupSuffix[] = u".bk";
// Where a side file that could not be moved to its new item is kept, inside
// the side folder it came from: no item number ever names it.
inline constexpr char16_t kUnplacedFolderName[] = u"unplaced";

// true when the path can name an album database: absolute, no NUL, no "." or
// ".." part, and a plain file name at its end.
bool IsUsableAlbumDbPath(const QString& dbPath);

// The side folders of the album database D (no trailing "/"); "" when D is not
// usable.
QString OriginalFolderOf(const QString& dbPath);
QString ExifFolderOf(const QString& dbPath);
QString FeatureFolderOf(const QString& dbPath);

// The side files of item n; "" when D is not usable or n is not positive.
QString ExifSideFilePath(const QString& dbPath, qint32 itemNo);
QString FeatureFilePath(const QString& dbPath, qint32 itemNo);
// The kept first version's name for an extension taken from an existing file
// name ("" or a text starting with "."): D + ".Original/" + n + ext.
QString OriginalFilePath(const QString& dbPath, qint32 itemNo, const QString& dotExt);
// Where item n's present picture lies in its kept first version, recorded
// beside it: D + ".Original/." + n + ".place". A dot-file never passes for a
// kept first version; it goes and moves with the kept first version.
QString FirstVersionPlacePath(const QString& dbPath, qint32 itemNo);

// The database path of the current album ("" when no album is current or its
// registration is gone).
QString CurrentAlbumDbPath();

// Looks in D + ".Original" for the kept first version of item n: a file (not a
// folder, not a dot-file) whose name before its last "." is n in decimal; the
// first in the order the folder lists wins. true with its full path; false with
// an empty path when there is none or the folder is missing.
bool FindOriginalFileIn(const QString& dbPath, qint32 itemNo, QString* path);
// FindOriginalFileIn for the current album.
bool FindOriginalFile(qint32 itemNo, QString* path);

// Deletes the item's kept first version, EXIF side file and feature file in
// album D (each when present). Failures are not reported.
void DeleteItemSideFilesIn(const QString& dbPath, qint32 itemNo);
// DeleteItemSideFilesIn for the current album.
void DeleteItemSideFiles(qint32 itemNo);

// Copies (move false) or moves (move true) the three side files of item s of
// the source album to item t of the target album (the same album or another).
// A copy replaces a target file of the same name through a temporary file. A
// move never replaces: a target file already there stays as it is. A side file
// that cannot be moved is neither lost nor left under its old number (where a
// later item with that number would take it for its own): it is set aside in
// the source side folder's "unplaced" folder and the user is told where.
// Returns true when every side file present reached its target.
bool CopyItemSideFilesByPath(
    const QString& sourceDb, qint32 sourceNo, const QString& targetDb, qint32 targetNo, bool move);
bool CopyItemSideFiles(CdbDatabase* source, qint32 sourceNo, CdbDatabase* target, qint32 targetNo, bool move);
// CopyItemSideFiles onto a number the target album has just given a new item:
// whatever a run stopped before its rows were committed left under that number
// is not the new item's and goes first, so that the item neither inherits a
// stranger's EXIF, feature file or first version nor has a move refused by one.
bool CopyItemSideFilesToNewItem(
    CdbDatabase* source, qint32 sourceNo, CdbDatabase* target, qint32 newNo, bool move);

// Deletes the album database D, its backup copy and the three side folders with
// all they hold, and the engine's log, log index and journal beside D unless a
// connection still holds D (they are left to it; a new album made as D removes
// them first). The album's picture folders are not touched. Nothing is
// reported.
void DeleteDesktopSideData(const QString& dbPath);

// Removes an import target folder that stayed empty while imports are sorted
// into date folders; then the current album's rows of vanished folders and the
// tree's nodes go too. 1, or 0 when the folder cannot be listed.
int RemoveEmptyImportFolder(const QString& folderPath, int nodeKind, int albumNo);

// The album kind of a node kind: 274 for 274 and 276, 290 for 290 and 292, 322
// for 322 and 324, else 0.
int AlbumKindOfNode(int nodeKind);
