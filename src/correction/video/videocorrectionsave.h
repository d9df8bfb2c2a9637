#pragma once
// Saving a corrected video: the video converted whole with a turn or an effect
// into an AVI file named after the item's title (after the new item's title in
// save-as mode), over the item ("上書き保存") or as the new item that the
// save-as dialog registered ("名前を付けて保存"). An item operation: it does the
// files and rows of the current album and returns what changed and what to
// tell the user; the dialog shows the message and hands the changes on.
//
// The video never leaves its own name until the new file is whole: the
// conversion writes a work file beside the target, and only then does the old
// video go to the kept first versions (or away) and the work file take the
// target's name. The AVI never replaces a file that is not the item's own: a
// name that is taken gets "その2", "その3" and so on.
#include "browser/operations/itemchanges.h"
#include "correction/save/correctedsave.h"

#include <QSize>
#include <QString>
#include <functional>

// The results the save ends with.
enum VideoSaveResult : int {
    VIDEO_SAVE_DONE = 1,
    VIDEO_SAVE_NO_SPACE = 2, // a drive is too full: the whole correction run stops
    VIDEO_SAVE_FAILED = 3, // this video was not saved; a run goes on with the next
    VIDEO_SAVE_CANCELLED = 4, // the user stopped the conversion: the dialog stays open
};

struct VideoSaveOutcome {
    int result = VIDEO_SAVE_FAILED;
    // The item the result belongs to (the new one in save-as mode) and the file
    // written.
    qint32 savedItemNo = 0;
    QString savedPath;
    ItemChanges changes;
    // The message to show ("" none) and its caption ("" the application title).
    QString message;
    QString caption;
};

// The work folder's and the item folder's free space the save needs: the
// video's size, twice that in save-as mode.
quint64 VideoSaveSpaceNeeded(qint64 videoSize, bool saveAs);

// The message for a video whose frames are too large to convert, naming the
// size, so that the user learns why it cannot be corrected.
QString VideoTooLargeMessage(const QSize& frameSize);

// Saves item itemNo's video converted with the turn code (1 a quarter turn
// clockwise, 2 a half turn, 3 a quarter turn counter-clockwise) or the effect
// code of the converter. releaseFile, when given, is called before the video is
// read, so that no player holds it open. With a save-as request the result
// becomes the request's new item, and the request's replaced item loses its
// row; a failure or a cancel takes the new item's row away again (reported as
// removed). Every failure leaves the video under its own name, byte for byte.
VideoSaveOutcome ApplyVideoCorrectionAndSave(qint32 itemNo, int rotation, int effect,
    const SaveAsRequest& request, const std::function<void()>& releaseFile = {});
