#include "platform/archive/odbarchive.h"

#include "platform/archive/archive_p.h"
#include "platform/archive/archivehost.h"
#include "platform/archive/archivelibs.h"
#include "platform/fs/descriptorcloser.h"
#include "platform/fs/regularfile.h"
#include "platform/fs/volumes.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kBlock = 1 << 20;
// How much data goes by between two looks at the cancel button inside a file.
constexpr qint64 kCancelEvery = 8 << 20;
constexpr int kNameMaxBytes = 255;
// An album's paths are at most 260 bytes long, so no name of an album has more
// than 130 parts ("a/" each): a member nested deeper is no album's, and is
// refused before its folders cost anything.
constexpr int kMaxDepth = 130;
// How many headers go by between two looks at the cancel button while the
// archive is first read.
constexpr int kCancelEveryHeaders = 256;

struct ArchiveDeleter {
    void operator()(archive* a) const { Libarchive().archive_read_free(a); }
};
struct WriterDeleter {
    void operator()(archive* a) const { Libarchive().archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { Libarchive().archive_entry_free(e); }
};
using ReadArchive = std::unique_ptr<archive, ArchiveDeleter>;
using WriteArchive = std::unique_ptr<archive, WriterDeleter>;
using Entry = std::unique_ptr<archive_entry, EntryDeleter>;

OdbOutcome fail(OdbResult result, const QString& detail = QString())
{
    return OdbOutcome{result, detail};
}

quint64 roundUp(quint64 value, quint64 unit)
{
    return (value + unit - 1) / unit * unit;
}

quint64 saturatingAdd(quint64 a, quint64 b)
{
    return a > ~quint64(0) - b ? ~quint64(0) : a + b;
}

// ---- writing ----

struct SourceMember {
    QString path; // on disk
    QString name; // in the archive
    bool dir = false;
    qint64 size = 0;
    QDateTime modified;
};

// Folders and regular files below dir, sorted by name, each folder before its
// contents. Links and special files are left out. false when a folder cannot
// be read.
bool walkFolder(const QString& dir, const QString& prefix, const QString& skip, QList<SourceMember>& out)
{
    QDir folder(dir);
    if (!folder.isReadable())
        return false;
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& fi : entries) {
        if (fi.isSymLink())
            continue;
        const QString path = fi.absoluteFilePath();
        if (path == skip)
            continue;
        const QString name = prefix.isEmpty() ? fi.fileName() : prefix + u'/' + fi.fileName();
        if (fi.isDir()) {
            out.append(SourceMember{path, name, true, 0, fi.lastModified()});
            if (!walkFolder(path, name, skip, out))
                return false;
        } else if (fi.isFile()) {
            out.append(SourceMember{path, name, false, fi.size(), fi.lastModified()});
        }
    }
    return true;
}

// Whether the member lies at or below the name (compared without regard to
// case, as the album's database is found on a medium).
bool isAtOrBelow(const QString& member, const QString& name)
{
    return member.compare(name, Qt::CaseInsensitive) == 0
        || (member.size() > name.size() && member.at(name.size()) == u'/'
            && member.left(name.size()).compare(name, Qt::CaseInsensitive) == 0);
}

la_ssize_t writeToFile(archive*, void* data, const void* buffer, size_t length)
{
    auto* file = static_cast<QSaveFile*>(data);
    const qint64 written = file->write(static_cast<const char*>(buffer), qint64(length));
    return written == qint64(length) ? la_ssize_t(length) : -1;
}

void setTimes(archive_entry* entry, const QDateTime& modified)
{
    const qint64 ms = modified.isValid() ? modified.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    Libarchive().archive_entry_set_mtime(entry, time_t(ms / 1000), long(ms % 1000) * 1000000L);
}

// ---- reading ----

struct PlannedMember {
    QString name; // normalised: no empty or "." parts, no trailing "/"
    bool dir = false;
    qint64 size = 0;
    int perm = 0;
    qint64 mtime = 0;
    long mtimeNsec = 0;
    bool hasMtime = false;
};

// The descriptor stays open with the archive: the library does not close what
// it was given, so closing is ours when the archive goes.
struct OpenedArchive {
    ReadArchive a;
    DescriptorCloser fd;
};

OdbOutcome open(const QString& path, OpenedArchive* out)
{
    if (!LoadLibarchive())
        return fail(OdbResult::Unreadable, path);
    DescriptorCloser fd(OpenRegularFileDescriptor(path));
    if (fd.get() < 0)
        return fail(OdbResult::Unreadable, path);
    ReadArchive a(Libarchive().archive_read_new());
    Libarchive().archive_read_support_format_tar(a.get());
    if (Libarchive().archive_read_open_fd(a.get(), fd.get(), 64 * 1024) != ARCHIVE_OK)
        return fail(OdbResult::Unreadable, path);
    out->a = std::move(a);
    out->fd = std::move(fd);
    return {};
}

// Reads the manifest, the archive's first member.
OdbOutcome readManifest(archive* a, OdbManifest* manifest)
{
    archive_entry* entry = nullptr;
    const int r = Libarchive().archive_read_next_header(a, &entry);
    if (r != ARCHIVE_OK)
        return fail(r == ARCHIVE_EOF ? OdbResult::Foreign : OdbResult::Unreadable);
    const char* name = Libarchive().archive_entry_pathname(entry);
    if (!name || qstrcmp(name, kOdbManifestName) != 0
        || Libarchive().archive_entry_filetype(entry) != AE_IFREG
        || Libarchive().archive_entry_hardlink(entry) || Libarchive().archive_entry_size(entry) < 0
        || Libarchive().archive_entry_size(entry) > kOdbManifestMaxBytes)
        return fail(OdbResult::Foreign);
    QByteArray bytes(int(Libarchive().archive_entry_size(entry)), '\0');
    qint64 got = 0;
    while (got < bytes.size()) {
        const la_ssize_t n
            = Libarchive().archive_read_data(a, bytes.data() + got, size_t(bytes.size() - got));
        if (n <= 0)
            return fail(OdbResult::Damaged, QString::fromLatin1(kOdbManifestName));
        got += n;
    }
    const std::optional<OdbManifest> parsed = ParseOdbManifest(bytes);
    if (!parsed || !parsed->VersionNumber())
        return fail(OdbResult::Foreign);
    *manifest = *parsed;
    return {};
}

// The member's name made safe, or an empty text when it must be refused. An
// entry of the archive root itself ("./") gives "." to be skipped.
QString checkedName(archive_entry* entry, bool dir)
{
    const char* raw = Libarchive().archive_entry_pathname(entry);
    if (!raw || !*raw)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = decoder.decode(QByteArray(raw));
    if (decoder.hasError() || name.contains(QChar(0)) || name.startsWith(u'/'))
        return {};
    QStringList kept;
    for (const QString& part : name.split(u'/')) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..") || part.toUtf8().size() > kNameMaxBytes)
            return {};
        kept << part;
        if (kept.size() > kMaxDepth)
            return {};
    }
    if (kept.isEmpty())
        return dir ? QStringLiteral(".") : QString();
    return kept.join(u'/');
}

// Checks one header; the planned member, or a refusal.
OdbOutcome checkMember(archive_entry* entry, PlannedMember* member, bool* skip)
{
    *skip = false;
    const char* raw = Libarchive().archive_entry_pathname(entry);
    const QString shown = raw ? QString::fromUtf8(raw) : QString();
    if (Libarchive().archive_entry_hardlink(entry) || Libarchive().archive_entry_symlink(entry))
        return fail(OdbResult::UnsafeMember, shown);
    const mode_t type = Libarchive().archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR)
        return fail(OdbResult::UnsafeMember, shown);
    const bool dir = type == AE_IFDIR;
    const QString name = checkedName(entry, dir);
    if (name.isEmpty())
        return fail(OdbResult::UnsafeMember, shown);
    if (name == QLatin1String(".")) {
        *skip = true;
        return {};
    }
    if (name == QLatin1String(kOdbManifestName))
        return fail(OdbResult::UnsafeMember, shown);
    const la_int64_t size = Libarchive().archive_entry_size(entry);
    if (size < 0)
        return fail(OdbResult::Damaged, shown);
    member->name = name;
    member->dir = dir;
    member->size = dir ? 0 : size;
    member->perm = int(Libarchive().archive_entry_perm(entry));
    member->hasMtime = Libarchive().archive_entry_mtime_is_set(entry);
    member->mtime = Libarchive().archive_entry_mtime(entry);
    member->mtimeNsec = Libarchive().archive_entry_mtime_nsec(entry);
    return {};
}

// The folder part of a member's name; empty for a name at the top.
QString parentName(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    return slash < 0 ? QString() : name.left(slash);
}

// What the first pass learns: the members in order, and every name the restore
// will make (the members and the folders above them) with whether it is a
// folder.
struct Plan {
    QList<PlannedMember> members;
    QHash<QString, bool> names;
};

// Every member after the manifest, checked, with no name twice and no name
// below a file. Each folder above a member is looked up only until one that is
// known already, so the work grows with the length of the names, not with the
// square of their depth.
OdbOutcome planMembers(archive* a, Plan* plan, IArchiveProgress* progress)
{
    QHash<QString, bool>& seen = plan->names;
    int headers = 0;
    for (;;) {
        if (progress && ++headers % kCancelEveryHeaders == 0 && progress->CheckCancel())
            return fail(OdbResult::Cancelled);
        archive_entry* entry = nullptr;
        const int r = Libarchive().archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            return {};
        if (r != ARCHIVE_OK)
            return fail(OdbResult::Damaged, QString::fromUtf8(Libarchive().archive_error_string(a)));
        PlannedMember member;
        bool skip = false;
        if (OdbOutcome o = checkMember(entry, &member, &skip); !o.ok())
            return o;
        if (skip)
            continue;
        // Every known name has all the folders above it known as folders, so
        // the walk up stops at the first known one.
        for (QString folder = parentName(member.name); !folder.isEmpty(); folder = parentName(folder)) {
            const auto it = seen.constFind(folder);
            if (it != seen.constEnd()) {
                if (!it.value())
                    return fail(OdbResult::Damaged, member.name);
                break;
            }
            seen.insert(folder, true);
        }
        const auto it = seen.constFind(member.name);
        if (it != seen.constEnd() && !(it.value() && member.dir))
            return fail(OdbResult::Damaged, member.name);
        seen.insert(member.name, member.dir);
        plan->members.append(member);
    }
}

// What lies at the path without following a link: 0 nothing, else the st_mode.
mode_t entryKind(const QString& path)
{
    struct stat st {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

// A member would meet a link, or an entry of another kind, in the target. Each
// name is looked at once; below a name with nothing there, nothing is looked at.
OdbOutcome checkTarget(const QString& target, const Plan& plan, IArchiveProgress* progress)
{
    QHash<QString, mode_t> kinds; // name -> what lies there (0: nothing)
    const std::function<mode_t(const QString&)> kindOf = [&](const QString& name) -> mode_t {
        if (const auto it = kinds.constFind(name); it != kinds.constEnd())
            return it.value();
        const QString parent = parentName(name);
        // A parent that is no folder is refused by its own check.
        const mode_t kind
            = parent.isEmpty() || S_ISDIR(kindOf(parent)) ? entryKind(target + u'/' + name) : mode_t(0);
        kinds.insert(name, kind);
        return kind;
    };
    int looked = 0;
    for (auto it = plan.names.constBegin(); it != plan.names.constEnd(); ++it) {
        if (progress && ++looked % kCancelEveryHeaders == 0 && progress->CheckCancel())
            return fail(OdbResult::Cancelled);
        const mode_t kind = kindOf(it.key());
        if (kind == 0)
            continue;
        const QString path = target + u'/' + it.key();
        if (S_ISLNK(kind) || (it.value() ? !S_ISDIR(kind) : !S_ISREG(kind)))
            return fail(OdbResult::Conflict, path);
    }
    return {};
}

// Writes one member's data into a new file of the staging folder.
OdbOutcome writeFile(
    archive* a, const QString& path, const PlannedMember& member, IArchiveProgress* progress, bool* cancelled)
{
    DescriptorCloser fd(::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return fail(OdbResult::WriteFailed, member.name);
    qint64 total = 0;
    qint64 sinceCheck = 0;
    for (;;) {
        const void* buffer = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        const int r = Libarchive().archive_read_data_block(a, &buffer, &length, &offset);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK)
            return fail(OdbResult::Damaged, member.name);
        if (offset != total) {
            // Sparse data: the hole reads as zeros.
            if (offset < total || ::ftruncate(fd.get(), offset) != 0
                || ::lseek(fd.get(), offset, SEEK_SET) < 0)
                return fail(OdbResult::Damaged, member.name);
            total = offset;
        }
        const char* p = static_cast<const char*>(buffer);
        size_t left = length;
        while (left > 0) {
            const ssize_t n = ::write(fd.get(), p, left);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return fail(OdbResult::WriteFailed, member.name);
            }
            p += n;
            left -= size_t(n);
        }
        total += qint64(length);
        sinceCheck += qint64(length);
        if (sinceCheck >= kCancelEvery) {
            sinceCheck = 0;
            if (progress && progress->CheckCancel()) {
                *cancelled = true;
                return fail(OdbResult::Cancelled);
            }
        }
    }
    if (total < member.size && ::ftruncate(fd.get(), member.size) != 0)
        return fail(OdbResult::WriteFailed, member.name);
    if (total > member.size)
        return fail(OdbResult::Damaged, member.name);
    ::fchmod(fd.get(), mode_t((member.perm & 0755) | 0600));
    if (member.hasMtime) {
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(member.mtime), member.mtimeNsec}};
        ::futimens(fd.get(), times);
    }
    if (::close(fd.release()) != 0)
        return fail(OdbResult::WriteFailed, member.name);
    return {};
}

// Moves the staged members into the target: new names by a rename, files over
// files, folders merged. Every step is noted, and a failed step puts back all
// that the steps before it moved, so that the target is as it was: a file that
// is replaced is first moved aside into the staging folder, never removed
// before its replacement is in place.
class MoveIntoPlace
{
public:
    explicit MoveIntoPlace(const QString& asideDir)
        : m_asideDir(asideDir)
    {
    }

    OdbOutcome run(const QString& from, const QString& to)
    {
        OdbOutcome o = moveFolder(from, to);
        if (!o.ok())
            undo();
        return o;
    }

private:
    struct Step {
        QByteArray from; // in the staging folder
        QByteArray to; // in the target
        QByteArray aside; // where the target's own file went, if it had one
    };

    OdbOutcome moveFolder(const QString& from, const QString& to)
    {
        const QFileInfoList entries = QDir(from).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& fi : entries) {
            const QString source = fi.absoluteFilePath();
            const QString dest = to + u'/' + fi.fileName();
            const mode_t kind = entryKind(dest);
            Step step{QFile::encodeName(source), QFile::encodeName(dest), QByteArray()};
            if (kind == 0) {
                if (::rename(step.from.constData(), step.to.constData()) != 0)
                    return fail(OdbResult::WriteFailed, dest);
                m_steps.append(step);
            } else if (!fi.isDir() && S_ISREG(kind)) {
                step.aside = QFile::encodeName(m_asideDir + u'/' + QString::number(m_steps.size()));
                if (::rename(step.to.constData(), step.aside.constData()) != 0)
                    return fail(OdbResult::WriteFailed, dest);
                if (::rename(step.from.constData(), step.to.constData()) != 0) {
                    ::rename(step.aside.constData(), step.to.constData());
                    return fail(OdbResult::WriteFailed, dest);
                }
                m_steps.append(step);
            } else if (fi.isDir() && S_ISDIR(kind)) {
                if (OdbOutcome o = moveFolder(source, dest); !o.ok())
                    return o;
            } else {
                return fail(OdbResult::Conflict, dest);
            }
        }
        return {};
    }

    void undo()
    {
        for (qsizetype i = m_steps.size() - 1; i >= 0; --i) {
            const Step& step = m_steps[i];
            ::rename(step.to.constData(), step.from.constData());
            if (!step.aside.isEmpty())
                ::rename(step.aside.constData(), step.to.constData());
        }
        m_steps.clear();
    }

    QString m_asideDir;
    QList<Step> m_steps;
};

// Makes the folders of the staging tree, each once: a member's folders are made
// from the first one that is not there yet, without a look at those above.
class StagingFolders
{
public:
    explicit StagingFolders(const QString& root)
        : m_root(root)
    {
    }
    bool make(const QString& name)
    {
        if (name.isEmpty() || m_made.contains(name))
            return true;
        if (!make(parentName(name)))
            return false;
        if (::mkdir(QFile::encodeName(m_root + u'/' + name).constData(), 0777) != 0)
            return false;
        m_made.insert(name);
        return true;
    }

private:
    QString m_root;
    QSet<QString> m_made;
};

// The folders made for a target that did not exist, removed again when the
// restore does not end well.
class MadeFolders
{
public:
    bool make(const QString& target)
    {
        QString path = QDir::cleanPath(target);
        QStringList missing;
        while (!path.isEmpty() && entryKind(path) == 0) {
            missing.prepend(path);
            const QString parent = QFileInfo(path).absolutePath();
            if (parent == path)
                break;
            path = parent;
        }
        for (const QString& p : missing) {
            if (!QDir().mkdir(p))
                return false;
            m_made.prepend(p);
        }
        return true;
    }
    void keep() { m_made.clear(); }
    ~MadeFolders()
    {
        for (const QString& p : m_made)
            QDir().rmdir(p);
    }

private:
    QStringList m_made;
};

} // namespace

OdbOutcome WriteOdbArchive(const OdbBackupSource& source, const OdbManifest& manifest, const QString& target,
    IArchiveProgress* progress)
{
    const Utf8CtypeScope utf8;
    const std::optional<QByteArray> manifestBytes = EncodeOdbManifest(manifest);
    if (!manifestBytes || !LoadLibarchive())
        return fail(OdbResult::WriteFailed, target);
    // The album folder itself may be reached through a link the user chose;
    // links inside it are left out.
    const QString albumDir = QFileInfo(source.albumDir).canonicalFilePath();
    if (albumDir.isEmpty() || !QFileInfo(albumDir).isDir())
        return fail(OdbResult::NoSource, source.albumDir);

    const QString targetPath = QFileInfo(target).absoluteFilePath();
    QList<SourceMember> members;
    if (!walkFolder(albumDir, QString(), targetPath, members))
        return fail(OdbResult::NoSource, source.albumDir);
    QList<SourceMember> extras;
    for (const OdbExtraMember& extra : source.extras) {
        const QFileInfo fi(extra.sourcePath);
        if (fi.isSymLink() || !fi.exists())
            continue;
        members.removeIf([&](const SourceMember& m) { return isAtOrBelow(m.name, extra.archiveName); });
        if (fi.isDir()) {
            extras.append(SourceMember{fi.absoluteFilePath(), extra.archiveName, true, 0, fi.lastModified()});
            if (!walkFolder(fi.absoluteFilePath(), extra.archiveName, targetPath, extras))
                return fail(OdbResult::ReadFailed, extra.sourcePath);
        } else if (fi.isFile()) {
            extras.append(
                SourceMember{fi.absoluteFilePath(), extra.archiveName, false, fi.size(), fi.lastModified()});
        }
    }
    members += extras;

    // Headers (with a pax header for long or non-ASCII names) and padding.
    quint64 needed = 3 * 512 + 2 * 512;
    for (const SourceMember& m : members)
        needed = saturatingAdd(needed, 3 * 512 + roundUp(quint64(m.size), 512));
    const QString targetDir = QFileInfo(targetPath).absolutePath();
    if (const std::optional<quint64> free = Volumes().freeBytes(targetDir); free && *free < needed)
        return fail(OdbResult::NoSpace, targetDir);

    QSaveFile out(targetPath);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return fail(OdbResult::WriteFailed, targetPath);

    WriteArchive a(Libarchive().archive_write_new());
    Libarchive().archive_write_set_format_pax_restricted(a.get());
    Libarchive().archive_write_set_bytes_per_block(a.get(), 64 * 1024);
    Libarchive().archive_write_set_bytes_in_last_block(a.get(), 1);
    if (Libarchive().archive_write_open2(a.get(), &out, nullptr, writeToFile, nullptr, nullptr)
        != ARCHIVE_OK) {
        out.cancelWriting();
        return fail(OdbResult::WriteFailed, targetPath);
    }

    if (progress)
        progress->SetRange(0, int(members.size()));
    {
        Entry e(Libarchive().archive_entry_new());
        Libarchive().archive_entry_copy_pathname(e.get(), kOdbManifestName);
        Libarchive().archive_entry_set_filetype(e.get(), AE_IFREG);
        Libarchive().archive_entry_set_perm(e.get(), 0644);
        Libarchive().archive_entry_set_size(e.get(), manifestBytes->size());
        setTimes(e.get(), QDateTime::currentDateTime());
        if (Libarchive().archive_write_header(a.get(), e.get()) != ARCHIVE_OK
            || Libarchive().archive_write_data(
                   a.get(), manifestBytes->constData(), size_t(manifestBytes->size()))
                != la_ssize_t(manifestBytes->size())) {
            out.cancelWriting();
            return fail(OdbResult::WriteFailed, targetPath);
        }
    }

    std::unique_ptr<char[]> buffer(new char[kBlock]);
    int index = 0;
    for (const SourceMember& m : members) {
        if (progress) {
            progress->SetText(m.name);
            progress->SetPos(index);
            if (progress->CheckCancel()) {
                out.cancelWriting();
                return fail(OdbResult::Cancelled);
            }
        }
        ++index;
        DescriptorCloser fd;
        if (!m.dir) {
            fd = DescriptorCloser(OpenRegularFileDescriptor(m.path));
            if (fd.get() < 0) {
                out.cancelWriting();
                return fail(OdbResult::ReadFailed, m.path);
            }
        }
        Entry e(Libarchive().archive_entry_new());
        Libarchive().archive_entry_copy_pathname(e.get(), ArchiveName(m.name).constData());
        Libarchive().archive_entry_set_filetype(e.get(), m.dir ? AE_IFDIR : AE_IFREG);
        Libarchive().archive_entry_set_perm(e.get(), m.dir ? 0755 : 0644);
        Libarchive().archive_entry_set_size(e.get(), m.dir ? 0 : m.size);
        setTimes(e.get(), m.modified);
        if (Libarchive().archive_write_header(a.get(), e.get()) != ARCHIVE_OK) {
            out.cancelWriting();
            return fail(OdbResult::WriteFailed, targetPath);
        }
        if (m.dir)
            continue;
        qint64 done = 0;
        qint64 sinceCheck = 0;
        while (done < m.size) {
            const ssize_t n = ::read(fd.get(), buffer.get(), size_t(std::min(kBlock, m.size - done)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // The file shrank or cannot be read: its member would not be whole.
                out.cancelWriting();
                return fail(OdbResult::ReadFailed, m.path);
            }
            if (Libarchive().archive_write_data(a.get(), buffer.get(), size_t(n)) != n) {
                out.cancelWriting();
                return fail(OdbResult::WriteFailed, targetPath);
            }
            done += n;
            sinceCheck += n;
            if (sinceCheck >= kCancelEvery) {
                sinceCheck = 0;
                if (progress && progress->CheckCancel()) {
                    out.cancelWriting();
                    return fail(OdbResult::Cancelled);
                }
            }
        }
    }
    if (progress)
        progress->SetPos(index);
    if (Libarchive().archive_write_close(a.get()) != ARCHIVE_OK || !out.commit())
        return fail(OdbResult::WriteFailed, targetPath);
    return {};
}

OdbOutcome ReadOdbManifest(const QString& path, OdbManifest* manifest)
{
    const Utf8CtypeScope utf8;
    OpenedArchive opened;
    if (OdbOutcome o = open(path, &opened); !o.ok())
        return o;
    return readManifest(opened.a.get(), manifest);
}

OdbOutcome ExtractOdbArchive(const QString& path, const QString& targetFolder, const QString& title,
    int maxVersion, IArchiveProgress* progress)
{
    const Utf8CtypeScope utf8;
    // The target the user chose may itself be reached through a link; below it,
    // no link is ever followed.
    const QFileInfo chosen(targetFolder);
    const QString target = chosen.exists() && chosen.isDir() ? chosen.canonicalFilePath()
                                                             : QDir::cleanPath(chosen.absoluteFilePath());

    // First pass: the manifest and every header, before anything is written.
    Plan planned;
    const QList<PlannedMember>& plan = planned.members;
    {
        OpenedArchive opened;
        if (OdbOutcome o = open(path, &opened); !o.ok())
            return o;
        OdbManifest manifest;
        if (OdbOutcome o = readManifest(opened.a.get(), &manifest); !o.ok())
            return o;
        if (manifest.title != title)
            return fail(OdbResult::Foreign);
        if (*manifest.VersionNumber() > maxVersion)
            return fail(OdbResult::NewerVersion);
        if (OdbOutcome o = planMembers(opened.a.get(), &planned, progress); !o.ok())
            return o;
    }
    const mode_t targetKind = entryKind(target);
    if (targetKind != 0 && !S_ISDIR(targetKind))
        return fail(OdbResult::Conflict, target);
    quint64 needed = 0;
    for (const PlannedMember& m : plan)
        needed = saturatingAdd(needed, roundUp(quint64(m.size), 4096) + (m.dir ? 4096 : 0));
    if (const std::optional<quint64> free = Volumes().freeBytes(target); free && *free < needed)
        return fail(OdbResult::NoSpace, target);
    if (OdbOutcome o = checkTarget(target, planned, progress); !o.ok())
        return o;

    MadeFolders made;
    if (!made.make(target))
        return fail(OdbResult::WriteFailed, target);
    QTemporaryDir staging(target + QStringLiteral("/.odb-restore-XXXXXX"));
    if (!staging.isValid())
        return fail(OdbResult::WriteFailed, target);
    // The members go into one folder of the staging area, the target's files
    // they replace into another, until the restore has ended well.
    const QString root = staging.path() + QStringLiteral("/new");
    const QString aside = staging.path() + QStringLiteral("/old");
    if (::mkdir(QFile::encodeName(root).constData(), 0700) != 0
        || ::mkdir(QFile::encodeName(aside).constData(), 0700) != 0)
        return fail(OdbResult::WriteFailed, target);
    StagingFolders folders(root);

    // Second pass: the same members again, now written into the staging folder.
    {
        OpenedArchive opened;
        if (OdbOutcome o = open(path, &opened); !o.ok())
            return o;
        archive* a = opened.a.get();
        OdbManifest manifest;
        if (OdbOutcome o = readManifest(a, &manifest); !o.ok())
            return o;
        if (progress)
            progress->SetRange(0, int(plan.size()));
        qsizetype index = 0;
        for (;;) {
            archive_entry* entry = nullptr;
            const int r = Libarchive().archive_read_next_header(a, &entry);
            if (r == ARCHIVE_EOF)
                break;
            if (r != ARCHIVE_OK)
                return fail(OdbResult::Damaged, QString::fromUtf8(Libarchive().archive_error_string(a)));
            PlannedMember member;
            bool skip = false;
            if (OdbOutcome o = checkMember(entry, &member, &skip); !o.ok())
                return o;
            if (skip)
                continue;
            // The file may have changed since the first pass: only the members
            // that were checked are written.
            if (index >= plan.size() || plan[index].name != member.name || plan[index].dir != member.dir
                || plan[index].size != member.size)
                return fail(OdbResult::Damaged, member.name);
            if (progress) {
                progress->SetText(member.name);
                progress->SetPos(int(index));
                if (progress->CheckCancel())
                    return fail(OdbResult::Cancelled);
            }
            ++index;
            const QString dest = root + u'/' + member.name;
            if (!folders.make(member.dir ? member.name : parentName(member.name)))
                return fail(OdbResult::WriteFailed, member.name);
            if (member.dir)
                continue;
            bool cancelled = false;
            if (OdbOutcome o = writeFile(a, dest, member, progress, &cancelled); !o.ok())
                return o;
        }
        if (index != plan.size())
            return fail(OdbResult::Damaged, path);
        if (progress)
            progress->SetPos(int(index));
    }

    if (OdbOutcome o = MoveIntoPlace(aside).run(root, target); !o.ok())
        return o;
    made.keep();
    return {};
}
