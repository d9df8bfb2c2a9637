// Storage formats and the turn of scanned pages.
#include "pipeline/import/storageformat.h"

#include "platform/datetime/oledatetime.h"
#include "platform/imaging/formattables.h"
#include "platform/imaging/lead.h"
#include "store/records/records.h"
#include "store/services/mainframe.h"

#include <QImage>
#include <initializer_list>

namespace {

bool in(int v, std::initializer_list<int> list)
{
    for (int x : list)
        if (x == v)
            return true;
    return false;
}

void setExt(QString* extension, const char* text)
{
    if (extension)
        *extension = QString::fromLatin1(text);
}

// The flag is only lowered, so a 0 set by the caller or by an earlier step survives every rule.
void clearKeep(quint8* keepOriginal)
{
    if (keepOriginal)
        *keepOriginal = 0;
}

} // namespace

// A setting of 1 gives 100 and 2 gives 2; all other values, 0 included, fall to 200.
short StorageJpegQuality()
{
    const int comp = MainFrame().Settings().KankyoImageJpegComp;
    return comp == 1 ? 100 : comp == 2 ? 2 : 200;
}

// The read replaces what the control's Info() held before, so a caller that still needs the
// earlier values must take them first.
void GetStorageFormat(CLead* control, const QString& path, short* format, short* bits, short* quality,
    QString* extension, quint8* keepOriginal, int page)
{
    // The read's status is not needed: a failed read leaves format 0, which
    // the rules store as TIFF.
    control->Info().ReadFileInfo(path, page, 0);
    *format = control->Info().InfoFormat();
    *bits = control->Info().InfoBits();
    NormalizeStorageFormat(format, bits, quality, extension, keepOriginal);
}

void GetStorageFormat(CLead* control, const QByteArray& contents, short* format, short* bits, short* quality,
    QString* extension, quint8* keepOriginal, int page)
{
    control->Info().ReadMemoryInfo(contents, page, 0);
    *format = control->Info().InfoFormat();
    *bits = control->Info().InfoBits();
    NormalizeStorageFormat(format, bits, quality, extension, keepOriginal);
}

// Works on copies and writes all three results at the end. The quality passed in is ignored: it
// comes out as 0 unless a branch sets it. The branches test the format as it was read, so a format
// replaced in one of them is not run through the rules of its new id.
void NormalizeStorageFormat(
    short* format, short* bits, short* quality, QString* extension, quint8* keepOriginal)
{
    const short qualityValue = StorageJpegQuality();
    short f = *format;
    short b = *bits;
    short q = 0;

    // Ids outside 1 to 101, among them the 0 of a failed read, become TIFF. A depth of 32 drops to
    // 24 as in the TIFF branch below; other depths stay.
    if (f < 1 || f > 101) {
        setExt(extension, "tif");
        f = 3;
        if (b == 32)
            b = 24;
        clearKeep(keepOriginal);
    } else if (in(f, {1, 56, 75})) {
        if (!in(b, {1, 4, 8, 24}))
            b = 24;
    } else if (f == 2) {
        if (b < 1 || b > 8) {
            clearKeep(keepOriginal);
            b = 8;
        }
    } else if (in(f, {3, 17, 87})) {
        if (b == 32) {
            clearKeep(keepOriginal);
            b = 24;
        }
    } else if (f == 4) {
        if (!in(b, {8, 16, 24, 32}))
            b = 24;
    } else if (f == 5) {
        f = 20;
        // 65535 does not fit a 16-bit short and arrives as -1. The new id 20 is in the grey list
        // of ApplyStoragePreference while 5 is not, so an 8-bit picture changed here counts as
        // grey there.
        q = static_cast<short>(65535);
    } else if (in(f, {6, 14, 74})) {
        if (f != 6) {
            f = 6;
            clearKeep(keepOriginal);
        }
        if (!in(b, {1, 4, 8, 16, 24, 32})) {
            clearKeep(keepOriginal);
            b = 24;
        }
    } else if (f == 84) {
        // Depths 16 and 32 change the format to 6 and keep their depth; 4 and 8 stay as they are;
        // anything else, such as 24, keeps format 84 and is cut to 8 bits.
        if (in(b, {16, 32})) {
            clearKeep(keepOriginal);
            f = 6;
        } else if (!in(b, {4, 8})) {
            clearKeep(keepOriginal);
            b = 8;
        }
    } else if (in(f, {10, 11})) {
        // The user's JPEG quality is applied in this branch and in the one for 21 to 24, 98 and
        // 101.
        q = qualityValue;
        if (!in(b, {8, 24})) {
            clearKeep(keepOriginal);
            b = 24;
        }
    } else if (f == 15) {
        setExt(extension, "tif");
        f = 3;
        b = 24;
        clearKeep(keepOriginal);
    } else if (f == 16) {
        // A PostScript picture reads as grey (8 bits) or in colour: a colour
        // one stored as grey would lose the colours its thumbnail shows.
        b = b > 8 ? 24 : 8;
    } else if (in(f, {21, 22, 23, 24, 98, 101})) {
        q = qualityValue;
        b = 24;
    } else if (in(f, {25, 26, 27, 28, 29, 50, 51, 52, 53, 69, 70, 71, 72, 73, 77, 78, 79})) {
        b = 1;
    } else if (f == 54) {
        if (!in(b, {1, 4, 8})) {
            clearKeep(keepOriginal);
            b = 8;
        }
    } else if (f == 55) {
        if (!in(b, {1, 4, 8, 24, 32})) {
            clearKeep(keepOriginal);
            b = 24;
        }
    } else if (f == 76) {
        if (!in(b, {1, 8, 24})) {
            clearKeep(keepOriginal);
            b = 24;
        }
    } else if (in(f, {80, 82})) {
        if (!in(b, {8, 24})) {
            clearKeep(keepOriginal);
            b = 24;
        }
    } else if (in(f, {81, 85, 86, 88, 93, 94, 95, 96, 97})) {
        b = 24;
    } else if (in(f, {89, 90})) {
        // kept as read
    } else {
        // Ids within 1 to 101 that no branch names, such as 7 or 60, are stored like the unknown
        // ones.
        setExt(extension, "tif");
        f = 3;
        if (b == 32)
            b = 24;
        clearKeep(keepOriginal);
    }
    *format = f;
    *bits = b;
    *quality = q;
}

bool IsBlackAndWhitePicture(const CLead& control)
{
    // Without a palette of its own, one bit is black and white.
    const QVector<QRgb> table = control.PictureImage().colorTable();
    // The mask drops the alpha byte, so opaque black 0xFF000000 compares as 0. One other colour in
    // the palette, say 0xFFFF0000, is enough for false, even if no pixel uses it.
    for (const QRgb c : table)
        if ((c & 0xFFFFFFu) != 0 && (c & 0xFFFFFFu) != 0xFFFFFFu)
            return false;
    return true;
}

// Sorts the picture into one of four kinds by depth, with the format deciding at 8 bits, then
// applies the matching entry of KankyoImageAutoCmp: 0 for one bit, 1 for grey, 2 for palette, 3
// for colour. Format and depth should be normalised already, because the grey list holds ids that
// normalising produces. An entry outside the known values leaves format, quality and extension as
// they came.
void ApplyStoragePreference(short* format, short* bits, short* quality, QString* extension, bool twoColours)
{
    const MainFrameSettings& s = MainFrame().Settings();
    const short qualityValue = StorageJpegQuality();
    enum Kind { Grey, OneBit, Palette, Colour } kind;
    const short b = *bits;
    if (b == 0)
        kind = Grey;
    else if (b == 1)
        kind = twoColours ? Palette : OneBit;
    else if (b >= 2 && b <= 7)
        kind = Palette;
    else if (b == 8)
        kind = in(*format, {10, 11, 16, 20, 21, 22, 23, 24, 80, 81, 82, 83}) ? Grey : Palette;
    else if (in(b, {16, 24, 32}))
        kind = Colour;
    else {
        // Depths no test above names, such as 12, become 24 even when the colour preference then
        // changes nothing else.
        kind = Colour;
        *bits = 24;
    }

    switch (kind) {
    case OneBit:
        switch (s.KankyoImageAutoCmp[0]) {
        case 1:
        case 2:
            *format = s.KankyoImageAutoCmp[0] == 1 ? 27 : 29;
            *bits = 1;
            *quality = 0;
            setExt(extension, "tif");
            break;
        case 3:
            *format = 75;
            *bits = 1;
            *quality = 0;
            setExt(extension, "png");
            break;
        default:
            break;
        }
        break;
    case Grey: {
        const int pref = s.KankyoImageAutoCmp[1];
        if (pref < 1 || pref > 3)
            break;
        if (pref == 1) {
            *format = 10;
            *quality = qualityValue;
            setExt(extension, "jpg");
        } else if (pref == 2) {
            *format = 11;
            *quality = qualityValue;
            setExt(extension, "tif");
        } else {
            *format = 75;
            *quality = 0;
            setExt(extension, "png");
        }
        // A depth of 0 also counts as grey and is passed on as 0; other depths are set to 8.
        if (*bits != 0)
            *bits = 8;
        break;
    }
    case Palette:
        // The first choice keeps the depth; the second rounds it up to 4 or 8, so a two-coloured
        // 1-bit picture is stored with 4 bits and a 5-bit one with 8.
        if (s.KankyoImageAutoCmp[2] == 1) {
            *format = 17;
            *quality = 0;
            setExt(extension, "tif");
        } else if (s.KankyoImageAutoCmp[2] == 2) {
            *format = 75;
            *quality = 0;
            setExt(extension, "png");
            *bits = *bits > 4 ? 8 : 4;
        }
        break;
    case Colour: {
        const int pref = s.KankyoImageAutoCmp[3];
        // Leaving here also skips the change to 24 bits, so a 32-bit picture keeps its depth when
        // no preference is set.
        if (pref < 1 || pref > 3)
            break;
        if (pref == 1) {
            *format = 10;
            *quality = qualityValue;
            setExt(extension, "jpg");
        } else if (pref == 2) {
            *format = 11;
            *quality = qualityValue;
            setExt(extension, "tif");
        } else {
            *format = 75;
            *quality = 0;
            setExt(extension, "png");
        }
        *bits = 24;
        break;
    }
    }
}

// Depth must match exactly before formats are compared. Formats 10 and 21 at 24 bits are
// interchangeable, being in one group; 10 and 11 are not, since each group is matched only within
// itself. The order of the two files makes no difference.
bool IsCompatibleItemKind(short formatBefore, short formatAfter, short bitsBefore, short bitsAfter)
{
    if (bitsBefore != bitsAfter)
        return false;
    if (formatBefore == formatAfter)
        return true;
    const std::initializer_list<int> jpeg = {10, 21, 23, 98, 101};
    const std::initializer_list<int> tiffJpeg = {11, 22, 24};
    return (in(formatBefore, jpeg) && in(formatAfter, jpeg))
        || (in(formatBefore, tiffJpeg) && in(formatAfter, tiffJpeg));
}

// The setting is an index, not an angle: 0 means 270 degrees, 1 means 90 and 2 means 180. An
// unknown index gives 0, the same as turning switched off.
qint32 ScanRotationAngle()
{
    const MainFrameSettings& s = MainFrame().Settings();
    if (!s.KankyoScanSpin)
        return 0;
    switch (s.KankyoScanSpinR) {
    case 0:
        return 27000;
    case 1:
        return 9000;
    case 2:
        return 18000;
    default:
        return 0;
    }
}

// The result is false whether or not the picture was turned, so it tells a caller nothing about
// the outcome; ScanRotationAngle does.
bool ApplyScanRotation(CLead* control)
{
    const qint32 angle = ScanRotationAngle();
    if (angle != 0)
        control->Rotate(angle, IMG_ROTATE_GROW, 0xFFFFFF);
    return false;
}

void GetImageFileDescription(CLead* control, const QString& fileName, QString* formatText, QString* depthText)
{
    short format = 0, bits = 0, quality = 0;
    quint8 keep = 1;
    // Page 1 is described after normalising only, so the user's choice in ApplyStoragePreference
    // does not show in the texts. The extension is not wanted, hence the null, and keep and
    // quality are filled but not used.
    GetStorageFormat(control, fileName, &format, &bits, &quality, nullptr, &keep, 1);
    if (formatText)
        *formatText = GetFileFormatName(format, bits);
    if (depthText)
        *depthText = GetColorDepthName(format, bits);
}

// ItemNo is not touched, so a caller may set it before or after this call, but has to set it
// itself.
void InitThumbData(ThumbData* thumb)
{
    thumb->ThumbDateTime = COleDateTime::GetCurrentTime();
    thumb->ThumbSizeX = 0;
    thumb->ThumbSizeY = 0;
    thumb->ThumbData.clear();
}
