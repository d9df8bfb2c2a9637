#pragma once
// Import of the file list of one import object of a companion program's import
// request: every file becomes an item of the destination folder, and when the
// object lists more than one file, the items imported become the pages of a new
// stack. Also the look-up of an item in the displayed folder's entries.
//
// These are desktop manager operations; they are free functions here so that the
// pipeline owns them.
#include <QPoint>
#include <QString>
#include <QStringList>

class CdbDatabase;
class CItemPtrArray;
class IImportProgress;
struct FolderData;

// Imports fileNames[i] of sourceDir (each a plain file name, never a path) under
// the item name titles[i] (title "." extension) into the folder at destFolderPath
// (ending in "/") whose row is *folder; textNames, when given, names for each
// file a text file of sourceDir whose content becomes the item's text. With more
// than one file the items imported (two at least) become the pages of a new stack
// titled stackTitle, or stackTitle + "(n)" with the first n from 0 that is free,
// placed at thumbPos (or 0, 0). A name that could leave its folder is refused
// with a message and left out; a failed or cancelled import ends the list (the
// items imported before it stay, stacked). Returns 1, or -1 when a failed or
// cancelled import ended the list, so that the caller stops as well.
int ImportFilesAsStack(CdbDatabase* db, IImportProgress* progress, const QString& stackTitle,
    const QString& sourceDir, const QStringList& fileNames, const QStringList* textNames,
    const QStringList& titles, const QString& destFolderPath, const QPoint* thumbPos, bool isScan,
    FolderData* folder);

// The index in the shown entries of the first entry whose item (for a stack:
// the page it shows) has that number, or -1.
int FindItemIndex(const CItemPtrArray& items, qint32 itemNo);
