#pragma once
// Item rows whose Title and Ext lead out of their folder, as a row from another
// machine, a restored backup or a damaged page may hold them: each one, joined
// onto the folder the way a careless caller joins it, names the file
// "<stem>.<ext>" in the folder above. Made here from the parts of a path, so
// that every way out is tried: a parent step, a step through a sub-folder, the
// way out carried by the extension, a NUL that would cut the rest off, and a
// name that is the folder above itself. An absolute path as the title is one
// more: joined with a "/" it stays under the folder, but a caller that takes an
// absolute name as it is lands on the decoy itself.
#include "store/records/records.h"

#include <QFile>
#include <QString>
#include <sys/stat.h>
#include <vector>

namespace testsupport {

struct HostileName {
    QString title;
    QString ext;
};

// `subfolder` is a folder that exists inside the folder (one level);
// `absoluteStem`, when given, is "<folder above>/<stem>" spelt from the root.
inline std::vector<HostileName> HostileItemNames(const QString& stem, const QString& ext,
    const QString& subfolder, const QString& absoluteStem = QString())
{
    const QString up = QStringLiteral("../");
    const QString target = stem + u'.' + ext;
    std::vector<HostileName> names;
    names.push_back({up + stem, ext});
    names.push_back({subfolder + u'/' + up + up + stem, ext});
    names.push_back({QString(), QStringLiteral("./") + target});
    names.push_back({up + target + QChar(u'\0') + QStringLiteral("x"), QStringLiteral("png")});
    names.push_back({QStringLiteral("."), QString()});
    if (!absoluteStem.isEmpty())
        names.push_back({absoluteStem, ext});
    return names;
}

// Picture rows of those names in the folder, not yet stored.
inline std::vector<ItemData> HostileItemRows(qint32 folderNo, const QString& stem, const QString& ext,
    const QString& subfolder, const QString& absoluteStem = QString())
{
    std::vector<ItemData> rows;
    for (const HostileName& name : HostileItemNames(stem, ext, subfolder, absoluteStem)) {
        ItemData item;
        item.Title = name.title;
        item.Ext = name.ext;
        item.ItemType = IT_PICTURE;
        item.FolderNo = folderNo;
        rows.push_back(item);
    }
    return rows;
}

// A file the hostile names lead to, outside the album: what it holds and when
// it was last written or changed, to the nanosecond, so that a command that
// wrote it, or wrote it back as it was, or moved it away and back, is seen.
class Decoy
{
public:
    explicit Decoy(const QString& path)
        : m_path(path)
        , m_bytes(Read(path))
        , m_stat(Stat(path))
    {
    }
    const QString& path() const { return m_path; }
    // Empty when the file is as it was; else what differs.
    std::string Changes() const
    {
        if (!QFile::exists(m_path))
            return "the decoy is gone";
        std::string changes;
        if (Read(m_path) != m_bytes)
            changes += "bytes differ; ";
        const struct stat now = Stat(m_path);
        if (now.st_ino != m_stat.st_ino)
            changes += "another file stands there; ";
        if (now.st_mtim.tv_sec != m_stat.st_mtim.tv_sec || now.st_mtim.tv_nsec != m_stat.st_mtim.tv_nsec)
            changes += "written since; ";
        if (now.st_ctim.tv_sec != m_stat.st_ctim.tv_sec || now.st_ctim.tv_nsec != m_stat.st_ctim.tv_nsec)
            changes += "renamed, linked or its mode changed since; ";
        return changes;
    }

private:
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static struct stat Stat(const QString& path)
    {
        struct stat st {
        };
        (void)::stat(QFile::encodeName(path).constData(), &st); // a missing file reads as zeros
        return st;
    }
    QString m_path;
    QByteArray m_bytes;
    struct stat m_stat;
};

} // namespace testsupport
