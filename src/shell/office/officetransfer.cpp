#include "shell/office/officetransfer.h"

#include "platform/imaging/lead.h"
#include "platform/settings/profile.h"
#include "platform/ui/desktopopen.h"
#include "platform/ui/messagebox.h"
#include "shell/office/odfpicturedocument.h"
#include "shell/office/officedetect.h"
#include "shell/progress/dlgprogresstext.h"
#include "store/files/filefunctions.h"
#include "store/items/officeapps.h"
#include "store/system/userfolders.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <memory>

namespace {

// The format id of PNG.
constexpr short kPngFormat = 75;
// Pictures above this size in memory are offered smaller (11 MiB).
constexpr double kTransferLimit = 11534336.0;
// How often the wait looks for the suite's lock file and the Cancel button.
constexpr int kLookIntervalMs = 100;

void Say(const QString& text, unsigned type = MB_OK)
{
    ShowMessage(text, QString(), type);
}

QString SuiteName(int kind)
{
    return kind == 1 ? QStringLiteral("Word") : QStringLiteral("Excel");
}

// Every message that ends a hand-over without the suite's window names the
// document, which lies where the user keeps documents and which no later
// transfer takes the place of.
void SayWhereTheDocumentIs(const QString& firstLine, const QString& document)
{
    Say(firstLine + QStringLiteral("\n文書は次の場所に保存されています。\n")
            + QDir::toNativeSeparators(document),
        MB_ICONSTOP);
}

void SayNotOpened(const QString& document)
{
    SayWhereTheDocumentIs(QStringLiteral("画像を転送した文書を開くことができませんでした。"), document);
}

// The file the suite writes beside a document it has opened for editing, and
// removes when the document is closed; it appears whether the suite was
// started now or was already running and was handed the document.
QString SuiteLockFile(const QString& document)
{
    const QFileInfo info(document);
    return info.dir().filePath(QStringLiteral(".~lock.") + info.fileName() + u'#');
}

enum class SuiteAnswer { Opened, Failed, TimedOut, Cancelled };

// Starts the suite with the document and waits, behind a wait window with
// Cancel, until the suite has opened it, has failed (it could not start, or
// ended with an error), or the bound has passed.
SuiteAnswer StartSuiteAndWait(int kind, const QString& program, const QString& document, int boundSeconds)
{
    struct Watch {
        QEventLoop loop;
        bool waiting = true;
        bool failed = false;
    };
    // A lock left by a suite that ended without removing it, from an earlier
    // document of the same name, tells nothing; a lock written now does.
    const QString lock = SuiteLockFile(document);
    const QDateTime staleLock = QFileInfo(lock).lastModified();
    const auto opened = [&lock, &staleLock] {
        const QFileInfo now(lock);
        return now.exists() && (!staleLock.isValid() || now.lastModified() != staleLock);
    };
    auto watch = std::make_shared<Watch>();
    // A failure reported after the wait has ended is not told: the user has
    // already been told where the document is.
    QProcess* process = StartWatched(program, {document}, [watch] {
        if (!watch->waiting)
            return;
        watch->failed = true;
        watch->loop.quit();
    });
    if (!process || watch->failed) {
        watch->waiting = false;
        return SuiteAnswer::Failed;
    }

    CDlgProgressText box;
    SetUpOfficeStartWaitBox(box, kind);
    const int steps = boundSeconds * (1000 / kLookIntervalMs);
    box.SetRange(0, steps);
    (void)box.Create(nullptr); // a box that cannot be shown does not stop the wait

    const QDeadlineTimer bound{std::chrono::seconds(boundSeconds)};
    SuiteAnswer answer = SuiteAnswer::TimedOut;
    QTimer look;
    look.setInterval(kLookIntervalMs);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (opened())
            answer = SuiteAnswer::Opened;
        else if (box.CheckCancel() != 0)
            answer = SuiteAnswer::Cancelled;
        else if (bound.hasExpired())
            answer = SuiteAnswer::TimedOut;
        else {
            box.SetPos(steps - int(bound.remainingTime() / kLookIntervalMs));
            return;
        }
        watch->loop.quit();
    });
    look.start();
    if (!watch->failed)
        watch->loop.exec();
    look.stop();
    watch->waiting = false;
    box.DestroyWindow();
    return watch->failed ? SuiteAnswer::Failed : answer;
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
    // The suite opens the document itself, for editing, from the folder where
    // the user keeps documents and under a name no earlier document has: its
    // save lands where the user looks, and should the suite never come up, the
    // user is sent to a file that stays whole.
    QString folder = options.folder.isEmpty() ? g_MyDocumentsDir : options.folder;
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    QString target
        = QDir(folder).filePath(kind == 1 ? QStringLiteral("Orrinda.odt") : QStringLiteral("Orrinda.ods"));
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
        SayNotOpened(target);
        return false;
    }
    if (options.start) {
        if (options.start(program, {target}))
            return true;
        QFile::remove(target);
        Say(SuiteName(kind) + QStringLiteral(" を発見できませんでした。"), MB_ICONSTOP);
        return false;
    }
    // The suite may end at once, unable to show a window (no display it can
    // use, a broken profile), or never come up (a slow start, a profile held
    // by a suite that hangs). Either way the wait ends and the user is told
    // where the document is. A suite still starting is left alone: its window
    // may come up late, with the document the user then works in, and it is
    // the user's to close if it never does.
    const int bound = OfficeStartWaitSeconds();
    switch (StartSuiteAndWait(kind, program, target, bound)) {
    case SuiteAnswer::Opened:
        return true;
    case SuiteAnswer::Failed:
        SayNotOpened(target);
        return false;
    case SuiteAnswer::TimedOut:
        SayWhereTheDocumentIs(
            SuiteName(kind) + QStringLiteral(" は %1 秒待っても文書を開きませんでした。").arg(bound), target);
        return false;
    case SuiteAnswer::Cancelled:
        SayWhereTheDocumentIs(SuiteName(kind) + QStringLiteral(" の起動を待つのをやめました。"), target);
        return false;
    }
    return false;
}

int OfficeStartWaitSeconds()
{
    const int seconds
        = GetProfileInt(QStringLiteral("Browser"), QStringLiteral("OfficeStartWaitSeconds"), 60);
    return seconds >= 1 && seconds <= 3600 ? seconds : 60;
}

void SetUpOfficeStartWaitBox(CDlgProgressText& box, int kind)
{
    box.setWindowTitle(QStringLiteral("画像を") + SuiteName(kind) + QStringLiteral("に転送"));
    box.SetText(SuiteName(kind) + QStringLiteral(" を起動しています。\nしばらくお待ち下さい。"));
}
