#include "store/desktop/albumpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QStringView>

bool IsSafeRelativePath(const QString& relative)
{
    if (relative.isEmpty())
        return true;
    if (relative.startsWith(u'/') || relative.contains(QChar(u'\0')))
        return false;
    // Only a whole ".." part climbs; "..a" or "a.." are ordinary names.
    for (QStringView part : QStringView(relative).split(u'/'))
        if (part == u"..")
            return false;
    return true;
}

QString JoinAlbumPath(const QString& root, const QString& relative)
{
    if (root.isEmpty() || !IsSafeRelativePath(relative))
        return {};
    QString base = root;
    if (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (relative.isEmpty())
        return base;
    if (base == u"/")
        return base + relative;
    return base + u'/' + relative;
}

QString AlbumFolderOf(const QString& dbPath)
{
    const qsizetype slash = dbPath.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : dbPath.left(slash);
}

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/')
        && !name.contains(QChar(u'\0'));
}

QString ResolvedFolderPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // cleanPath folds "a/link/.." textually, which the file system does not: a
    // path with ".." is resolved part by part from the first existing folder.
    QStringList rest;
    QString existing = QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath());
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash < 0)
            break;
        rest.prepend(existing.mid(slash + 1));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return absolute;
    QString resolved = canonical;
    for (const QString& part : std::as_const(rest)) {
        if (part.isEmpty() || part == u'.')
            continue;
        if (part == QLatin1String("..")) {
            const qsizetype slash = resolved.lastIndexOf(u'/');
            resolved = slash <= 0 ? QStringLiteral("/") : resolved.left(slash);
            continue;
        }
        resolved += (resolved.endsWith(u'/') ? QString() : QStringLiteral("/")) + part;
    }
    return resolved;
}

bool IsSameFolder(const QString& a, const QString& b)
{
    const QString ra = ResolvedFolderPath(a);
    return !ra.isEmpty() && ra == ResolvedFolderPath(b);
}
