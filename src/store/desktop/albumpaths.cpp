#include "store/desktop/albumpaths.h"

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
