#pragma once
// Saving a corrected picture over its item ("上書き保存") or as a new item beside
// it ("名前を付けて保存"). The first version of an overwritten picture is kept
// once beside the album; the item's side data and blur values follow the new
// picture. These are item operations: they do the files and rows of the current
// album and return what changed and what to tell the user; the dialogs show
// the message and hand the changes to the views.
#include "browser/operations/itemchanges.h"

#include <QString>
#include <functional>

class CLeadEx;

// What the save-as dialog sets up for the save that follows: a new item that
// the save writes instead of overwriting, and the item of the same name whose
// file it replaces (0 for none). All three 0: a plain overwrite.
struct SaveAsRequest {
    qint32 m_bSaveAsNew = 0;
    qint32 m_nSaveAsNewItemNo = 0;
    qint32 m_nSaveAsReplacedItemNo = 0;
    void Clear() { *this = SaveAsRequest(); }
};

// The words of the dialog that saves: its caption and the ends of its
// read-only and free-space messages, and its failure message.
struct CorrectionWording {
    QString caption;
    QString readOnlyTail;
    QString freeSpaceTail;
    QString failure;

    static CorrectionWording Retouch(); // the correction dialogs ("修整")
    static CorrectionWording Effects(); // special effects ("特殊効果")
    static CorrectionWording Manual(); // manual correction ("手動修整")
};

// The results a save ends its dialog with.
enum SaveResult : int {
    SAVE_DONE = 1,
    SAVE_NO_SPACE = 2, // the drive is full: the whole correction run stops
    SAVE_FAILED = 3, // this item was not saved; a run goes on with the next
};

struct SaveOutcome {
    int result = SAVE_FAILED;
    // The item the picture now belongs to (the new one in save-as mode).
    qint32 savedItemNo = 0;
    ItemChanges changes;
    // The message to show ("" none) and its caption ("" the application title).
    QString message;
    QString caption;
    // After a save: whether the item's blur values were reset (the picture
    // stands written either way).
    bool blurReset = false;
};

// Saves the picture of the control for item itemNo. With a save-as request
// the picture becomes the request's new item (whose row the save-as dialog
// registered) and replaces the request's replaced item, whose row goes.
//
// prepare, when given, is called once the first version is kept and before
// the format is chosen, with the control to fill: the effect and manual
// dialogs load the file afresh at full size there and apply their
// correction; false from it is a failure.
//
// A failure leaves the source file as it was, and in save-as mode takes the
// new item's row away again (reported as removed).
SaveOutcome SaveCorrectedPicture(CLeadEx* picture, qint32 itemNo, const SaveAsRequest& request,
    const CorrectionWording& wording, const std::function<bool(CLeadEx*)>& prepare = {});

// The item's stored thumbnail made again after its file changed: from the
// picture as it was written when the control holding it is given (no decode,
// and no EXIF thumbnail the write may have carried over), else from the file.
// The cells, list rows and strips read the stored row. false when the old row
// stays.
bool RemakeItemThumbnail(qint32 itemNo, const CLeadEx* written = nullptr);

// The format ids under which the imaging control reports a JPEG with EXIF data.
bool IsExifJpegFormat(short format);
// "jpg" or "jpeg" in any case.
bool IsJpegExtension(const QString& ext);
