#include "store/exif/exifupdate.h"

#include "platform/imaging/leadex.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifxml.h"
#include "store/sidefiles/sidefiles.h"

#include <QFileInfo>
#include <QVariant>

void CopyImageComments(CLeadEx* target, const QString& sourcePath)
{
    if (!target)
        return;
    // A control of its own reads the source, so that the target's picture and
    // its last file information stay as the caller left them.
    CLeadEx reader;
    for (short n = 0; n <= kLastImageComment; ++n) {
        if (n == 2)
            target->SetComment(n, FormatExifDate(COleDateTime::GetCurrentTime()));
        else
            target->SetComment(n, reader.ReadComment(sourcePath, 0, n));
    }
}

bool UpdateItemExifXml(CDesktopManager& manager, int albumKind, int albumNo, CLeadEx* control,
    const QString& savedPath, qint32 itemNo)
{
    if (!control)
        return false;
    const QString dbPath = ExifAlbumDbPath(manager, albumKind, albumNo);
    if (dbPath.isEmpty())
        return false;
    const QString sideFile = ExifSideFilePath(dbPath, itemNo);
    ExifXmlDocument doc;
    if (doc.ReadExifXML(sideFile) != 0)
        return false;

    // A failed read leaves the control's information empty; the tags then say so
    // rather than keep the values of the file as it was before the edit.
    control->Info().ReadFileInfo(savedPath, 1, 0);
    doc.UpdateExifData(kExifTagFileSize, QString::number(control->Info().InfoFileSize()));
    doc.UpdateExifData(kExifTagWidth, QString::asprintf("%f", double(control->Info().InfoWidth())));
    doc.UpdateExifData(kExifTagHeight, QString::asprintf("%f", double(control->Info().InfoHeight())));
    const QVariant changed = control->ReadComment(savedPath, 0, 2);
    doc.UpdateExifData(kExifTagDateTime,
        changed.isValid() && changed.typeId() == QMetaType::QString ? changed.toString() : QString());
    return doc.WriteExifXML(sideFile);
}

bool SetItemExifDate(CDesktopManager& manager, int albumKind, int albumNo, const ItemData& item)
{
    const QString dbPath = ExifAlbumDbPath(manager, albumKind, albumNo);
    if (dbPath.isEmpty() || !item.ItemDateTime.IsValid() || !QFileInfo(ExifFolderOf(dbPath)).isDir())
        return false;
    const QString sideFile = ExifSideFilePath(dbPath, item.ItemNo);
    ExifXmlDocument doc;
    if (doc.ReadExifXML(sideFile) != 0)
        return false;
    doc.UpdateExifData(kExifTagDateTimeOriginal, FormatExifDate(item.ItemDateTime));
    return doc.WriteExifXML(sideFile);
}
