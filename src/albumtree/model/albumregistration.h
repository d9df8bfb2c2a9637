#pragma once
// Registering a folder as an album: the folder chooser, the checks that decide
// whether and as what kind of album a folder may be registered, and the stores
// that make the album's databases and side folders and record the registration
// with the desktop manager. The album tree's pane runs the whole command (its
// node, the profile and the first refresh); the restore of a backup registers
// the restored folder through the same functions.
//
// A folder on a fixed disk becomes a local album with its database inside it. A
// folder on a removable or optical medium registers the whole medium as a
// removable album, known by its volume serial; its database lies in the user's
// "RemovableDB" folder, since the medium may be write-protected or gone. Remote
// file systems, RAM file systems and paths that name no mounted volume are
// refused.
#include <QString>

class QWidget;

// The directory chooser "新しいアルバムフォルダを選択してください。" over the
// owner. The chosen folder without a trailing "/", or "" after Cancel (and, after
// a message, for a choice that is no existing folder).
QString BrowseAlbumFolder(QWidget* owner);

// Registers the folder of a fixed disk as a local album: its number among the
// local albums (from 1), or 0 when nothing was registered (after a message where
// there is one). A folder registered already gets its missing side folders back
// and is refused.
int CreateAlbumStore(const QString& path);

// Registers the medium that holds the path as a removable album: its number
// among the removable albums, or 0. A medium carrying an album database of its
// own at its root brings that database and its EXIF side files along.
int CreateRemovableAlbumStore(const QString& path);

// The checks before a store, then the store that fits the folder's volume:
//  - a path beginning "//", and a folder on a remote file system, are refused
//    with networkRefusal (the application title as caption);
//  - fixed and remote volumes must let a file be made in the folder
//    ("書き込み禁止のフォルダです。");
//  - a path that names no mounted volume, and a RAM file system, give
//    "パスが不正です。";
//  - the program's folder, the system folder and what lies inside them give
//    "このフォルダはアルバムに追加できません。".
// -1 when refused; otherwise the store's result (0 or the new album's number),
// with *kind set to 274 or 322.
int RegisterAlbumFolder(const QString& path, const QString& networkRefusal, int* kind);
