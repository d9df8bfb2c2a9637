#pragma once
// The icon maker's result: the picture as an icon file outside the album.
#include <QString>

class CLeadEx;

// Writes a copy of the picture as a 24-bit icon (format 91) of width x height
// at path, the item's stored annotations drawn in first when asked. false
// when it could not be written; no file is left behind then.
bool WriteIconFile(
    const CLeadEx& picture, qint32 itemNo, bool annotations, int width, int height, const QString& path);
