/*
 * Scales a working copy of a picture, optionally with its annotations burned in, and saves it as
 * an icon of at most 256 x 256 pixels.
 */
#include "viewer/save/iconexport.h"

#include "platform/imaging/leadex.h"
#include "store/items/burninannotations.h"

#include <QFile>
#include <QFileInfo>

bool WriteIconFile(
    const CLeadEx& picture, qint32 itemNo, bool annotations, int width, int height, const QString& path)
{
    if (picture.PictureHandle() == 0 || width < 1 || height < 1 || width > 256 || height > 256)
        return false;
    CLeadEx work;
    work.SetPictureHandle(picture.PictureHandle());
    if (work.PictureHandle() == 0)
        return false;
    if (annotations)
        BurnInAnnotations(&work, itemNo);
    const bool existed = QFileInfo::exists(path);
    if (work.ResizePicture(float(width), float(height), IMG_RESIZE_RESAMPLE) == 0
        && work.SaveImageFixTiff(path, 91, 24, 0, 0) == 0)
        return true;
    // Only a file that was absent before the save is removed; one that already stood at path
    // stays.
    if (!existed)
        (void)QFile::remove(path);
    return false;
}
