#include "shell/office/officetransfer.h"

#include "platform/imaging/lead.h"
#include "platform/ui/desktopopen.h"
#include "platform/ui/messagebox.h"
#include "shell/office/odfpicturedocument.h"
#include "shell/office/officedetect.h"
#include "store/files/filefunctions.h"
#include "store/items/officeapps.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The format id of PNG.
constexpr short kPngFormat = 75;
// Pictures above this size in memory are offered smaller (11 MiB).
constexpr double kTransferLimit = 11534336.0;

void Say(const QString& text, unsigned type = MB_OK)
{
    ShowMessage(text, QString(), type);
}

// The document the suite could not open, moved out of the work folder (where
// the next transfer may take its place) into one the user knows, under a free
// name; the user is told where it is. Where it cannot be moved it stays, and
// that place is named.
void KeepUnopenedDocument(const QString& document, const QString& keepFolder)
{
    QString kept = document;
    const QString folder = keepFolder.isEmpty() ? g_MyDocumentsDir : keepFolder;
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        QString target = QDir(folder).filePath(QFileInfo(document).fileName());
        if (QFileInfo::exists(target))
            target = MakeUniqueFileName(target);
        if (!target.isEmpty()
            && (QFile::rename(document, target)
                || (QFile::copy(document, target) && QFile::remove(document))))
            kept = target;
    }
    Say(QStringLiteral("画像を転送した文書を開くことができませんでした。\n"
                       "文書は次の場所に保存されています。\n")
            + QDir::toNativeSeparators(kept),
        MB_ICONSTOP);
}

} // namespace

bool AddPictureAsPng(CLead& picture, COdfPictureDocument& document)
{
    QByteArray png;
    if (picture.SaveMemory(&png, kPngFormat, 0, 0, nullptr) != IMG_SUCCESS || png.isEmpty())
        return false;
    document.AddPicture(png, QSize(int(picture.PictureWidth()), int(picture.PictureHeight())),
        picture.XResolution(), picture.YResolution());
    return true;
}

bool TransferImagesToOffice(int kind, const QStringList& paths, const OfficeTransferOptions& options)
{
    if (paths.isEmpty()) {
        Say(QStringLiteral("画像が選択されていません。"));
        return false;
    }
    const QString program = kind == 1 ? FindWordExecutable() : FindExcelExecutable();
    if (program.isEmpty()) {
        Say(kind == 1 ? QStringLiteral("Word を発見できませんでした。")
                      : QStringLiteral("Excel を発見できませんでした。"),
            MB_ICONSTOP);
        return false;
    }
    const auto add = options.addPicture ? options.addPicture : AddPictureAsPng;
    COdfPictureDocument document(
        kind == 1 ? COdfPictureDocument::Kind::Text : COdfPictureDocument::Kind::Spreadsheet);
    // A failure ends the transfer at its picture, after its message; the
    // pictures placed before it still go to the suite.
    int placed = 0;
    for (const QString& path : paths) {
        CLead picture;
        if (!QFileInfo(path).isFile() || picture.LoadFile(path, 0, 1, 1) != IMG_SUCCESS) {
            Say(QStringLiteral("画像の読み込みに失敗しました。"));
            break;
        }
        if (add(picture, document)) {
            ++placed;
            continue;
        }
        const qint64 size = qint64(picture.PictureBits()) * qint64(picture.PictureHeight())
            * qint64(picture.PictureWidth()) / 8;
        const double ratio = size > 0 ? kTransferLimit / double(size) : 2.0;
        if (ratio > 1.0) {
            Say(QStringLiteral("画像の転送に失敗しました。(SWEP:1)"));
            break;
        }
        if (ShowMessage(path + QStringLiteral("\n画像が大きすぎます。\n解像度を下げて転送しますか？"),
                QString(), MB_OKCANCEL)
            != IDOK)
            break;
        picture.ResizePicture(picture.PictureWidth() * float(ratio), picture.PictureHeight() * float(ratio),
            IMG_RESIZE_RESAMPLE);
        picture.SetXResolution(short(picture.XResolution() * ratio));
        picture.SetYResolution(short(picture.YResolution() * ratio));
        if (!add(picture, document)) {
            Say(QStringLiteral("画像の転送に失敗しました。(SWEP:2)"));
            break;
        }
        ++placed;
    }
    if (placed == 0)
        return false;
    const QString folder = options.folder.isEmpty() ? g_UserDataDir + QStringLiteral("tmp") : options.folder;
    QDir().mkpath(folder);
    QString target = folder + (kind == 1 ? QStringLiteral("/Orrinda.odt") : QStringLiteral("/Orrinda.ods"));
    if (QFileInfo::exists(target))
        target = MakeUniqueFileName(target);
    if (target.isEmpty() || !document.Save(target)) {
        Say(QStringLiteral("画像の転送に失敗しました。"), MB_ICONSTOP);
        return false;
    }
    // A suite without any window (its headless packages) would open the
    // document out of sight and say nothing for minutes: it is not started,
    // and the user is told at once where the document is.
    const bool canShow
        = options.canShowWindows ? options.canShowWindows(program) : OfficeSuiteCanShowWindows(program);
    if (!canShow) {
        KeepUnopenedDocument(target, options.keepFolder);
        return false;
    }
    // "-n" opens the document as a new, untitled one made from it. The suite
    // may start and end at once, unable to show a window (no display it can
    // use, a broken profile): the document is kept and the user told where.
    const QString keepFolder = options.keepFolder;
    const auto start
        = options.start ? options.start : [target, keepFolder](const QString& p, const QStringList& a) {
              return StartWatched(p, a, [target, keepFolder] { KeepUnopenedDocument(target, keepFolder); })
                  != nullptr;
          };
    if (!start(program, {QStringLiteral("-n"), target})) {
        QFile::remove(target);
        Say(kind == 1 ? QStringLiteral("Word を発見できませんでした。")
                      : QStringLiteral("Excel を発見できませんでした。"),
            MB_ICONSTOP);
        return false;
    }
    return true;
}
