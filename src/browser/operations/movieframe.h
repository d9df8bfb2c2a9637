#pragma once
// A video's frame turned into a new picture item beside it, or made the video's
// stored thumbnail. Both take the frame the frame grabber decodes at the
// player's position, whatever the kind of the file, so that the player keeps
// its own state and picture.
#include "browser/operations/itemchanges.h"

class CLeadEx;
struct FolderData;

namespace itemops {

inline const QString kExtractCaption = QStringLiteral("画像の抽出");
inline const QString kThumbnailCaption = QStringLiteral("サムネイルの更新");

struct FrameExtraction {
    // inserted: the new picture's row; messages: the refusals and failures.
    ItemChanges changes;
    // The name-too-long message comes with the main window brought to the front.
    bool raiseMainWindow = false;
    // The picture written, empty when none.
    QString picturePath;
};

// The frame of the movie at the position as the picture an extraction saves:
// grabbed, then stretched to the video's display proportions (a 720 x 480
// frame of 4:3 becomes 720 x 540). false when no frame comes.
bool GrabMoviePicture(const QString& moviePath, qint64 positionMs, CLeadEx& picture);

// Makes the frame a JPEG picture item in the folder node: "<movie>の画像.jpg",
// or "<movie>の画像その2.jpg" and so on when an item or a file of the folder
// already bears the name (no file is ever replaced). movie is the model's entry
// of the video (null: none). Nothing happens in the search results; a read-only
// folder, no movie, a full folder, a name too long, a folder that cannot be
// reached and a registration that fails are told; a frame that does not come
// and a save that fails end it quietly. The item gets its position row and,
// when one can be made, its thumbnail; without one it is shown all the same.
FrameExtraction ExtractMovieFrame(const AlbumAccess& album, const FolderData& node, const ItemData* movie,
    const QString& moviePath, qint64 positionMs, int folderItemLimit);

// Makes the frame at the position the item's stored thumbnail. pictureChanged:
// the item, when the row was stored; no item is told.
ItemChanges SetMovieFrameThumbnail(
    CdbDatabase& db, const ItemData* item, const QString& moviePath, double positionSeconds);

} // namespace itemops
