#pragma once
// The pictures and movies of an HTML gallery: the small index picture and the
// larger gallery picture of each entry as JPEG files, the copy of a video under
// its gallery name with the first frame standing in for its picture (a movie
// mark in its corner), and how long a video's slide lasts.
#include "store/items/burninannotations.h"

#include <QString>

class CLeadEx;

// Writes the picture held by the control, reduced to the long side, as
// "index%04d.jpg" (galleryFlag 0) or "gallery%04d.jpg" (1) into the folder; a
// movie entry (kind not 0) gets the movie mark in the bottom-right corner. The
// size written goes to *width and *height. The status of the last save (0
// written). An empty control writes nothing: non-zero, and the long side both
// ways for the cell.
short WriteGalleryPicture(CLeadEx& control, const QString& galleryFolder, int galleryFlag, int entry,
    int longSide, int* width, int* height, int movieKind);

// The same for a picture decoded at a reduced scale: the size written is
// reckoned from the picture's full size, as though it had been decoded whole.
short WriteGalleryPicture(CLeadEx& control, int fullWidth, int fullHeight, const QString& galleryFolder,
    int galleryFlag, int entry, int longSide, int* width, int* height, int movieKind);
// The size a picture of w x h takes at that long side (at least one pixel
// across).
void GalleryPictureSize(float w, float h, int longSide, int* width, int* height);

// Copies the video as "gallery%04d" + the kind's extension into the folder,
// replacing a file of that name. 0 copied, 1 failed.
int CopyGalleryMovie(const QString& source, const QString& galleryFolder, int entry, int movieKind);

// The item's stored annotations drawn into the picture.
inline void BurnInItemAnnotations(CLead* control, qint32 itemNo)
{
    BurnInAnnotations(control, itemNo);
}

// Loads the video's first frame into the control, stretched to the video's
// display aspect. false (the control left empty) when no frame can be had.
bool LoadMovieFirstFrame(CLeadEx& control, const QString& path);

// The slide of a video lasts its running time rounded to whole seconds, plus 3;
// the interval when the time cannot be read.
int MovieSlideDelay(const QString& path, int interval);

// The movie mark's file in the program folder.
QString GalleryMovieMarkPath();
