#pragma once
// The small rules over folder nodes that the pipeline, the album tree and the
// copy code share: which album a node kind belongs to, which kind its
// subfolders get, the colour a user gave a folder, and the registration of a
// whole disk folder tree in the album's folder rows (run when an album has just
// been added; files are not looked at).
//
// Collecting and registering are the desktop manager's members; they are free
// functions here so that the pipeline owns them, and work on g_DesktopManager.
#include <QString>
#include <QStringList>

class IRefreshProgress;
struct FolderData;

// 274 for 274 and 276, 290 for 290 and 292, 322 for 322 and 324, else 0.
int NormalizeFolderKind(int nodeKind);
// 276 for 274 and 276, 292 for 290 and 292, 324 for 322 and 324, else 0.
int SubfolderKind(int nodeKind);
// Bits 4 to 7 of a folder row's ExtFlag hold its colour 1 to 8 (n * 0x10).
int FolderColorFromFlags(quint32 flags);
quint32 FolderColorToFlags(int color);

// The child node of a folder for one of its disk subfolders: no row yet, the
// parent's medium and album, its Path below the parent's, the subfolder kind.
FolderData MakeChildFolderNode(const FolderData& parent, const QString& name);

// The names of the subfolders of a disk folder that a walk may enter, in the
// order the file system gives them: no dot-folders, no side folders of the
// album, no symbolic links (a walk never leaves the album or runs in a circle).
// false when the folder cannot be listed.
bool ListWalkableSubfolders(const QString& folderPath, QStringList* names);

// Appends the node's Path and those of every folder below it on disk (parent
// before children). true to stop: a folder whose disk path cannot be made.
// Folders in or at the program's or the system folder are left out with all
// below them.
bool CollectSubfolders(const FolderData& node, QStringList& paths);
// Removes from paths those already registered in the current album (compared
// exactly, as the file system compares names) and adds a folder row for each
// one left. progress must be given. true when the registered rows cannot be read
// or the node kind is not a folder kind.
bool RegisterSubfolders(IRefreshProgress* progress, const FolderData& node, QStringList& paths);
