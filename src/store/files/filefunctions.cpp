#include "store/files/filefunctions.h"

#include "platform/fs/win32errors.h"
#include "platform/fs/workfilename.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "store/records/records.h"
#include "store/sidefiles/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The walks below work on the file names' bytes: a name that is not valid in the
// local encoding would not survive a round trip through QString, and must still be
// deleted or copied like any other.
using Bytes = QByteArray;

Bytes enc(const QString& path)
{
    return QFile::encodeName(path);
}

Bytes join(const Bytes& folder, const Bytes& name)
{
    Bytes p = folder;
    if (!p.endsWith('/'))
        p += '/';
    return p + name;
}

QString withoutOneTrailingSlash(const QString& path)
{
    return path.size() > 1 && path.endsWith(u'/') ? path.chopped(1) : path;
}

int lastErrorCode()
{
    const int code = Win32ErrorFromErrno(errno);
    return code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE;
}

// Only "nothing is there" lets a delete count as done; a path that cannot even be
// looked at (no search permission, a loop of links) is a failure.
bool isMissing(int err)
{
    return err == ENOENT || err == ENOTDIR;
}

struct FolderListing {
    std::vector<Bytes> files; // everything that is not a real folder, links included
    std::vector<Bytes> folders; // real folders, never a link to one
};

// Lists a folder without following links. False when it cannot be opened.
bool listFolder(const Bytes& folder, FolderListing& out)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    while (const dirent* e = ::readdir(dir)) {
        const Bytes name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {
        };
        const bool isFolder
            = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        (isFolder ? out.folders : out.files).push_back(name);
    }
    ::closedir(dir);
    return true;
}

// Gives a file that lacks owner write permission that permission. Links have no
// permissions of their own and are left alone. False when it cannot be done.
bool clearReadOnly(const Bytes& path)
{
    struct stat st {
    };
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR))
        return true;
    return ::chmod(path.constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

int deleteFileForce(const Bytes& path)
{
    struct stat st {
    };
    if (::lstat(path.constData(), &st) != 0)
        return isMissing(errno) ? 0 : -1;
    if (S_ISDIR(st.st_mode))
        return -1;
    if (!clearReadOnly(path))
        return -1;
    if (::unlink(path.constData()) != 0)
        return errno == ENOENT ? 0 : -1;
    return 0;
}

bool deleteFolderContents(const Bytes& folder)
{
    FolderListing list;
    if (!listFolder(folder, list))
        return false;
    bool ok = true;
    for (const Bytes& name : list.files)
        if (deleteFileForce(join(folder, name)) != 0)
            ok = false;
    for (const Bytes& name : list.folders) {
        const Bytes sub = join(folder, name);
        if (!deleteFolderContents(sub)) {
            ok = false;
            continue;
        }
        // A process must not keep a removed folder as its current directory.
        char cwd[PATH_MAX];
        char real[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) && ::realpath(sub.constData(), real) && std::strcmp(cwd, real) == 0)
            (void)!::chdir(folder.constData());
        ::rmdir(sub.constData());
    }
    return ok;
}

// Renames without ever replacing what is at the target; both names relative
// to their folders' descriptors (AT_FDCWD: paths). 0 or an errno value.
int renameNoReplaceAt(int fromDir, const char* f, int toDir, const char* t)
{
    if (::renameat2(fromDir, f, toDir, t, RENAME_NOREPLACE) == 0)
        return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP)
        return err;
    // A file system without that flag: a hard link cannot replace anything either.
    if (::linkat(fromDir, f, toDir, t, 0) == 0) {
        ::unlinkat(fromDir, f, 0);
        return 0;
    }
    err = errno;
    if (err == EEXIST || err == ENOENT || err == EXDEV)
        return err;
    // No hard links at all (FAT): test, then rename.
    struct stat st {
    };
    if (::fstatat(toDir, t, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromDir, f, toDir, t) == 0 ? 0 : errno;
}

int renameNoReplace(const Bytes& f, const Bytes& t)
{
    return renameNoReplaceAt(AT_FDCWD, f.constData(), AT_FDCWD, t.constData());
}

int writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= size_t(n);
    }
    return 0;
}

// Copies a regular file through a temporary file beside the target, with its
// permission bits and times, and renames it into place without replacing anything;
// a link is copied as a link. 0 or an errno value; on failure nothing is left at
// the target.
int copyEntryNoReplace(const Bytes& source, const Bytes& target)
{
    struct stat st {
    };
    if (::lstat(source.constData(), &st) != 0)
        return errno;
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> link(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(source.constData(), link.data(), link.size() - 1);
        if (n < 0)
            return errno;
        link[size_t(n)] = '\0';
        return ::symlink(link.data(), target.constData()) == 0 ? 0 : errno;
    }
    if (!S_ISREG(st.st_mode))
        return ENOTSUP; // pipes, sockets and devices are not files to copy

    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return errno;
    const qsizetype slash = target.lastIndexOf('/');
    const Bytes folder = slash < 0 ? Bytes(".") : slash == 0 ? Bytes("/") : target.left(slash);
    Bytes temp;
    const int out = CreateMarkedWorkFile(join(folder, ".orrinda-copy-"), Bytes(), 0600, &temp);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    HoldWorkFile(out);
    int err = 0;
    std::unique_ptr<char[]> buffer(new char[65536]);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), 65536);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        if (n == 0)
            break;
        if ((err = writeAll(out, buffer.get(), size_t(n))) != 0)
            break;
    }
    if (err == 0) {
        ::fchmod(out, st.st_mode & 0777);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
        // The data must be on disk before a move deletes its source.
        if (::fdatasync(out) != 0 && errno != EINVAL)
            err = errno;
    }
    ::close(in);
    if (::close(out) != 0 && err == 0)
        err = errno;
    if (err == 0)
        err = renameNoReplace(temp, target);
    if (err != 0)
        ::unlink(temp.constData());
    return err;
}

bool copyFolderTree(const Bytes& source, const Bytes& target)
{
    FolderListing list;
    if (!listFolder(source, list))
        return false;
    for (const Bytes& name : list.files) {
        const Bytes to = join(target, name);
        if (copyEntryNoReplace(join(source, name), to) != 0)
            return false;
        if (!clearReadOnly(to))
            return false;
    }
    for (const Bytes& name : list.folders) {
        const Bytes to = join(target, name);
        if (::mkdir(to.constData(), 0777) != 0)
            return false;
        if (!copyFolderTree(join(source, name), to))
            return false;
    }
    return true;
}

// Deletes for good; a folder with everything inside it, never following a link.
// 0, or the errno value of the first failure.
int removeForGood(const Bytes& path)
{
    struct stat st {
    };
    if (::lstat(path.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.constData()) == 0 ? 0 : errno;
    FolderListing list;
    if (!listFolder(path, list))
        return errno ? errno : EACCES;
    int first = 0;
    for (const Bytes& name : list.files)
        if (::unlink(join(path, name).constData()) != 0 && first == 0)
            first = errno;
    for (const Bytes& name : list.folders)
        if (const int err = removeForGood(join(path, name)); err != 0 && first == 0)
            first = err;
    if (::rmdir(path.constData()) != 0 && first == 0)
        first = errno;
    return first;
}

// The user's own bin must exist before the class library is asked to use it: when
// it finds no bin folder at all, it "moves to the bin" into folders named "files"
// and "info" below the current directory.
bool ensureHomeTrash()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !data.startsWith(u'/'))
        return false;
    const QString trash = data + QStringLiteral("/Trash");
    QDir().mkpath(trash);
    return QFileInfo(trash).isDir();
}

// The bin keeps a note named after the file, with a numbered suffix when the
// name is taken, plus ".trashinfo". A name that leaves the note no room cannot
// go to the bin (and would keep Qt's bin looking for a free note name forever).
bool binCanTake(const QString& path)
{
    const qsizetype nameBytes = enc(QFileInfo(path).fileName()).size();
    return nameBytes + qsizetype(sizeof("-0000") - 1) + qsizetype(sizeof(".trashinfo") - 1) <= NAME_MAX;
}

bool shiftIsDown()
{
    if (!HasGuiApplication())
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

QString displayName(const QString& path)
{
    const QString name = QFileInfo(withoutOneTrailingSlash(path)).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace

int CheckPathExists(const QString& path)
{
    struct stat st {
    };
    if (::lstat(enc(withoutOneTrailingSlash(path)).constData(), &st) != 0)
        return lastErrorCode();
    return 0;
}

int CheckFolderExists(const QString& path)
{
    struct stat st {
    };
    if (::stat(enc(withoutOneTrailingSlash(path)).constData(), &st) != 0)
        return lastErrorCode();
    return S_ISDIR(st.st_mode) ? 0 : -1;
}

int CheckIsDirectory(const QString& path)
{
    struct stat st {
    };
    if (::stat(enc(path).constData(), &st) != 0)
        return lastErrorCode();
    return S_ISDIR(st.st_mode) ? -1 : 0;
}

int DeleteFileForce(const QString& path)
{
    return deleteFileForce(enc(withoutOneTrailingSlash(path)));
}

int MoveFileForce(const QString& source, const QString& target)
{
    return MoveFileNoReplace(source, target) == 0 ? 0 : -1;
}

int MoveFileNoReplace(const QString& source, const QString& target)
{
    return MoveFileNoReplaceAt({AT_FDCWD, QString(), source}, {AT_FDCWD, QString(), target});
}

int MoveFileNoReplaceAt(const FileAt& source, const FileAt& target)
{
    const Bytes from = enc(source.name);
    const Bytes to = enc(target.name);
    // The system calls end a name at its first NUL: such a name would move,
    // or land as, another file.
    if (from.isEmpty() || to.isEmpty() || from.contains('\0') || to.contains('\0'))
        return -1;
    // The source's own entry once; the target is left to the rename, which never
    // replaces and says itself when the name is taken. Batches move thousands
    // of files, and every extra query of each showed.
    struct stat st {
    };
    if (::fstatat(source.dirFd, from.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
        return -1;
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder, or one that leads nowhere, stays.
        struct stat led {
        };
        if (::fstatat(source.dirFd, from.constData(), &led, 0) != 0 || S_ISDIR(led.st_mode))
            return -1;
    }
    const int err = renameNoReplaceAt(source.dirFd, from.constData(), target.dirFd, to.constData());
    if (err == 0) {
        // The entry keeps its mode when it moves: its read-only state is cleared
        // where it now is, so that a move that fails leaves the source as it was.
        if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
            (void)::fchmodat(target.dirFd, to.constData(), (st.st_mode & 07777) | S_IWUSR,
                0); // the file is moved either way
        return 0;
    }
    if (err == EEXIST)
        return EEXIST;
    if (err != EXDEV)
        return -1;
    // Another file system: copy, and delete the source only once the copy is
    // whole. The copy works on whole paths.
    const Bytes fromPath = source.dir.isEmpty() ? from : join(enc(source.dir), from);
    const Bytes toPath = target.dir.isEmpty() ? to : join(enc(target.dir), to);
    if (!clearReadOnly(fromPath))
        return -1;
    const int copied = copyEntryNoReplace(fromPath, toPath);
    if (copied == EEXIST)
        return EEXIST;
    if (copied != 0)
        return -1;
    if (::unlink(fromPath.constData()) != 0) {
        ::unlink(toPath.constData());
        return -1;
    }
    return 0;
}

int ShellDeleteFile(const QString& path, QWidget* owner, int confirm)
{
    return ShellDeleteFiles(QStringList{path}, owner, confirm);
}

// The owner is not needed: every box of the program already belongs to the main
// window.
int ShellDeleteFiles(const QStringList& paths, QWidget* /*owner*/, int confirm)
{
    if (paths.isEmpty())
        return 0;
    const bool forGood = shiftIsDown();
    if (confirm) {
        QString question;
        if (paths.size() == 1)
            question = (forGood ? QStringLiteral("'%1' を完全に削除しますか?")
                                : QStringLiteral("'%1' をごみ箱に移動しますか?"))
                           .arg(displayName(paths.front()));
        else
            question = (forGood ? QStringLiteral("これらの %1 個の項目を完全に削除しますか?")
                                : QStringLiteral("これらの %1 個の項目をごみ箱に移動しますか?"))
                           .arg(paths.size());
        BringMainWindowToFront();
        if (ShowMessage(question, QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return ERROR_CANCELLED;
    }
    // One path that cannot go does not keep the others: each is tried, and the
    // caller learns of the first failure and finds what stayed on disk.
    int first = 0;
    for (const QString& given : paths) {
        const QString path = withoutOneTrailingSlash(given);
        int code = 0;
        struct stat st {
        };
        if (::lstat(enc(path).constData(), &st) != 0) {
            code = lastErrorCode();
        } else if (forGood) {
            if (const int err = removeForGood(enc(path)); err != 0)
                code = Win32ErrorFromErrno(err);
        } else if (!binCanTake(path)) {
            code = ERROR_FILENAME_EXCED_RANGE;
        } else if (!ensureHomeTrash() || !QFile::moveToTrash(path)) {
            // No bin that can take this path: it stays as it was.
            code = ERROR_ACCESS_DENIED;
        }
        if (first == 0)
            first = code;
    }
    return first;
}

bool DeleteExistingFiles(const QStringList& paths, int* code)
{
    QStringList existing;
    for (const QString& p : paths)
        if (CheckPathExists(p) == 0)
            existing.append(p);
    const int result = ShellDeleteFiles(existing, MainWindow(), 1);
    if (code)
        *code = result;
    return result != 0;
}

bool DeleteFolderContents(const QString& folder)
{
    return deleteFolderContents(enc(folder));
}

bool CopyFolderTree(const QString& source, const QString& target)
{
    if ((target + u'/').startsWith(source + u'/'))
        return false;
    // The same test on the resolved folders: a target reached through a link or
    // through ".." would otherwise be copied into itself without end.
    const QString realSource = QFileInfo(source).canonicalFilePath();
    const QString realTarget = QFileInfo(target).canonicalFilePath();
    if (!realSource.isEmpty() && !realTarget.isEmpty() && (realTarget + u'/').startsWith(realSource + u'/'))
        return false;
    return copyFolderTree(enc(source), enc(target));
}

int RebaseFolderPath(FolderData* node, FolderData old, const QString& newPath)
{
    // Folder names are case-sensitive here: "Summer" and "summer" are two folders.
    if (node->Path == old.Path) {
        node->Path = newPath;
        return 1;
    }
    if (node->Path.startsWith(old.Path + u'/')) {
        node->Path = newPath + node->Path.mid(old.Path.size());
        return 2;
    }
    return 0;
}

QString MakeUniqueFileName(const QString& takenPath)
{
    const qsizetype slash = takenPath.lastIndexOf(u'/');
    const qsizetype dot = takenPath.lastIndexOf(u'.');
    QString base = takenPath;
    QString ext;
    if (dot >= 0 && dot > slash) {
        base = takenPath.left(dot);
        ext = takenPath.mid(dot);
    }
    for (int n = 2; n <= 100002; ++n) {
        const QString candidate = base + QString::number(n) + ext;
        if (CheckPathExists(candidate) != 0)
            return candidate;
    }
    return QString();
}

int ExpandToLongPathName(QString& path)
{
    // An absolute local path only: not relative, not a network path "//server/...".
    if (!path.startsWith(u'/') || path.startsWith(QStringLiteral("//")))
        return 1;
    QString result = QStringLiteral("/");
    qsizetype pos = 1;
    while (pos < path.size()) {
        const qsizetype next = path.indexOf(u'/', pos);
        if (next == pos)
            return 1; // an empty component
        const QString component = path.mid(pos, next < 0 ? -1 : next - pos);
        // Names are stored exactly as they are looked up: there are no short or
        // differently cased forms to expand, only existence to confirm.
        struct stat st {
        };
        if (::lstat(enc(result + component).constData(), &st) != 0)
            return 1;
        result += component;
        if (next < 0)
            break;
        result += u'/';
        pos = next + 1;
    }
    if (enc(result).size() + 1 > 260)
        return 1;
    path = result;
    return 0;
}

QString MakeNetworkPathDisplayName(const QString& path)
{
    const QString s = path.mid(2);
    const qsizetype afterServer = s.indexOf(u'/');
    const QString server = afterServer < 0 ? s : s.left(afterServer);
    QString share;
    QString rest;
    if (afterServer >= 0) {
        const qsizetype afterShare = s.indexOf(u'/', afterServer + 1);
        if (afterShare < 0) {
            share = s.mid(afterServer + 1);
        } else {
            share = s.mid(afterServer + 1, afterShare - afterServer - 1);
            const QString tail = s.mid(afterShare + 1);
            const qsizetype last = tail.lastIndexOf(u'/');
            if (last >= 0)
                rest = tail.left(last);
        }
    }
    QString text = QStringLiteral("'%1' の %2").arg(server, share);
    if (!rest.isEmpty())
        text += QStringLiteral(" の ") + rest;
    return text;
}

int RenameNoReplace(const QString& from, const QString& to)
{
    return renameNoReplace(enc(from), enc(to));
}
