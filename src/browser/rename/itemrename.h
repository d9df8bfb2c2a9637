#pragma once
// The title change at the end of an in-place edit of an item's title, in a cell
// or in a list row: the new title is checked as an imported name is, the item's
// file is renamed (never over another file) and the row follows. Both views show
// the same messages for the codes.
#include <QString>

// Codes of RenameItemTitle.
enum RenameResult : int {
    RN_OK = 0,
    RN_FOLDER_UNRESOLVED = -1, // nothing to say
    RN_READ_ONLY = -2,
    RN_FILE_MISSING = -3,
    RN_FAILED = -4,
    RN_TITLE_TAKEN = 6,
    RN_FORBIDDEN_CHAR = 7,
    RN_TOO_LONG = 8,
    RN_EXT_TOO_LONG = 9,
    RN_EMPTY = 10,
    RN_NO_EXTENSION = 11,
    RN_FILE_TAKEN = 12,
};

// Renames the item at that index of g_ItemArray from the old text to the new one
// (both as the edit showed them: with the extension when extShown). 0 when the
// file and the row carry the new name, which the entry then holds too; any other
// code changes nothing. Text that only changes the letter case is a rename of its
// own here, since file names are case-sensitive.
int RenameItemTitle(int index, const QString& newText, const QString& oldText, bool extShown);

// The message of a code, with the name where the message shows it.
QString GetRenameMessage(int code, const QString& name);
