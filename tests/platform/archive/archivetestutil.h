#pragma once
// Helpers of the backup and disc tests: a folder tree as a map of relative
// paths, a fake host whose progress can cancel, and archives written member by
// member with libarchive as a hostile file would be.
#include "platform/archive/archivehost.h"
#include "support/testenv.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <archive.h>
#include <archive_entry.h>
#include <clocale>
#include <locale.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace archivetest {

// Every entry below the folder (links not followed): "d" for a folder, "l:" and
// the target for a link, "f:" and the bytes for a file, "o" for anything else
// (a pipe is never opened).
inline QMap<QString, QByteArray> Listing(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = QDir(root).relativeFilePath(fi.absoluteFilePath());
        struct stat st {
        };
        ::lstat(QFile::encodeName(fi.absoluteFilePath()).constData(), &st);
        if (S_ISLNK(st.st_mode))
            out.insert(rel, "l:" + fi.symLinkTarget().toUtf8());
        else if (S_ISDIR(st.st_mode))
            out.insert(rel, "d");
        else if (S_ISREG(st.st_mode))
            out.insert(rel, "f:" + testsupport::ReadBytes(fi.absoluteFilePath()));
        else
            out.insert(rel, "o");
    }
    return out;
}

// A progress that counts and presses cancel at the nth look (0: never).
class RecordingProgress : public IArchiveProgress
{
public:
    explicit RecordingProgress(int cancelAt)
        : m_cancelAt(cancelAt)
    {
    }
    int high = 0;
    int lastPos = -1;
    QStringList texts;
    int checks = 0;
    void SetRange(int, int h) override { high = h; }
    void SetPos(int pos) override { lastPos = pos; }
    void SetText(const QString& text) override { texts << text; }
    bool CheckCancel() override { return m_cancelAt > 0 && ++checks >= m_cancelAt; }

private:
    int m_cancelAt;
};

class FakeArchiveHost : public IArchiveHost
{
public:
    QString dataFolder = testsupport::MakeTempDir(QStringLiteral("data")) + u'/';
    QString documents = testsupport::MakeTempDir(QStringLiteral("docs")) + u'/';
    int cancelAt = 0;
    QStringList captions;
    std::unique_ptr<IArchiveProgress> OpenProgress(QWidget*, const QString& caption) override
    {
        captions << caption;
        return std::make_unique<RecordingProgress>(cancelAt);
    }
    QString UserDataFolder() override { return dataFolder; }
    QString DocumentsFolder() override { return documents; }
};

// One member of a hand-made archive.
struct Member {
    QByteArray name;
    mode_t type = AE_IFREG;
    QByteArray data = {};
    // A size for the header other than the data's.
    la_int64_t size = -1;
    QByteArray link = {}; // a symbolic link's target
    QByteArray hardlink = {}; // a hard link's target
};

inline QByteArray Manifest(const QByteArray& title = "Orrindav.2.0", const QByteArray& version = "200")
{
    return "title=" + title + "\nversion=" + version + "\ntext=\n";
}

// Writes the members as a pax archive; the header's size is written as given,
// and only the data that is there follows (the writer pads what is missing,
// so a size beyond the data is made by cutting the file afterwards).
inline bool WriteArchive(const QString& path, const QList<Member>& members)
{
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    const locale_t previous = uselocale(utf8);
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_set_bytes_in_last_block(a, 1);
    bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const Member& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_copy_pathname(e, m.name.constData());
        archive_entry_set_filetype(e, m.type);
        archive_entry_set_perm(e, 0644);
        if (m.type == AE_IFCHR || m.type == AE_IFBLK)
            archive_entry_set_rdev(e, makedev(1, 3));
        if (!m.link.isEmpty())
            archive_entry_copy_symlink(e, m.link.constData());
        if (!m.hardlink.isEmpty())
            archive_entry_copy_hardlink(e, m.hardlink.constData());
        archive_entry_set_size(e, m.size >= 0 ? m.size : m.data.size());
        ok = archive_write_header(a, e) == ARCHIVE_OK && ok;
        if (!m.data.isEmpty())
            archive_write_data(a, m.data.constData(), size_t(m.data.size()));
        archive_entry_free(e);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    uselocale(previous);
    return ok;
}

// Rewrites the size field of the member's tar header in the file (and the
// header's checksum), so that the header claims more data than follows.
inline bool SetMemberSize(const QString& path, const QByteArray& name, quint64 size)
{
    QByteArray bytes = testsupport::ReadBytes(path);
    for (qsizetype at = 0; at + 512 <= bytes.size(); at += 512) {
        if (bytes.mid(at, name.size() + 1) != name + '\0' || bytes.mid(at + 257, 5) != "ustar")
            continue;
        const QByteArray field = QByteArray::number(size, 8).rightJustified(11, '0') + '\0';
        if (field.size() != 12)
            return false;
        bytes.replace(at + 124, 12, field);
        bytes.replace(at + 148, 8, QByteArray(8, ' '));
        unsigned sum = 0;
        for (int i = 0; i < 512; ++i)
            sum += static_cast<unsigned char>(bytes[at + i]);
        bytes.replace(at + 148, 8, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0' + ' ');
        return testsupport::WriteBytes(path, bytes);
    }
    return false;
}

// The members' names and kinds as the archive lists them, in order.
inline QStringList ArchiveNames(const QString& path)
{
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    const locale_t previous = uselocale(utf8);
    QStringList names;
    archive* a = archive_read_new();
    archive_read_support_format_tar(a);
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 10240) == ARCHIVE_OK) {
        archive_entry* e = nullptr;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK)
            names << QString::fromUtf8(archive_entry_pathname(e));
    }
    archive_read_free(a);
    uselocale(previous);
    return names;
}

} // namespace archivetest
