#pragma once
// The kept first version of an item whose file a command rewrites: the file as
// it was before the first change, in the current album's first-version folder
// under the item number and the file's own extension. Later changes never
// replace it.
#include <QString>

class COleDateTime;

// The preference asks for first versions and the item has none kept yet.
bool WantsFirstVersion(qint32 itemNo);

// Copies (move false) or moves (move true) the file into the first-version
// folder as "<itemNo>.<extension>", the folder made when missing. A copy is
// written under a temporary name and appears only whole. false when the file
// could not be kept there; the file is then where it was.
bool StoreFirstVersion(qint32 itemNo, const QString& file, const QString& extension, bool move);

// The file's modification time at whole seconds, as thumbnails are dated.
bool FileTimeToSeconds(const QString& path, COleDateTime* time);
