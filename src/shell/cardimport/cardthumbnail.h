#pragma once
// The window-free side of the camera-card import: which entries of a card folder
// are listed, which files can be offered, and their thumbnails (the EXIF
// thumbnail of a picture or the first frame of a video, fitted into a cell of
// 160 x 120 pixels).
#include <QImage>
#include <QString>
#include <QStringList>

// Results of MakeVideoThumbnail besides 1 (written) and 0 (the video layer for
// MOV, 3GP, 3G2 and MP4 is not ready, or gives no frame).
enum VideoThumbResult : int {
    VIDEO_THUMB_WRITTEN = 1,
    VIDEO_THUMB_NO_LAYER = 0,
    VIDEO_THUMB_CANNOT_OPEN = -107,
    VIDEO_THUMB_NO_FRAME = -108,
    VIDEO_THUMB_CANNOT_CREATE = -109,
    VIDEO_THUMB_SHORT_WRITE = -110,
};

// The folders of a card's DCIM folder (given with its trailing "/") and the files
// of one of them: real entries only (no links, nothing hidden, no special files),
// sorted by name, which for the numbered names of a camera is the order of
// shooting. ListCardFolder is false when the path is no folder (or a link).
QStringList ListCardFolders(const QString& dcimPath);
bool ListCardFolder(const QString& folderPath, QStringList* names);

// The extension (with its dot) of a video kind a card may hold, in any case.
bool IsCardVideoExtension(const QString& ext);
// ".3GP", ".3G2" and ".MP4", in any case: kinds offered only with a video layer of
// version 6.5 or later.
bool NeedsVideoLayer(const QString& ext);
// Whether the installed video layer is that new (ours always is).
bool VideoLayerNewEnough();

// Writes the first frame of the video at sourcePath as a 24-bit BMP file at
// bmpPath (replacing an old one). topDown tells how the rows were written: 0 for
// the usual bottom-up rows; 1 for MOV, 3GP, 3G2 and MP4, whose rows are written
// from the top down under a positive height, so that a reader taking the header
// at its word holds the picture upside down and must draw it with the rows
// reversed.
int MakeVideoThumbnail(const QString& sourcePath, const QString& bmpPath, int* topDown);

// The factor that fits a width x height picture into a 160 x 120 cell, and the
// whole size it gives (never more than 160 x 120, at least 1 x 1).
double CardFitFactor(int width, int height);
QSize CardFitSize(int width, int height);

// Loads the thumbnail file, turns it as the orientation value (1 to 8, as Exif
// numbers them) says, and fits it into the cell; a null image when it cannot be
// loaded, has more than 32 bits per pixel or cannot be scaled.
QImage LoadCardThumbnail(const QString& path, int orientation = 1);

// The thumbnail of one card file, made through the work folder (which the caller
// empties before). picture stays null for a file without picture: a name without
// extension, a picture whose EXIF block has no shooting date or no usable
// thumbnail, a video that gives no frame.
struct CardThumbnail {
    QImage picture; // at most 160 x 120, 32 bits per pixel, the right way up as loaded
    bool video = false;
    int topDown = 0; // as MakeVideoThumbnail reported it
};
// false when the file cannot be offered: neither a JPEG picture with an EXIF block
// nor a video of the known kinds, or a thumbnail file that cannot be loaded.
bool MakeCardThumbnail(
    const QString& sourcePath, const QString& name, const QString& workFolder, CardThumbnail* out);
