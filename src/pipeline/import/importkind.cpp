// The import kind of a file: by the end of its name first (the name wins over the
// content), then by the program's own file headers, then by what the imaging
// control can read.
#include "pipeline/import/importkind.h"

#include "pipeline/crypto/encryptfile.h"
#include "platform/fs/regularfile.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "store/exif/itemdates.h"
#include "store/records/records.h"
#include "store/system/mbstring.h"
#include "store/system/systeminfo.h"

#include <QFile>
#include <QFileInfo>
#include <initializer_list>

namespace {

struct EndingRow {
    int kind;
    std::initializer_list<const char*> endings;
};

// Tested row by row in this order; the first ending that matches decides. A ".WAV"
// file is a sound only with its header (IK_SOUND here means "test the header").
const EndingRow kEndingRows[] = {
    {IK_TEXT, {".TXT", ".TEXT"}},
    {IK_DOCUMENT, {".DOC", ".RTF", ".XLS", ".XLB", ".JSW", ".JAW", ".JBW", ".JFW", ".JTD"}},
    {IK_WEB, {".MHT", ".MHTML", ".HTML", ".HTM", ".EML"}},
    {IK_PDF, {".PDF"}},
    {-1, {".WAV"}},
    {IK_SOUND, {".WMA", ".MP3"}},
    {IK_VIDEO,
        {".AVI", ".DAT", ".MPG", ".MP2", ".ASF", ".WMV", ".MPEG", ".MPEG2", ".3GP", ".3G2", ".MP4", ".MOV"}},
};

// Endings under which an encrypted file counts as an encrypted picture.
const std::initializer_list<const char*> kPictureEndings = {
    ".BMP", ".EPS", ".GIF", ".JPG", ".PCX", ".DCX", ".PNG", ".PSD", ".RAS", ".TIF", ".WMF", ".TIFF", ".JPEG"};

// Format ids the control reads as pictures that an album takes, MacPaint, GEM
// raster and raw fax pages among them.
bool isAcceptedPictureFormat(int format)
{
    switch (format) {
    case 1:
    case 3:
    case 6:
    case 10:
    case 11:
    case 15:
    case 16:
    case 17:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 27:
    case 28:
    case 29:
    case 51:
    case 52:
    case 55:
    case 63:
    case 64:
    case 66:
    case 67:
    case 68:
    case 74:
    case 75:
    case 76:
    case 80:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
    case 88:
    case 93:
    case 94:
    case 95:
    case 96:
    case 97:
    case 98:
    case 101:
        return true;
    default:
        return false;
    }
}

bool endsWithAny(const QString& upperPath, const std::initializer_list<const char*>& endings)
{
    for (const char* e : endings)
        if (upperPath.endsWith(QLatin1String(e)))
            return true;
    return false;
}

// The file's first bytes; fewer (or none) when it is shorter or unreadable.
QByteArray head(const QString& path, qint64 count, const QByteArray* contents)
{
    if (contents)
        return contents->left(count);
    QFile f;
    if (!OpenRegularFile(f, path))
        return QByteArray();
    return f.read(count);
}

} // namespace

bool DetectImportKind(
    int* kind, const QString& path, bool showMessage, const QByteArray* contents, CLead* control)
{
    *kind = 0;
    if (!contents) {
        // Only a regular file is read: opening a pipe would wait for a writer.
        QFile f;
        if (!OpenRegularFile(f, path)) {
            if (showMessage) {
                BringMainWindowToFront();
                ShowMessage(
                    QStringLiteral("ファイルを開けませんでした。\nこのファイルは現在使用中です。\n") + path,
                    QString(), MB_OK | MB_ICONEXCLAMATION);
            }
            return true;
        }
    }

    // Only ASCII letters change case, so a double-byte name never matches by accident.
    const QString upper = MakeUpperAscii(path);
    for (const EndingRow& row : kEndingRows) {
        if (!endsWithAny(upper, row.endings))
            continue;
        if (row.kind == -1) {
            const QByteArray h = head(path, 12, contents);
            *kind = h.size() == 12 && h.startsWith("RIFF") && h.mid(8, 4) == "WAVE" ? IK_SOUND : IK_OTHER;
        } else {
            *kind = row.kind;
        }
        return false;
    }

    if ((contents ? EncryptStateOfHead(*contents) : GetEncryptState(path)) == 1) {
        *kind = endsWithAny(upper, kPictureEndings) ? IK_ENCRYPTED : IK_OTHER;
        return false;
    }

    const QByteArray h = head(path, 9, contents);
    if (h.size() == 9 && h == "$$TVC Uni") {
        *kind = IK_SPOOL;
        return false;
    }
    if (h.size() == 9 && h.startsWith("Kez Draw") && h.at(8) == '\0') {
        *kind = IK_DRAWING;
        return false;
    }

    const int imageKind = GetImageFileKind(control ? control : &g_WorkImage, path, contents);
    *kind = imageKind == 0 ? IK_OTHER : imageKind;
    return false;
}

int GetImageFileKind(CLead* control, const QString& path, const QByteArray* contents)
{
    if (MakeUpperAscii(path).endsWith(QLatin1String(".PDF")))
        return 0;
    const auto readInfo = [&](qint32 page) {
        return contents ? control->Info().ReadMemoryInfo(*contents, page, 0)
                        : control->Info().ReadFileInfo(path, page, 0);
    };
    if (readInfo(1) != 0)
        return 0;
    const int format = control->Info().InfoFormat();
    if (isAcceptedPictureFormat(format))
        return IK_PICTURE;
    if (format == 59)
        return IK_VIDEO;
    if (format == 60)
        return IK_SOUND;
    if (format == 2) {
        // An animated GIF is not a picture here.
        if (readInfo(2) != 0)
            return 0;
        return control->Info().InfoPageCount() == 1 ? IK_PICTURE : 0;
    }
    return 0;
}

void InitImportItemData(ItemData* item, int kind, const QString& extension)
{
    item->ItemNo = 0;
    item->Ext = extension;
    switch (kind) {
    case IK_TEXT:
        item->ItemType = IT_TEXT;
        break;
    case IK_WEB:
        item->ItemType = IT_WEB;
        break;
    case IK_DOCUMENT:
        item->ItemType = IT_DOCUMENT;
        break;
    case IK_PICTURE:
    case IK_SPOOL:
    case IK_DRAWING:
        item->ItemType = IT_PICTURE;
        break;
    case IK_VIDEO:
        item->ItemType = IT_VIDEO;
        break;
    case IK_SOUND:
        item->ItemType = IT_SOUND;
        break;
    case IK_PDF:
        item->ItemType = IT_PDF;
        break;
    case IK_ENCRYPTED:
        item->ItemType = IT_ENCRYPTED_PICTURE;
        break;
    case IK_OTHER:
        item->ItemType = IT_OTHER;
        break;
    default:
        break;
    }
    item->ItemDateTime = GetNowSeconds();
    item->FolderNo = 0;
    item->MotherItemNo = 0;
    item->PageNo = 0;
    item->Creator = GetLogonUserName();
    item->Comment.clear();
    item->PageCount = 0;
    item->ExtFlag = 0;
    item->TebureLen = -1.0f;
    item->TebureAngle = -1.0f;
    item->PinbokeRadius = -1.0f;
}
