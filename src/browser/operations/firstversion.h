#pragma once
// The kept first version of an item whose file a command rewrites: the file as
// it was before the first change, in the current album's first-version folder
// under the item number and the file's own extension. Later changes never
// replace it.
#include <QPointF>
#include <QSize>
#include <QString>

class COleDateTime;

// The preference asks for first versions and the item has none kept yet.
bool WantsFirstVersion(qint32 itemNo);

// Copies (move false) or moves (move true) the file into the first-version
// folder as "<itemNo>.<extension>", the folder made when missing. A copy is
// written under a temporary name and appears only whole. false when the file
// could not be kept there; the file is then where it was. A place recorded
// for an earlier first version (see below) goes.
bool StoreFirstVersion(qint32 itemNo, const QString& file, const QString& extension, bool move);

// Where an item's present picture lies in its kept first version, so that what
// stands on the picture (its annotations) can follow it back: the point (x, y)
// of the present picture is origin + (x * scaleX, y * scaleY) in the first
// version. size is the present picture's size when the place was recorded; a
// picture of another size has been changed by an edit that kept no record, and
// the place no longer holds for it.
struct FirstVersionPlace {
    QPointF origin;
    double scaleX = 1.0;
    double scaleY = 1.0;
    QSize size;

    QPointF Map(QPointF point) const { return origin + QPointF(point.x() * scaleX, point.y() * scaleY); }
};

// The recorded place of the item's present picture in the current album.
// false when none is recorded or the record cannot be read.
bool ReadFirstVersionPlace(qint32 itemNo, FirstVersionPlace* place);
// Records it, replacing a record there. false when it could not be written.
bool WriteFirstVersionPlace(qint32 itemNo, const FirstVersionPlace& place);
// The item's picture was changed in a way no record follows (turned, say):
// its place is no longer known.
void ForgetFirstVersionPlace(qint32 itemNo);

// The file's modification time at whole seconds, as thumbnails are dated.
bool FileTimeToSeconds(const QString& path, COleDateTime* time);
