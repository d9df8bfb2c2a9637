#pragma once
// The records of an item's side rows that sit beside those in records.h: the
// position of its cell in the thumbnail pane and its set of annotation lines.
#include <QString>
#include <QStringList>

// The position row of an item in memory. ItemNo -1: none.
struct ThumbPosData {
    qint32 ItemNo = -1;
    qint32 ThumbPosX = 0;
    qint32 ThumbPosY = 0;
};

// All annotations of one item, one stored line each (see annotationline.h), in
// the order in which they are drawn.
struct ItemAnnotations {
    qint32 ItemNo = -1;
    QStringList Lines;
};
