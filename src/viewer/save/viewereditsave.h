#pragma once
// Writing the viewer's edits back into the album: the picture file (with its
// kept first version, EXIF side data and blur values), the annotations and the
// thumbnail of the item, or of a new item made by "名前を付けて保存" or by the
// standby-image maker. These are item operations over the current album: they
// do the files and rows and return what changed and what to tell the user; the
// viewer window asks, calls them and hands the changes to the views.
#include "browser/operations/itemchanges.h"
#include "correction/save/correctedsave.h"
#include "platform/imaging/annotationdata.h"
#include "store/records/records.h"

#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

class CLeadEx;

// Encrypts source into destination (which must not exist) with the password:
// EncryptImageFile's results. Tests put a failing one in.
using EncryptFunction
    = std::function<int(const QString& source, const QString& destination, const QString& password)>;

struct ViewerEditSave {
    // The canvas's picture; written as it is (the caller resizes it first when
    // the target asks for a size).
    CLeadEx* picture = nullptr;
    // The item the picture was opened as, its folder (trailing "/") and, for
    // an encrypted picture, the decrypted copy it was loaded from and the
    // password given at opening.
    ItemData source;
    QString folder;
    QString decryptedPath;
    QString password;
    // The file format and bits per pixel read when the picture was opened.
    short format = 0;
    short bits = 0;
    bool pictureChanged = false;
    bool annotationsChanged = false;
    // Where the picture lies in the picture as opened (the corner its trims
    // kept): the item's kept first version learns where its picture now stands.
    QPoint trimOrigin;
    // The canvas's annotations that are not deleted, and whether it holds any
    // annotation objects at all (deleted ones included).
    std::vector<AnnotationData> annotations;
    bool hasAnnotationObjects = false;
    // A new item to write instead of the source (all 0: overwrite the source).
    SaveAsRequest request;
    // KankyoImageJpegComp: 1 best, 2 the default, other values the smallest.
    int jpegComp = 2;
    EncryptFunction encrypt; // empty: EncryptImageFile
};

struct ViewerSaveOutcome {
    bool saved = false;
    // The item the edits now belong to (the new one for a save-as).
    qint32 savedItemNo = 0;
    ItemChanges changes;
    // The message to show ("" none), its caption ("" the application title).
    QString message;
    QString caption;
    bool thumbnailMade = false;
};

ViewerSaveOutcome SaveViewerEdits(const ViewerEditSave& edit);

// The standby-image maker's new item beside the opened picture: named title +
// "の待ち受け画像", or "の待ち受け画像その1", "その2" … while a file of the name
// exists, registered as a copy of the item's rows.
struct StandbyItem {
    // false with an empty message: there is no item to copy (nothing happens).
    bool ok = false;
    SaveAsRequest request;
    ItemChanges changes;
    QString message;
};
StandbyItem RegisterStandbyImageItem(qint32 openedItemNo);
// The free title for the next standby image of the title in the folder.
QString StandbyImageTitle(const QString& folder, const QString& title, const QString& ext);

// The quality a viewer save passes for the preference KankyoImageJpegComp.
short ViewerSaveQuality(int jpegComp);

// The message of a new file that cannot be written, captioned "編集".
QString ViewerReadOnlyMessage(const QString& title, const QString& ext);
