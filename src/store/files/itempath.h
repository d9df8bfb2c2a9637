#pragma once
// Where an item's file is: its title and extension joined in its folder's
// directory. Every caller builds the name here, so that the rule lives in one
// place.
//
// Rows can come from anywhere the album database came from (another machine, a
// restored backup, a damaged row): a Title or Ext that would make the name
// leave its folder (a "/", a NUL, a name that is "." or "..") names no file of
// the folder, and no path is made from it.
#include <QString>

struct ItemData;

// "Title.Ext", as the row holds it.
QString ItemFileName(const ItemData& item);
// Whether "Title.Ext" is one plain name inside its folder.
bool IsItemFileNameSafe(const ItemData& item);
// The file in the folder's directory, which may end in "/" or not; "" when the
// row's name would leave the folder.
QString ItemFilePath(const QString& folderDir, const ItemData& item);
// What the user is told of a row whose name would leave its folder: the item
// by its number and its name as the row holds it.
QString UnsafeItemFileNameText(const ItemData& item);
// ItemFilePath for a command that works on the item's file: a refused row is
// told to the user (UnsafeItemFileNameText, under the command's caption) and ""
// is returned.
QString CommandItemFilePath(const QString& folderDir, const ItemData& item, const QString& caption);
