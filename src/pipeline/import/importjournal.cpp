#include "pipeline/import/importjournal.h"

#include "pipeline/import/importrun.h"
#include "platform/dao/daoworkspace.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/db/dbrecordsets.h"
#include "store/db/storedtext.h"
#include "store/records/records.h"
#include "store/sidefiles/workfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QThreadPool>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line a file: item number, device, inode, the name percent-encoded (a
// Linux name may hold a line break).
QByteArray noteLine(qint32 itemNo, const struct stat& st, const QByteArray& target)
{
    return QByteArray::number(itemNo) + ' ' + QByteArray::number(quint64(st.st_dev)) + ' '
        + QByteArray::number(quint64(st.st_ino)) + ' ' + target.toPercentEncoding("/") + '\n';
}

struct Noted {
    qint32 itemNo = 0;
    quint64 dev = 0;
    quint64 ino = 0;
    QByteArray path;
};

// The notes of a journal; lines that do not read whole are passed over (the
// last may have been cut by the kill).
QList<Noted> readNotes(const QByteArray& bytes)
{
    QList<Noted> notes;
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 4)
            continue;
        Noted n;
        bool ok1 = false, ok2 = false, ok3 = false;
        n.itemNo = parts[0].toInt(&ok1);
        n.dev = parts[1].toULongLong(&ok2);
        n.ino = parts[2].toULongLong(&ok3);
        n.path = QByteArray::fromPercentEncoding(parts[3]);
        // Only a full path of a file: nothing of a damaged note may name a
        // folder or a place outside.
        if (!ok1 || !ok2 || !ok3 || n.itemNo <= 0 || !n.path.startsWith('/') || n.path.contains('\0')
            || n.path.endsWith('/') || n.path.contains("/../") || n.path.endsWith("/.."))
            continue;
        notes << n;
    }
    return notes;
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
// folders of its files to *folders.
void recoverJournal(CdbDatabase* db, const QString& path, ImportRecovery* done, std::set<QByteArray>* folders)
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

    // Whether each item's rows were committed: its row names one of its files.
    QHash<qint32, QList<const Noted*>> byItem;
    for (const Noted& n : notes)
        byItem[n.itemNo] << &n;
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
            for (const Noted* n : it.value())
                committed = committed || fileNameOf(n->path) == rowName;
        for (const Noted* n : it.value()) {
            folders->insert(n->path.left(n->path.lastIndexOf('/')));
            struct stat now {
            };
            // Only the very file noted: a file put under that name since (or
            // never renamed there) is someone else's.
            const bool same = ::lstat(n->path.constData(), &now) == 0 && S_ISREG(now.st_mode)
                && quint64(now.st_dev) == n->dev && quint64(now.st_ino) == n->ino;
            if (!same)
                continue;
            if (committed)
                ++done->kept;
            else if (::unlink(n->path.constData()) == 0)
                ++done->removed;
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
    const QByteArray line = noteLine(itemNo, st, target);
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
    std::set<QByteArray> folders;
    for (const CImportJournal::Kind kind : {CImportJournal::Run, CImportJournal::Page}) {
        const QString path = CImportJournal::PathFor(dbPath, kind);
        if (!path.isEmpty() && QFileInfo::exists(path))
            recoverJournal(db, path, &done, &folders);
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
