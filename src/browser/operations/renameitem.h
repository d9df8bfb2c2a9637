#pragma once
// The title change at the end of an in-place edit of an item's title: the new
// title is checked as an imported name is, the item's file is renamed (never
// over another file) and the row follows.
#include "browser/operations/itemchanges.h"

// Codes of the title change.
enum RenameResult : int {
    RN_OK = 0,
    RN_FOLDER_UNRESOLVED = -1, // nothing to say
    RN_READ_ONLY = -2,
    RN_FILE_MISSING = -3,
    RN_FAILED = -4,
    RN_NO_TEXT = 4,
    RN_NO_DOT = 5,
    RN_TITLE_TAKEN = 6,
    RN_FORBIDDEN_CHAR = 7,
    RN_TOO_LONG = 8,
    RN_EXT_TOO_LONG = 9,
    RN_EMPTY = 10,
    RN_NO_EXTENSION = 11,
    RN_FILE_TAKEN = 12,
};

namespace itemops {

// Renames the item to the new text (as the edit showed it: with the extension
// when extShown); oldText is what the edit showed before, while the file
// renamed is always the one the row names. A row whose name would leave its
// folder is passed over with RN_FOLDER_UNRESOLVED and a message naming the
// item, the file it leads to left alone. *code is 0 when the file and the row
// carry the new name (changed: the row as stored now); any other code changes
// nothing (a row that cannot be written puts the file back under its old name
// and the item is in failed). Text that only changes the letter case is a rename
// of its own here, since file names are case-sensitive.
ItemChanges RenameItem(const AlbumAccess& album, const ItemData& item, const QString& newText,
    const QString& oldText, bool extShown, int* code);

} // namespace itemops
