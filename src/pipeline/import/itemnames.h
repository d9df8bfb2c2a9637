#pragma once
// Names of new items. An item's file lies in its album folder as title + "." +
// extension, and beside it the program may keep a companion text file named by
// the item's file name + ".txt"; the rules here keep both names valid, free on
// disk and free in the album database.
//
// These are the desktop manager's naming rules; they are free functions here so
// that the pipeline owns them.
#include <QString>

class CdbDatabase;

// Format("その%d", n): the numbering suffix of a title (the plain title is number 1).
QString NumberingSuffix(int n);
// Format("の%d頁目", page): the suffix of one page of a multi-page file.
QString PageSuffix(int page);

// Checks a new item's name (title "." extension) before anything is written; with
// more than one page the title is tested with the suffix of the last page. true
// when the name was refused, after its message; false when it may be used.
//
// Besides the forbidden characters and the length in code page 932 bytes, the
// name must fit the file system: the companion file name (title + "." + extension
// + ".txt") within 255 bytes of UTF-8, and no control character (NUL would cut the
// name short on disk).
bool CheckImportFileName(const QString& name, int pageCount);

// A free title: title + suffix, and while that is taken, title + Format("その%d")
// with *counter raised by one each time. Taken means that the folder holds the
// item's file, its companion text file or (for a text item) a file named like the
// title, or, with a database, that the folder's rows hold such an item.
// folderPath ends in "/".
QString MakeUniqueFileTitle(CdbDatabase* db, int folderNo, int* counter, const QString& folderPath,
    const QString& title, const QString& suffix, const QString& extension);

// The name (title "." extension) with its title made free among the stacks of the
// folder: title + Format("その%d", n) for the first free n from 2, or the name as
// it is when no stack has the title.
QString MakeUniquePageBaseTitle(CdbDatabase* db, int folderNo, const QString& name);
