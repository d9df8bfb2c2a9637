#pragma once
// Where an item's file is: its title and extension joined in its folder's
// directory. Every caller builds the name here, so that the rule lives in one
// place.
#include <QString>

struct ItemData;

// "Title.Ext".
QString ItemFileName(const ItemData& item);
// The file in the folder's directory, which may end in "/" or not.
QString ItemFilePath(const QString& folderDir, const ItemData& item);
