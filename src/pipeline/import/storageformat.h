#pragma once
// In which file format, bit depth and JPEG quality the album keeps a picture, and
// the turn of scanned pages. The rules read the user's storage preferences from
// the main frame's settings.
//
// These are the desktop manager's storage rules; they are free functions here so
// that the pipeline owns them and the desktop manager's other members stay apart.
#include "store/items/itemproperties.h"

#include <QByteArray>
#include <QString>

class CLead;
struct ThumbData;

// The JPEG quality factor the preference KankyoImageJpegComp asks for (2, 100 or 200).
short StorageJpegQuality();

// Format id, bit depth and quality of the file's page as the control reads them,
// normalised to what the control can write back: *keepOriginal is only ever
// cleared, *extension (may be null) changes only where a rule says so.
void GetStorageFormat(CLead* control, const QString& path, short* format, short* bits, short* quality,
    QString* extension, quint8* keepOriginal, int page);
// The same of the file's bytes already read whole.
void GetStorageFormat(CLead* control, const QByteArray& contents, short* format, short* bits, short* quality,
    QString* extension, quint8* keepOriginal, int page);
// The normalisation alone, on a format id and depth as read (quality is set).
void NormalizeStorageFormat(
    short* format, short* bits, short* quality, QString* extension, quint8* keepOriginal);
// The user's preference for the picture's kind (1-bit, grey, palette, colour).
// twoColours: a 1-bit picture whose colours are not black and white (a red
// sign on yellow); it takes the palette preference, since the formats of the
// 1-bit preference (fax compressions) hold black and white only.
void ApplyStoragePreference(
    short* format, short* bits, short* quality, QString* extension, bool twoColours = false);
// Whether the 1-bit picture the control holds is black and white: every colour
// of its palette is pure black or pure white.
bool IsBlackAndWhitePicture(const CLead& control);
// Whether a file in the first format and depth may serve unchanged for the second.
bool IsCompatibleItemKind(short formatBefore, short formatAfter, short bitsBefore, short bitsAfter);
// Turns the control's picture by the scan-rotation preference; returns false.
bool ApplyScanRotation(CLead* control);
// That preference's turn in hundredths of a degree; 0 when pictures are not turned.
qint32 ScanRotationAngle();

// The names of the format and colour depth with which the program would store the
// picture file the control holds.
void GetImageFileDescription(
    CLead* control, const QString& fileName, QString* formatText, QString* depthText);

// The same, as the item properties ask for it.
class StorageFormatDescriber final : public IImageFileDescriber
{
public:
    void Describe(CLead* control, const QString& fileName, QString* format, QString* depth) override
    {
        GetImageFileDescription(control, fileName, format, depth);
    }
};

// A thumbnail record at its defaults: the date now, size 0 x 0, no bytes; the item
// number is left as it is.
void InitThumbData(ThumbData* thumb);
