#pragma once
// The title change at the end of an in-place edit of an item's title, in a cell
// or in a list row, on the shown list: the operation renames the file and the
// row, and the entry takes the row. Both views show the same messages for the
// codes.
#include "browser/operations/renameitem.h"

#include <QString>

class CBrowserContext;

// Renames the item at that index of the context's items from the old text to the
// new one (both as the edit showed them: with the extension when extShown). 0
// when the file and the row carry the new name, which the entry then holds too
// through the context; any other code changes nothing. Text that only changes
// the letter case is a rename of its own here, since file names are
// case-sensitive.
int RenameItemTitle(
    CBrowserContext& context, int index, const QString& newText, const QString& oldText, bool extShown);

// The message of a code, with the name where the message shows it.
QString GetRenameMessage(int code, const QString& name);
