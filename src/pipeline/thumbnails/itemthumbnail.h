#pragma once
// The thumbnail row of a picture or video item: the item's file made small (a
// picture by its EXIF thumbnail or its first page, a video by one frame), the
// picture's annotations drawn in before the reduction, and the result encoded as
// an 8-bit PNG with its size and date. The caller stores the row.
//
// This is the desktop manager's thumbnail maker; it is a free function here so
// that the pipeline owns it. All the work happens in one imaging control:
// g_WorkImage unless the caller gives its own, and a picture a caller still
// needs must not be left there across a call. Painting, timers and anything
// else that may run while an import waits on its progress dialog give their
// own: the import holds the picture it is storing in g_WorkImage.
#include "store/records/records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class CdbDatabase;
class CLeadEx;

// Format code and quality with which thumbnails are encoded (PNG, 8 bits).
inline constexpr short kThumbFormatPng = 75;

// enable 0 returns false at once (callers pass 1 or 2). A null path takes a
// picture from the control as it is, and finds a video's file through its folder.
// framePos is the video position in seconds. scanRotation turns a picture this
// call loads by the scan-rotation preference. true when `thumb` was filled; a
// picture file that cannot be loaded gives false with thumb->ItemNo = -1, every
// other failure leaves `thumb` as it was. db is the album the item belongs to
// (its annotations are drawn); null means the current album. A video of another
// album needs its path: only the current album's items are found by number.
// image is the control to work in; null means g_WorkImage.
bool MakeItemThumbnail(int enable, ThumbData* thumb, const ItemData& item, const QString& path,
    double framePos, bool scanRotation, CdbDatabase* db = nullptr, CLeadEx* image = nullptr);

// The same maker in two steps, for callers that make thumbnails away from the
// user-interface thread: everything the thumbnail needs from the album and the
// program's settings is read first, where the album may be used; the making
// itself then touches neither, nor g_WorkImage, and may run on a worker thread
// with a control of its own. MakeItemThumbnail is these two steps in one.
struct ItemThumbnailJob {
    ItemData item;
    QString path; // as passed: null takes a picture from the control as it is
    QString videoFile; // a video's file, found through its folder when no path was passed
    double framePos = 0;
    qint32 rotation = 0; // the scan rotation to apply after loading, in hundredths of a degree
    QStringList annotations; // the item's stored annotation lines (pictures)
    // A picture file's bytes when the caller has read them already: the file
    // is then not read again (its time still comes from the path). Empty: read
    // from the path.
    QByteArray contents;
};

// false when no thumbnail can be made for the item (MakeItemThumbnail's false
// that leaves `thumb` as it was).
bool PrepareItemThumbnail(int enable, const ItemData& item, const QString& path, double framePos,
    bool scanRotation, CdbDatabase* db, ItemThumbnailJob* job);
// The thumbnail of a prepared job, made in `work`; as MakeItemThumbnail.
bool RenderItemThumbnail(const ItemThumbnailJob& job, CLeadEx& work, ThumbData* thumb);
