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
    // Resolved part by part as the kernel does: a link is followed before a
    // ".." after it is taken, so "link/.." is the folder above the link's
    // target, never the folder that holds the link. Folding ".." as text first
    // (as QFileInfo::absoluteFilePath and QDir::cleanPath do) would name another
    // folder than the one a write through the path reaches.
    const QString absolute
        = QDir::fromNativeSeparators(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path);
    QString resolved = QStringLiteral("/");
    auto parentOf = [](const QString& p) {
        const qsizetype slash = p.lastIndexOf(u'/');
        return slash <= 0 ? QStringLiteral("/") : p.left(slash);
    };
    for (QStringView part : QStringView(absolute).split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // The folder so far is free of links wherever it exists, so its
            // parent is what the kernel reaches.
            resolved = parentOf(resolved);
            continue;
        }
        const QString next = (resolved == u"/" ? resolved : resolved + u'/') + part.toString();
        const QFileInfo info(next);
        const QString canonical = info.exists() ? info.canonicalFilePath() : QString();
        resolved = canonical.isEmpty() ? next : canonical;
    }
    return resolved;
}

bool IsSameFolder(const QString& a, const QString& b)
{
    const QString ra = ResolvedFolderPath(a);
    return !ra.isEmpty() && ra == ResolvedFolderPath(b);
}
