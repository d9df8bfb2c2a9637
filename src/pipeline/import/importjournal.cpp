#include "pipeline/import/importjournal.h"

#include "pipeline/import/importrun.h"
#include "platform/dao/daoworkspace.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/db/dbrecordsets.h"
#include "store/db/storedtext.h"
#include "store/desktop/albumpaths.h"
#include "store/records/records.h"
#include "store/sidefiles/workfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QThreadPool>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line a file: what it is ('n' noted before its name, 'p' once named),
// item number, device, inode, size, modification and change times in
// nanoseconds, the name percent-encoded (a Linux name may hold a line break).
//
// The line before the name says which name the import is about to take; only
// the line after it proves a file ours. A rename sets the file's change time,
// so only the state taken after it can be matched to the nanosecond later: a
// file the user put under that name since, even one the file system gave the
// freed inode number again, has another change time.
qint64 nanoseconds(const struct timespec& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

QByteArray noteLine(char kind, qint32 itemNo, const struct stat& st, const QByteArray& target)
{
    return QByteArray(1, kind) + ' ' + QByteArray::number(itemNo) + ' '
        + QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' '
        + QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(nanoseconds(st.st_mtim)) + ' '
        + QByteArray::number(nanoseconds(st.st_ctim)) + ' ' + target.toPercentEncoding("/") + '\n';
}

struct Noted {
    bool named = false; // a line written after the file took its name
    qint32 itemNo = 0;
    quint64 dev = 0;
    quint64 ino = 0;
    qint64 size = 0;
    qint64 mtime = 0;
    qint64 ctime = 0;
    QByteArray path;
};

// A full path with no part that is empty, "." or "..": nothing of a damaged
// or forged note may climb out of the folder it names.
bool isPlainFullPath(const QByteArray& path)
{
    if (!path.startsWith('/') || path.contains('\0') || path.endsWith('/'))
        return false;
    for (const QByteArray& part : path.mid(1).split('/'))
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    return true;
}

// The notes of a journal; lines that do not read whole are passed over (the
// last may have been cut by the kill).
QList<Noted> readNotes(const QByteArray& bytes)
{
    QList<Noted> notes;
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 8 || (parts[0] != "n" && parts[0] != "p"))
            continue;
        Noted n;
        bool ok[6] = {};
        n.named = parts[0] == "p";
        n.itemNo = parts[1].toInt(&ok[0]);
        n.dev = parts[2].toULongLong(&ok[1]);
        n.ino = parts[3].toULongLong(&ok[2]);
        n.size = parts[4].toLongLong(&ok[3]);
        n.mtime = parts[5].toLongLong(&ok[4]);
        n.ctime = parts[6].toLongLong(&ok[5]);
        n.path = QByteArray::fromPercentEncoding(parts[7]);
        if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && ok[5]) || n.itemNo <= 0
            || !isPlainFullPath(n.path))
            continue;
        notes << n;
    }
    return notes;
}

// The folder of a noted file, opened, when it lies inside the album's folder
// (the folder of its database, where its item folders and side folders are)
// as the file system resolves it, links included; -1 otherwise.
int openFolderInside(const QByteArray& folder, const QByteArray& albumRoot)
{
    if (albumRoot.isEmpty())
        return -1;
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    // Where the opened folder really is, whatever links led there.
    char real[PATH_MAX + 1];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(dir);
    const ssize_t n = ::readlink(self.constData(), real, PATH_MAX);
    const QByteArray at = n > 0 ? QByteArray(real, n) : QByteArray();
    const QByteArray root = albumRoot.endsWith('/') ? albumRoot.chopped(1) : albumRoot;
    if (at.isEmpty() || !(at == root || at.startsWith(root + '/'))) {
        ::close(dir);
        return -1;
    }
    return dir;
}

// The file name the item's row gives it, or nothing when the row is missing;
// an error of the database gives an error (the caller decides nothing then).
enum class RowLookup { Found, Missing, Failed };
RowLookup lookUpRow(CdbDatabase* db, qint32 itemNo, QByteArray* fileName)
{
    bool found = false;
    ItemData item;
    const bool ok = db->Guarded([&] {
        CdbItemRecordset rs(db);
        rs.Open(
            dbOpenSnapshot, QStringLiteral("SELECT * FROM ItemMST WHERE ItemNo = ?"), {itemNo}, dbReadOnly);
        if (!rs.IsEOF()) {
            ReadItemRecord(rs, item);
            found = true;
        }
        rs.Close();
        return true;
    });
    if (!ok)
        return RowLookup::Failed;
    if (!found)
        return RowLookup::Missing;
    DecodeItemData(item);
    *fileName = QFile::encodeName(item.Title + u'.' + item.Ext);
    return RowLookup::Found;
}

QByteArray fileNameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Works through one journal whose writer is gone. The counts go to *done, the
// folders of its files to *folders. Only files inside albumRoot are touched.
void recoverJournal(CdbDatabase* db, const QString& path, const QByteArray& albumRoot, ImportRecovery* done,
    std::set<QByteArray>* folders)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {
    };
    // Its writer holds it while it is its own.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0
        || st.st_size > (qint64(16) << 20)) {
        ::close(fd);
        return;
    }
    QFile file;
    QByteArray bytes;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        bytes = file.readAll();
    file.close();
    const QList<Noted> notes = readNotes(bytes);

    // Each name once, with the last state noted after it was taken (a name
    // noted but never proved taken has none).
    QHash<qint32, QList<QByteArray>> byItem;
    QHash<QByteArray, const Noted*> proofOf;
    QSet<QByteArray> seen;
    for (const Noted& n : notes) {
        const QByteArray key = QByteArray::number(n.itemNo) + ' ' + n.path;
        if (!seen.contains(key)) {
            seen.insert(key);
            byItem[n.itemNo] << n.path;
        }
        if (n.named)
            proofOf[key] = &n;
    }
    const auto leave = [&](const QByteArray& file, const char* why) {
        done->left << QFile::decodeName(file);
        qWarning("Import recovery left %s: %s", file.constData(), why);
    };
    bool decidedAll = true;
    for (auto it = byItem.cbegin(); it != byItem.cend(); ++it) {
        QByteArray rowName;
        const RowLookup row = lookUpRow(db, it.key(), &rowName);
        if (row == RowLookup::Failed) {
            decidedAll = false; // asked again at the next recovery
            continue;
        }
        bool committed = false;
        if (row == RowLookup::Found)
            for (const QByteArray& noted : it.value())
                committed = committed || fileNameOf(noted) == rowName;
        for (const QByteArray& noted : it.value()) {
            const qsizetype slash = noted.lastIndexOf('/');
            const QByteArray folder = slash == 0 ? QByteArray("/") : noted.left(slash);
            const QByteArray leaf = noted.mid(slash + 1);
            const int dir = openFolderInside(folder, albumRoot);
            if (dir < 0) {
                leave(noted, "not inside the album's folder");
                continue;
            }
            // The staged copies of the killed group lie in its files' folders.
            folders->insert(folder);
            struct stat now {
            };
            if (::fstatat(dir, leaf.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
                ::close(dir); // gone already, or never named
                continue;
            }
            // Only the very file in the very state it was named in: a file
            // put under that name since, or changed since, is someone else's.
            const Noted* proof = proofOf.value(QByteArray::number(it.key()) + ' ' + noted);
            const bool same = proof && S_ISREG(now.st_mode) && quint64(now.st_dev) == proof->dev
                && quint64(now.st_ino) == proof->ino && qint64(now.st_size) == proof->size
                && nanoseconds(now.st_mtim) == proof->mtime && nanoseconds(now.st_ctim) == proof->ctime;
            if (committed) {
                if (same)
                    ++done->kept;
            } else if (!same) {
                leave(noted, proof ? "not the file the import named" : "never noted as named");
            } else if (::unlinkat(dir, leaf.constData(), 0) == 0) {
                ++done->removed;
            }
            ::close(dir);
        }
    }
    if (decidedAll)
        ::unlink(name.constData());
    ::close(fd);
}

} // namespace

CImportJournal::CImportJournal(const QString& dbPath, Kind kind)
    : m_path(PathFor(dbPath, kind))
{
}

CImportJournal::~CImportJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString CImportJournal::PathFor(const QString& dbPath, Kind kind)
{
    const QFileInfo db(dbPath);
    if (dbPath.isEmpty())
        return QString();
    return db.absolutePath() + QStringLiteral("/.") + db.fileName()
        + (kind == Run ? QStringLiteral(".import") : QStringLiteral(".import-page"));
}

int CImportJournal::Note(qint32 itemNo, int fd, const QByteArray& target)
{
    return write('n', itemNo, fd, target);
}

int CImportJournal::Named(qint32 itemNo, int fd, const QByteArray& target)
{
    return write('p', itemNo, fd, target);
}

int CImportJournal::write(char kind, qint32 itemNo, int fd, const QByteArray& target)
{
    struct stat st {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return fd < 0 ? EBADF : errno;
    if (m_fd < 0) {
        if (m_path.isEmpty())
            return ENOENT;
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return errno;
        HoldWorkFile(m_fd);
    }
    const QByteArray line = noteLine(kind, itemNo, st, target);
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(m_fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

int CImportJournal::Flush()
{
    if (m_fd < 0)
        return 0;
    return ::fdatasync(m_fd) == 0 || errno == EINVAL ? 0 : errno;
}

void CImportJournal::Clear()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

ImportRecovery RecoverInterruptedImports(CdbDatabase* db, WorkFileSweep sweep)
{
    ImportRecovery done;
    if (!db || !db->IsOpen() || ImportWorkUnderWay() || CImportRun::ActiveFor(db)
        || db->m_pWorkspace->GetTransactionDepth() != 0)
        return done;
    const QString dbPath = db->m_strPath;
    // The album's folder as the file system resolves it: every name a note may
    // touch lies below it.
    const QString albumFolder = AlbumFolderOf(dbPath);
    QByteArray albumRoot;
    if (!albumFolder.isEmpty()) {
        char real[PATH_MAX + 1];
        if (::realpath(QFile::encodeName(albumFolder).constData(), real))
            albumRoot = real;
    }
    std::set<QByteArray> folders;
    for (const CImportJournal::Kind kind : {CImportJournal::Run, CImportJournal::Page}) {
        const QString path = CImportJournal::PathFor(dbPath, kind);
        if (!path.isEmpty() && QFileInfo::exists(path))
            recoverJournal(db, path, albumRoot, &done, &folders);
    }
    // The staged copies of the killed group lie in its files' folders.
    for (const QByteArray& folder : folders)
        done.workFiles += RemoveAbandonedWorkFiles(QFile::decodeName(folder));
    // The side folder and the database's own folder are listed whole: once an
    // album is open in this process (a kill ends a process, so what one left
    // is there before), and again wherever a kill's note was found.
    static std::mutex sweptLock;
    static QSet<QString> swept;
    bool first = false;
    {
        const std::lock_guard lock(sweptLock);
        first = !swept.contains(dbPath);
        swept.insert(dbPath);
    }
    if (first || !folders.empty()) {
        if (sweep == WorkFileSweep::Behind) {
            // Only files no writer holds go, so the sweep may run beside the
            // window and a later import.
            QThreadPool::globalInstance()->start([dbPath] {
                (void)RemoveAbandonedSideWorkFiles(dbPath);
                (void)RemoveAbandonedCopiesBeside(dbPath);
            });
        } else {
            done.workFiles += RemoveAbandonedSideWorkFiles(dbPath);
            done.workFiles += RemoveAbandonedCopiesBeside(dbPath);
        }
    }
    return done;
}
