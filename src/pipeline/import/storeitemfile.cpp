// Storing a new item's file in its album folder.
#include "pipeline/import/storeitemfile.h"

#include "pipeline/import/importkind.h"
#include "pipeline/import/importrun.h"
#include "pipeline/import/importsource.h"
#include "platform/fs/workfilename.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "store/files/copyfileprogress.h"
#include "store/files/filefunctions.h"
#include "store/services/progress.h"
#include "store/system/systeminfo.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The dialog of the copy that is running; the copy's callback has no context of
// its own. Set only while StoreItemFile copies.
IImportProgress* s_importProgressDlg = nullptr;

struct ProgressScope {
    explicit ProgressScope(IImportProgress* dlg) { s_importProgressDlg = dlg; }
    ~ProgressScope() { s_importProgressDlg = nullptr; }
};

void showPlain(const QString& text)
{
    BringMainWindowToFront();
    ShowMessage(text, QString(), MB_OK);
}

QString systemText(int code)
{
    QString text;
    GetWin32ErrorText(code, &text);
    return text;
}

// The message of a failed save, by the imaging control's status.
void showSaveFailure(short status)
{
    switch (status) {
    case IMG_ERROR_DISK_FULL:
        showPlain(systemText(112));
        break;
    case IMG_ERROR_WRITE_PROTECTED:
        showPlain(systemText(19));
        break;
    case IMG_ERROR_PATH_TOO_LONG:
        showPlain(QStringLiteral("ファイルを取り込むことができません。\nパス名が長すぎます。"));
        break;
    default:
        showPlain(QStringLiteral("エラーが発生しました。\n処理を中止します。"));
        break;
    }
}

// A name in the folder that nothing uses yet, short enough whatever the title;
// with the item's extension when given, for what reads the file by its name.
QString temporaryPath(const QString& folderPath, const QString& extension = QString())
{
    for (;;) {
        QString candidate
            = folderPath + QString::fromLatin1(MarkedWorkName(QByteArrayLiteral(".orrinda-store-")));
        if (!extension.isEmpty())
            candidate += u'.' + extension;
        if (CheckPathExists(candidate) != 0)
            return candidate;
    }
}

// Saves the picture of g_WorkImage under a temporary name and renames it to the
// destination, never over an existing file. The control's status; a failed rename
// is mapped onto the same codes.
short saveWorkImage(
    const QString& destination, const QString& folderPath, short format, short bits, short quality)
{
    const QString temp = temporaryPath(folderPath);
    short status = g_WorkImage.SaveImageFixTiff(temp, format, bits, quality, 0);
    if (status == 0) {
        const int err = RenameNoReplace(temp, destination);
        if (err == ENAMETOOLONG)
            status = IMG_ERROR_PATH_TOO_LONG;
        else if (err == EROFS)
            status = IMG_ERROR_WRITE_PROTECTED;
        else if (err != 0)
            status = IMG_ERROR_FILE_WRITE;
    }
    if (status != 0)
        DeleteFileForce(temp); // whatever the save left; the destination is not ours to delete
    return status;
}

// The stored file takes the source's modification time and loses its read-only
// state. Failures are of no consequence to the item and are ignored.
// A source read whole brings its status along.
void copyTimeAndClearReadOnly(
    const QString& sourcePath, const ImportSource* source, const QString& destination)
{
    const QByteArray src = QFile::encodeName(sourcePath);
    const QByteArray dst = QFile::encodeName(destination);
    struct stat s {
    };
    struct stat d {
    };
    if (source && source->Held())
        s = source->Status();
    else if (::stat(src.constData(), &s) != 0)
        return;
    if (::stat(dst.constData(), &d) != 0)
        return;
    const timespec times[2] = {{0, UTIME_OMIT}, s.st_mtim};
    ::utimensat(AT_FDCWD, dst.constData(), times, 0);
    if (!(d.st_mode & S_IWUSR))
        ::chmod(dst.constData(), (d.st_mode & 07777) | S_IWUSR);
}

} // namespace

namespace {

// Writes the item's file at destination by the save or the copy route (see
// StoreItemFile). true after its message or a cancel.
bool writeItemFile(IImportProgress* progress, int importKind, const QString& folderPath,
    const QString& destination, short format, short bits, short quality, const QString& sourcePath,
    bool keepOriginal, const ImportSource* source)
{
    const bool save
        = !keepOriginal && (importKind == IK_PICTURE || importKind == IK_SPOOL || importKind == IK_DRAWING);
    if (save) {
        if (const short status = saveWorkImage(destination, folderPath, format, bits, quality); status != 0) {
            showSaveFailure(status);
            return true;
        }
    } else {
        int result = 0;
        {
            ProgressScope scope(progress);
            result = source && source->Held()
                ? source->Store(destination, 1, ImportCopyProgress)
                : CopyFileProgress(sourcePath, destination, 1, ImportCopyProgress);
        }
        if (result != 0)
            return true;
    }
    if (progress)
        progress->SetPos(kStoreDonePos);
    copyTimeAndClearReadOnly(sourcePath, source, destination);
    return false;
}

} // namespace

bool StoreItemFile(IImportProgress* progress, int importKind, const QString& folderPath, const QString& title,
    const QString& extension, short format, short bits, short quality, const QString& sourcePath,
    bool keepOriginal, const ImportSource* source)
{
    return writeItemFile(progress, importKind, folderPath, folderPath + title + QLatin1Char('.') + extension,
        format, bits, quality, sourcePath, keepOriginal, source);
}

bool StoreItemFilePending(IImportProgress* progress, int importKind, const QString& folderPath,
    const QString& title, const QString& extension, short format, short bits, short quality,
    const QString& sourcePath, bool keepOriginal, const ImportSource* source, CPendingPageFiles* pending)
{
    const QString hidden = temporaryPath(folderPath, extension);
    if (writeItemFile(progress, importKind, folderPath, hidden, format, bits, quality, sourcePath,
            keepOriginal, source))
        return true;
    const int fd = ::open(QFile::encodeName(hidden).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        DeleteFileForce(hidden);
        showSaveFailure(IMG_ERROR_FILE_WRITE);
        return true;
    }
    pending->Add(fd, hidden, folderPath + title + QLatin1Char('.') + extension, false);
    return false;
}

bool StoreItemFileLater(IImportProgress* progress, const QString& folderPath, const QString& title,
    const QString& extension, const ImportSource& source, CPendingPageFiles* pending)
{
    const QString destination = folderPath + title + QLatin1Char('.') + extension;
    int result = 0;
    {
        ProgressScope scope(progress);
        result = source.StoreLater(destination, ImportCopyProgress, pending);
    }
    if (result != 0)
        return true;
    if (progress)
        progress->SetPos(kStoreDonePos);
    return false;
}

int ImportCopyProgress(int step, qint64 copied, qint64 length)
{
    if (step != 1 || !s_importProgressDlg)
        return 0;
    if (s_importProgressDlg->CheckCancel()) {
        s_importProgressDlg->SetFileName(QStringLiteral("キャンセル処理中..."));
        return -1;
    }
    const qint64 pos
        = length > 0 ? kStoreCopyFirstPos + kStoreCopySpan * copied / length : kStoreCopyFirstPos;
    s_importProgressDlg->SetPos(int(pos));
    return 0;
}
