#include "store/files/copyfileprogress.h"

#include "platform/fs/win32errors.h"
#include "platform/fs/workfilename.h"
#include "platform/ui/messagebox.h"
#include "store/files/filefunctions.h"
#include "store/services/progress.h"
#include "store/sidefiles/workfiles.h"
#include "store/system/systeminfo.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

ICopyProgress* g_pMoveProgressDlg = nullptr;

namespace {

constexpr qint64 kBlockSize = 65536;

void showMessage(const QString& text)
{
    BringMainWindowToFront();
    AfxMessageBox(text, MB_OK);
}

// A short text for a file error that has no text of its own.
QString fileErrorText(int code)
{
    switch (code) {
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("パスが見つかりません。");
    case ERROR_TOO_MANY_OPEN_FILES:
        return QStringLiteral("開いているファイルが多すぎます。");
    case ERROR_NOT_ENOUGH_MEMORY:
        return QStringLiteral("メモリが不足しています。");
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
        return QStringLiteral("ドライブの準備ができていません。");
    case ERROR_SHARING_VIOLATION:
        return QStringLiteral("ファイルは他のプログラムで使用中です。");
    case ERROR_HANDLE_EOF:
        return QStringLiteral("ファイルの終わりを越えて読み込もうとしました。");
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return QStringLiteral("同名のファイルが既に存在します。");
    case ERROR_FILENAME_EXCED_RANGE:
        return QStringLiteral("ファイル名が長すぎます。");
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return QStringLiteral("ファイルの読み書き中にエラーが発生しました。");
    default:
        return QStringLiteral("ファイルのアクセス中にエラーが発生しました。");
    }
}

// Shows the message for a failure code and returns the code.
int reportFailure(int code)
{
    QString text;
    if (!GetWin32ErrorText(code, &text))
        text = QStringLiteral("%1 (%2)").arg(fileErrorText(code)).arg(code);
    showMessage(text);
    return code;
}

int codeOf(int err)
{
    const int code = Win32ErrorFromErrno(err);
    return code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE;
}

// Creating a file fails with "not found" only when its folder is missing.
int createCodeOf(int err)
{
    return err == ENOENT || err == ENOTDIR ? int(ERROR_PATH_NOT_FOUND) : codeOf(err);
}

// Reads exactly size bytes; a file that ends early is a read failure. 0, or -1
// with the failure's code.
int readExactly(int fd, char* data, size_t size, int* code)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *code = codeOf(errno);
            return -1;
        }
        if (n == 0) {
            *code = ERROR_HANDLE_EOF;
            return -1;
        }
        data += n;
        size -= size_t(n);
    }
    return 0;
}

// Copies exactly size bytes from in's position to out's inside the kernel, so
// that the data never passes through this process. 0 when done, -1 with the
// failure's code, 1 when the file systems cannot do it (the positions have not
// moved then, and the caller copies through a buffer instead).
int copyInKernel(int in, int out, size_t size, bool* started, int* code)
{
    while (size > 0) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (!*started
                && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL
                    || errno == EBADF || errno == EPERM))
                return 1;
            *code = codeOf(errno);
            return -1;
        }
        if (n == 0) {
            *code = ERROR_HANDLE_EOF;
            return -1;
        }
        *started = true;
        size -= size_t(n);
    }
    return 0;
}

int writeExactly(int fd, const char* data, size_t size, int* code)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *code = codeOf(errno);
            return -1;
        }
        data += n;
        size -= size_t(n);
    }
    return 0;
}

// Closes the descriptors and drops the temporary file unless it was renamed away.
struct CopyFiles {
    int in = -1;
    int out = -1;
    QByteArray temp;
    bool renamed = false;
    ~CopyFiles()
    {
        if (in >= 0)
            ::close(in);
        if (out >= 0)
            ::close(out);
        if (!temp.isEmpty() && !renamed)
            ::unlink(temp.constData());
    }
};

QString joinFolder(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool onSameFileSystem(const QString& path, const QString& folder)
{
    struct stat a {
    };
    struct stat b {
    };
    return ::stat(QFile::encodeName(path).constData(), &a) == 0
        && ::stat(QFile::encodeName(folder).constData(), &b) == 0 && a.st_dev == b.st_dev;
}

} // namespace

namespace {

// What every copy checks before it writes: room for `length` bytes on the
// target's drive and, when asked, no file under the target's name. 0, or the
// result after its message.
int checkTarget(const QString& target, qint64 length, int failIfExists)
{
    quint64 free = 0;
    if (GetDriveFreeSpace(target, &free) != 0) {
        // A folder that is not there has no room to measure: the missing path
        // is what the user is told.
        if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
            return reportFailure(ERROR_PATH_NOT_FOUND);
        showMessage(QStringLiteral("ドライブ情報が取得できませんでした。"));
        return 3;
    }
    if (free < quint64(length)) {
        showMessage(QStringLiteral("空き容量が不足しています。"));
        return 112;
    }
    if (failIfExists && CheckPathExists(target) == 0) {
        showMessage(QStringLiteral("既に同名のファイルが存在します。\nCFE:80"));
        return 80;
    }
    return 0;
}

// Makes the temporary file beside the target (a link to a file is written
// through). 0, or the failure's result after its message.
int createTemporary(const QString& target, CopyFiles& files, QString* finalTarget)
{
    // A target that is a link to a file is written through the link, as a copy
    // onto it would be; anything else that is not a file cannot be written over.
    *finalTarget = target;
    if (QFileInfo(target).isSymLink() && QFileInfo(target).isFile())
        *finalTarget = QFileInfo(target).canonicalFilePath();
    const QByteArray dst = QFile::encodeName(*finalTarget);
    struct stat existing {
    };
    if (::stat(dst.constData(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return reportFailure(ERROR_ACCESS_DENIED);
    const qsizetype slash = dst.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : dst.left(slash);
    files.out = CreateMarkedWorkFile(
        folder + (folder.endsWith('/') ? "" : "/") + ".orrinda-copy-", QByteArray(), 0600, &files.temp);
    if (files.out < 0) {
        files.temp.clear();
        return reportFailure(createCodeOf(errno));
    }
    HoldWorkFile(files.out);
    return 0;
}

// Gives the written temporary file the source's permission bits and times,
// puts it on the disk and renames it to the target. `failure` is a write's
// failure code (0 none). 0, or the result after its message.
int finishCopy(CopyFiles& files, const struct stat& in, const QString& finalTarget, int failIfExists,
    int failure, const CopyProgressCallback& callback)
{
    if (failure == 0) {
        ::fchmod(files.out, in.st_mode & 0777);
        const timespec times[2] = {in.st_atim, in.st_mtim};
        ::futimens(files.out, times);
        // Written data must be on disk before it replaces a target or a move
        // deletes its source; errors of delayed writes show up here.
        if (::fdatasync(files.out) != 0 && errno != EINVAL)
            failure = codeOf(errno);
        if (::close(files.out) != 0 && failure == 0)
            failure = codeOf(errno);
        files.out = -1;
    }
    if (failure != 0) {
        if (callback)
            callback(2, 0, 0);
        return reportFailure(failure);
    }

    const QString temp = QFile::decodeName(files.temp);
    if (failIfExists) {
        if (const int err = RenameNoReplace(temp, finalTarget); err != 0) {
            if (err == EEXIST) {
                showMessage(QStringLiteral("既に同名のファイルが存在します。\nCFE:80"));
                return 80;
            }
            return reportFailure(createCodeOf(err));
        }
    } else if (::rename(files.temp.constData(), QFile::encodeName(finalTarget).constData()) != 0) {
        return reportFailure(createCodeOf(errno));
    }
    files.renamed = true;
    return 0;
}

} // namespace

int CopyFileProgress(
    const QString& source, const QString& target, int failIfExists, const CopyProgressCallback& callback)
{
    const QByteArray src = QFile::encodeName(source);
    struct stat srcInfo {
    };
    if (source.isEmpty() || ::stat(src.constData(), &srcInfo) != 0) {
        showMessage(QStringLiteral("ファイルが見つかりません。\nCFE:02"));
        return 2;
    }
    if (const int refused = checkTarget(target, srcInfo.st_size, failIfExists); refused != 0)
        return refused;

    CopyFiles files;
    // Opened without waiting, so that a pipe cannot hang the program; only a
    // regular file is copied.
    files.in = ::open(src.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (files.in < 0)
        return reportFailure(codeOf(errno));
    struct stat in {
    };
    if (::fstat(files.in, &in) != 0)
        return reportFailure(codeOf(errno));
    if (!S_ISREG(in.st_mode))
        return reportFailure(ERROR_ACCESS_DENIED);
    ::fcntl(files.in, F_SETFL, ::fcntl(files.in, F_GETFL) & ~O_NONBLOCK);

    QString finalTarget;
    if (const int failed = createTemporary(target, files, &finalTarget); failed != 0)
        return failed;

    const qint64 length = in.st_size;
    std::unique_ptr<char[]> buffer;
    bool inKernel = true;
    bool started = false;
    qint64 position = 0;
    int failure = 0;
    while (position < length) {
        if (callback) {
            if (const int answer = callback(1, position, length); answer != 0)
                return answer; // the temporary file goes; an old target stays whole
        }
        const size_t chunk = size_t(std::min(kBlockSize, length - position));
        if (inKernel) {
            const int copied = copyInKernel(files.in, files.out, chunk, &started, &failure);
            if (copied < 0)
                break;
            if (copied == 0) {
                position += qint64(chunk);
                continue;
            }
            inKernel = false;
            buffer.reset(new char[kBlockSize]);
        }
        if (readExactly(files.in, buffer.get(), chunk, &failure) != 0
            || writeExactly(files.out, buffer.get(), chunk, &failure) != 0)
            break;
        position += qint64(chunk);
    }
    return finishCopy(files, in, finalTarget, failIfExists, failure, callback);
}

int CopyBytesProgress(const QByteArray& bytes, const struct stat& source, const QString& target,
    int failIfExists, const CopyProgressCallback& callback)
{
    const qint64 length = bytes.size();
    if (const int refused = checkTarget(target, length, failIfExists); refused != 0)
        return refused;
    CopyFiles files;
    QString finalTarget;
    if (const int failed = createTemporary(target, files, &finalTarget); failed != 0)
        return failed;
    qint64 position = 0;
    int failure = 0;
    while (position < length) {
        if (callback) {
            if (const int answer = callback(1, position, length); answer != 0)
                return answer; // the temporary file goes; an old target stays whole
        }
        const size_t chunk = size_t(std::min(kBlockSize, length - position));
        if (writeExactly(files.out, bytes.constData() + position, chunk, &failure) != 0)
            break;
        position += qint64(chunk);
    }
    return finishCopy(files, source, finalTarget, failIfExists, failure, callback);
}

int PrepareStagedCopy(
    int fd, const struct stat& source, const QString& target, const CopyProgressCallback& callback)
{
    if (CheckPathExists(target) == 0) {
        showMessage(QStringLiteral("既に同名のファイルが存在します。\nCFE:80"));
        return 80;
    }
    // Anything under the target's name that is not a file (a link among them,
    // whose file may lie elsewhere) cannot take the copy's place.
    struct stat existing {
    };
    if (::lstat(QFile::encodeName(target).constData(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return reportFailure(ERROR_ACCESS_DENIED);
    if (callback) {
        if (const int answer = callback(1, 0, source.st_size); answer != 0)
            return answer;
    }
    // The stored file is the user's to change: writable whatever the source was.
    ::fchmod(fd, (source.st_mode & 0777) | S_IWUSR);
    const timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(fd, times);
    return 0;
}

int CommitStagedCopy(int fd, const QByteArray& staged, const struct stat& source, const QString& target,
    int failIfExists, const CopyProgressCallback& callback)
{
    CopyFiles files;
    files.temp = staged; // dropped by `files` unless renamed
    files.out = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (files.out < 0)
        return reportFailure(codeOf(errno));
    if (failIfExists && CheckPathExists(target) == 0) {
        showMessage(QStringLiteral("既に同名のファイルが存在します。\nCFE:80"));
        return 80;
    }
    // Anything under the target's name that is not a file (a link among them,
    // whose file may lie elsewhere) cannot take the copy's place.
    struct stat existing {
    };
    if (::lstat(QFile::encodeName(target).constData(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return reportFailure(ERROR_ACCESS_DENIED);
    if (callback) {
        if (const int answer = callback(1, 0, source.st_size); answer != 0)
            return answer;
    }
    return finishCopy(files, source, target, failIfExists, 0, callback);
}

int MoveCopyProgressCallback(int step, qint64 /*copied*/, qint64 /*length*/)
{
    const QString cancelling = QStringLiteral("キャンセル処理中...");
    switch (step) {
    case 1:
        if (g_pMoveProgressDlg && g_pMoveProgressDlg->CheckCancel()) {
            g_pMoveProgressDlg->SetTexts(cancelling, QString());
            return -1;
        }
        return 0;
    case 2:
        if (g_pMoveProgressDlg)
            g_pMoveProgressDlg->SetTexts(cancelling, QString());
        return 0;
    default:
        return 0;
    }
}

bool MoveOrCopyFileWithProgress(ICopyProgress* dlg, const QString& sourceFolder, const QString& targetFolder,
    const QString& name, int copyFlag)
{
    const QString source = joinFolder(sourceFolder, name);
    const QString target = joinFolder(targetFolder, name);

    struct DialogScope {
        ICopyProgress* previous;
        ~DialogScope() { g_pMoveProgressDlg = previous; }
    } scope{g_pMoveProgressDlg};
    g_pMoveProgressDlg = dlg;

    if (copyFlag)
        return CopyFileProgress(source, target, 0, MoveCopyProgressCallback) != 0;

    if (onSameFileSystem(source, targetFolder)) {
        const int err = RenameNoReplace(source, target);
        if (err == 0) {
            DeleteFileForce(source + QStringLiteral(".txt"));
            return false;
        }
        // Two mount points of one file system still need a copy.
        if (err != EXDEV) {
            showMessage(QStringLiteral("ファイルを移動できませんでした。"));
            return true;
        }
    }

    if (CopyFileProgress(source, target, 0, MoveCopyProgressCallback) != 0)
        return true;
    if (DeleteFileForce(source) != 0) {
        showMessage(QStringLiteral("ファイルを移動できませんでした。"));
        DeleteFileForce(target);
        return true;
    }
    DeleteFileForce(source + QStringLiteral(".txt"));
    return false;
}
