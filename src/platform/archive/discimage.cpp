/*
 * Writes the staged folder as an ISO 9660 image through libarchive. The tree is first walked into
 * a flat list, which gives the space estimate, the progress range and the order of writing. The
 * members' data then goes to the library, whose output reaches a QSaveFile through a callback. The
 * target file is replaced only by the final commit, so a failure or cancel before it leaves an
 * existing image as it was.
 */
#include "platform/archive/discimage.h"

#include "platform/archive/archive_p.h"
#include "platform/archive/archivehost.h"
#include "platform/archive/archivelibs.h"
#include "platform/fs/regularfile.h"
#include "platform/fs/volumes.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

// Size and time are taken during the walk and used later for the header, so the file may have
// changed by the time it is read.
struct Member {
    QString path;
    QString name;
    bool dir = false;
    qint64 size = 0;
    QDateTime modified;
};

// Appends a folder before its contents, sorted by name, with names such as "a/b.jpg" relative to
// the stage. Links and special files are left out. One unreadable folder fails the whole walk, so
// an image is not written with a part silently missing.
bool walk(const QString& dir, const QString& prefix, QList<Member>& out)
{
    QDir folder(dir);
    if (!folder.isReadable())
        return false;
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& fi : entries) {
        if (fi.isSymLink())
            continue;
        const QString name = prefix.isEmpty() ? fi.fileName() : prefix + u'/' + fi.fileName();
        if (fi.isDir()) {
            out.append(Member{fi.absoluteFilePath(), name, true, 0, fi.lastModified()});
            if (!walk(fi.absoluteFilePath(), name, out))
                return false;
        } else if (fi.isFile()) {
            out.append(Member{fi.absoluteFilePath(), name, false, fi.size(), fi.lastModified()});
        }
    }
    return true;
}

// libarchive takes a return of -1 as a write error, so a short write is reported as failure
// instead of being continued.
la_ssize_t writeToFile(archive*, void* data, const void* buffer, size_t length)
{
    auto* file = static_cast<QSaveFile*>(data);
    const qint64 written = file->write(static_cast<const char*>(buffer), qint64(length));
    return written == qint64(length) ? la_ssize_t(length) : -1;
}

// Freeing an archive that is still open also closes it, which may call writeToFile once more. The
// QSaveFile therefore has to be declared before the archive, so that it is destroyed after it.
struct WriterDeleter {
    void operator()(archive* a) const { Libarchive().archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { Libarchive().archive_entry_free(e); }
};

OdbOutcome fail(OdbResult result, const QString& detail = QString())
{
    return OdbOutcome{result, detail};
}

} // namespace

OdbOutcome WriteDiscImage(const QString& stageDir, const QString& imagePath, IArchiveProgress* progress)
{
    // Declared first so that the UTF-8 character type is still set while the archive is being
    // freed at the end of the function.
    const Utf8CtypeScope utf8;
    if (!LoadLibarchive())
        return fail(OdbResult::WriteFailed, imagePath);
    const QFileInfo stage(stageDir);
    if (!stage.isDir() || stage.isSymLink())
        return fail(OdbResult::NoSource, stageDir);
    QList<Member> members;
    if (!walk(stage.absoluteFilePath(), QString(), members))
        return fail(OdbResult::NoSource, stageDir);

    // The image holds every file rounded up to its 2048-byte sectors, and the
    // writer keeps the file data in a temporary file of its own until the end.
    quint64 needed = 64 * 2048;
    // Each member costs its size rounded up to whole sectors plus one more sector: 5000 bytes
    // become 6144 and then 8192, while a folder or an empty file costs 2048.
    for (const Member& m : members)
        needed += (quint64(m.size) + 2047) / 2048 * 2048 + 2048;
    const QString target = QFileInfo(imagePath).absoluteFilePath();
    const QString targetDir = QFileInfo(target).absolutePath();
    // An unknown amount of free space does not stop the run; a full disk then shows up as a write
    // error.
    if (const std::optional<quint64> free = Volumes().freeBytes(targetDir); free && *free < needed)
        return fail(OdbResult::NoSpace, targetDir);

    QSaveFile out(target);
    // Without the fallback, open() fails where no temporary file can be created beside the target,
    // instead of overwriting the target directly.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return fail(OdbResult::WriteFailed, target);
    std::unique_ptr<archive, WriterDeleter> a(Libarchive().archive_write_new());
    Libarchive().archive_write_set_format_iso9660(a.get());
    // Level 3 takes files of 4 GiB and more; long Joliet names keep the album's
    // titles whole for readers without Rock Ridge.
    Libarchive().archive_write_set_options(a.get(), "iso-level=3,rockridge,joliet=long,volume-id=ALBUM");
    Libarchive().archive_write_set_bytes_per_block(a.get(), 64 * 1024);
    Libarchive().archive_write_set_bytes_in_last_block(a.get(), 1);
    if (Libarchive().archive_write_open2(a.get(), &out, nullptr, writeToFile, nullptr, nullptr)
        != ARCHIVE_OK) {
        out.cancelWriting();
        return fail(OdbResult::WriteFailed, target);
    }
    // The extra step stands for putting the image together: with 3 members the bar shows 0, 1 and
    // 2 before them, 3 during assembly and 4 when done.
    if (progress)
        progress->SetRange(0, int(members.size()) + 1);
    constexpr qint64 kBlock = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    int index = 0;
    for (const Member& m : members) {
        if (progress) {
            progress->SetText(m.name);
            progress->SetPos(index);
            if (progress->CheckCancel()) {
                out.cancelWriting();
                return fail(OdbResult::Cancelled);
            }
        }
        ++index;
        int fd = -1;
        // The file is opened before its header is written, so an unreadable file is reported as a
        // read failure under its own path.
        if (!m.dir && (fd = OpenRegularFileDescriptor(m.path)) < 0) {
            out.cancelWriting();
            return fail(OdbResult::ReadFailed, m.path);
        }
        std::unique_ptr<archive_entry, EntryDeleter> e(Libarchive().archive_entry_new());
        Libarchive().archive_entry_copy_pathname(e.get(), ArchiveName(m.name).constData());
        Libarchive().archive_entry_set_filetype(e.get(), m.dir ? AE_IFDIR : AE_IFREG);
        Libarchive().archive_entry_set_perm(e.get(), m.dir ? 0555 : 0444);
        Libarchive().archive_entry_set_size(e.get(), m.dir ? 0 : m.size);
        const qint64 ms = m.modified.toMSecsSinceEpoch();
        Libarchive().archive_entry_set_mtime(e.get(), time_t(ms / 1000), long(ms % 1000) * 1000000L);
        // A warning still lets the member through; results below ARCHIVE_WARN end the run as a
        // write failure.
        bool ok = Libarchive().archive_write_header(a.get(), e.get()) >= ARCHIVE_WARN;
        qint64 done = 0;
        while (ok && !m.dir && done < m.size) {
            // Reading stops at the size given in the header, so bytes added since the walk are
            // ignored. A file that has shrunk gives 0 too early and counts as a read failure.
            const ssize_t n = ::read(fd, buffer.get(), size_t(std::min(kBlock, m.size - done)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ::close(fd);
                out.cancelWriting();
                return fail(OdbResult::ReadFailed, m.path);
            }
            ok = Libarchive().archive_write_data(a.get(), buffer.get(), size_t(n)) == n;
            done += n;
        }
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            out.cancelWriting();
            return fail(OdbResult::WriteFailed, target);
        }
    }
    if (progress) {
        // The image itself is put together at the end, from the writer's own copy.
        progress->SetText(QFileInfo(target).fileName());
        progress->SetPos(index);
    }
    // The close has to come before the commit, because it makes the library write out the image.
    // If either fails, the QSaveFile drops its temporary file when destroyed.
    if (Libarchive().archive_write_close(a.get()) != ARCHIVE_OK || !out.commit())
        return fail(OdbResult::WriteFailed, target);
    if (progress)
        progress->SetPos(index + 1);
    return {};
}
