#include "browser/rewrite/videoconversion.h"

#include "browser/operations/cipherfiles.h"
#include "browser/operations/firstversion.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "shell/progress/dlgprogressstatus.h"
#include "store/db/dbdatabase.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/records/records.h"
#include "store/services/movieplayer.h"
#include "store/services/videoconverter.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/systeminfo.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QWidget>
#include <memory>

namespace {

const QString kRotateError = QStringLiteral("回転中にエラーが発生しました。");

} // namespace

int ConvertVideoFile(const QString& source, const QString& destination, int first, int second, int mode,
    const QString& text, CDlgProgressStatus* dialog, QSize* refusedSize)
{
    if (refusedSize)
        *refusedSize = QSize();
    const int parameter = (second & 0xFF) * 256 + (first & 0xFF);
    if (!RegistryWrite(HKEY_CURRENT_USER, QString::fromLatin1(kCnvParamKey),
            QString::fromLatin1(kCnvParamValue), parameter))
        return 0;
    // The destination is always a new file: a conversion never replaces one.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        return 0;

    std::unique_ptr<CDlgProgressStatus> own;
    CDlgProgressStatus* dlg = dialog;
    if (!dlg) {
        const QString caption = mode == 0 || mode == 1 ? QStringLiteral("修整") : QStringLiteral("回転");
        own = std::make_unique<CDlgProgressStatus>(caption);
        own->SetRange(0, 100);
        own->SetText(mode == 0 ? QStringLiteral("動画ファイルを変換しています。")
                : mode == 1    ? QStringLiteral("動画開始より３秒間の効果確認中")
                               : text);
        (void)own->Create();
        own->SetPos(0);
        dlg = own.get();
    }
    auto finish = [&](int result) {
        if (own)
            own->DestroyWindow();
        return result;
    };

    std::unique_ptr<IVideoConverter> converter = CreateVideoConverter();
    if (!converter->Convert(source, destination, first, second)) {
        if (refusedSize)
            *refusedSize = converter->RefusedFrameSize();
        converter->Cleanup();
        (void)DeleteFileForce(destination); // whatever the failed build created
        return finish(0);
    }
    // FFmpeg converts far faster than the video plays: the preview's end is
    // the converter's, not the next poll's.
    if (mode == 1)
        converter->SetStopPosition(kPreviewLength);
    converter->Run();

    bool cancelled = false;
    bool stalled = false;
    bool previewEnd = false;
    qint64 lastPosition = -1;
    int stalls = 0;
    while (!converter->PollComplete()) {
        QThread::msleep(100);
        int p = 0;
        if (mode != 1) {
            p = converter->GetProgressPercent();
            if (p == -1) {
                stalled = true;
                break;
            }
        } else {
            qint64 c = 0, t = 0;
            converter->GetPositions(&c, &t);
            if (c == lastPosition) {
                if (++stalls > 100) {
                    stalled = true;
                    break;
                }
            } else {
                stalls = 0;
            }
            lastPosition = c;
            // A duration too short to divide shows the preview as done.
            const qint64 unit = std::min(t, kPreviewLength) / 100;
            p = unit > 0 ? int(std::min<qint64>(100, c / unit)) : 100;
            previewEnd = c > kPreviewLength;
        }
        if (dialog)
            p = p / 2 + 50;
        dlg->SetPos(std::min(p, 100));
        if (dlg->CheckCancel()) {
            cancelled = true;
            break;
        }
        if (previewEnd)
            break;
    }
    const bool ended = !cancelled && !stalled;
    if (ended) {
        dlg->SetPos(100);
        QThread::msleep(100);
    }
    converter->Stop();
    // Only a conversion that reached the end of its source (or the preview's
    // length) made a whole file; a stalled one made a truncated one.
    const bool complete = ended && (previewEnd || converter->ReachedEnd());
    converter->Cleanup();

    if (cancelled) {
        (void)DeleteFileForce(destination);
        return finish(2);
    }
    QFile check(destination);
    if (complete && check.open(QIODevice::ReadOnly))
        return finish(1);
    (void)DeleteFileForce(destination);
    return finish(0);
}

int RotateVideoFile(CdbDatabase& db, const QString& path, ItemData& item, int angle, IMoviePlayer* player)
{
    const int code = angle == 90 ? 1 : angle == 180 ? 2 : angle == 270 ? 3 : 0;
    if (code == 0) {
        ShowMessage(kRotateError);
        return 0;
    }
    const QFileInfo file(path);
    if (!file.exists()) {
        ShowMessage(kRotateError);
        return 0;
    }
    if (IsWriteProtected(file)) {
        ShowMessage(QStringLiteral("書き込み禁止になっていますので、回転を行うことができません。"),
            QStringLiteral("回転"), MB_OK);
        return 0;
    }
    if (!file.isFile()) {
        ShowMessage(kRotateError);
        return 0;
    }
    // The turned copy is written beside the video, whose file stays until it
    // is complete: that file system needs the video's size once more.
    quint64 free = 0;
    if (GetDriveFreeSpace(path, &free) != 0 || free < quint64(file.size())) {
        ShowMessage(
            MountPointOf(path) + QStringLiteral(" ドライブの空き容量が十分でない為、回転処理を中止します。"));
        return 0;
    }
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString oldExt = dot > slash ? path.mid(dot + 1) : QString();
    const QString folder = path.left(slash + 1);
    const QString status = QStringLiteral("動画の回転中...\n") + ItemFileName(item);

    if (player) {
        player->Close();
        if (QWidget* w = player->Widget())
            w->hide();
    }
    // The video waits beside itself, as an encryption parks its file: a file
    // that cannot be moved back is still found next to the item.
    const QString parked = ParkingName(path);
    if (MoveFileForce(path, parked) != 0) {
        ShowMessage(kRotateError);
        return 0;
    }
    auto putBack = [&] { (void)MoveFileForce(parked, path); };

    // The AVI never replaces a file: a taken name gets a number.
    QString title = item.Title;
    for (int n = 2; QFileInfo::exists(folder + title + QStringLiteral(".avi"))
         || QFileInfo(folder + title + QStringLiteral(".avi")).isSymLink();
         ++n)
        title = item.Title + QStringLiteral("その%1").arg(n);
    const QString newPath = folder + title + QStringLiteral(".avi");

    const int result = ConvertVideoFile(parked, newPath, code, 0, 2, status, nullptr);
    if (result != 1) {
        putBack();
        if (result == 0)
            ShowMessage(kRotateError);
        return result;
    }

    const bool keepFirst = WantsFirstVersion(item.ItemNo);
    QString original = parked;
    if (keepFirst) {
        if (!StoreFirstVersion(item.ItemNo, parked, oldExt, true)) {
            (void)DeleteFileForce(newPath);
            putBack();
            ShowMessage(kRotateError);
            return 0;
        }
        QString kept;
        if (FindOriginalFile(item.ItemNo, &kept))
            original = kept;
    }

    // The row names the new file before the old one goes; a row that cannot be
    // written leaves the item as it was.
    ItemData changed = item;
    changed.Title = title;
    changed.Ext = QStringLiteral("avi");
    if (!db.UpdateItem(CdbDatabase::UPD_TITLE, changed)) {
        (void)DeleteFileForce(newPath);
        (void)MoveFileForce(original, path);
        ShowMessage(kRotateError);
        return 0;
    }
    item = changed;
    if (!keepFirst)
        (void)DeleteFileForce(parked); // the turned copy and its row are complete
    return 1;
}
