/*
 * Decides by name and entry kind alone whether a directory entry may become an album item. Dot
 * names are refused first, then folders are checked against the side folder suffixes and files
 * against the database names; IsAlbumSideEntry gives the opposite answer.
 */
#include "store/sidefiles/sidefolderrule.h"

#include <QFileInfo>
#include <QStringList>

namespace {

bool endsWithAny(const QString& name, const QStringList& suffixes)
{
    for (const QString& s : suffixes) {
        // The name must be longer than the suffix: "QF_desktop.mdb.XML" (18 characters against 8)
        // matches, a bare ".mdb.xml" does not, and IsItemCandidate has already refused that one
        // for its dot.
        if (name.size() > s.size() && name.endsWith(s, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Side folders hang off a database file name: "QF_desktop.mdb.xml" and the like.
// A database of another name (a removable medium's copy, a renamed album) still
// ends in ".mdb".
bool isSideFolderName(const QString& name)
{
    static const QStringList suffixes{
        QStringLiteral(".mdb.xml"), QStringLiteral(".mdb.Original"), QStringLiteral(".mdb.feat")};
    return endsWithAny(name, suffixes);
}

bool isDatabaseFileName(const QString& name)
{
    static const QStringList fixed{QStringLiteral("QF_desktop.mdb"), QStringLiteral("QF_Thumbs.db"),
        QStringLiteral("QF_info.ini"), QStringLiteral("QF_info.bk"), QStringLiteral("QF_info.mdb")};
    for (const QString& f : fixed) {
        if (name.compare(f, Qt::CaseInsensitive) == 0)
            return true;
    }
    static const QStringList suffixes{QStringLiteral(".mdb.bk"), QStringLiteral(".bkbk"),
        QStringLiteral(".mdb-journal"), QStringLiteral(".mdb-wal"), QStringLiteral(".mdb-shm")};
    return endsWithAny(name, suffixes);
}

} // namespace

bool IsItemCandidate(const QString& name, bool isDir)
{
    if (name.isEmpty() || name.startsWith(u'.'))
        return false;
    // The lists are not interchangeable: a plain file called "a.mdb.xml" remains a candidate, as
    // does a folder called "QF_info.ini".
    if (isDir)
        return !isSideFolderName(name);
    return !isDatabaseFileName(name);
}

bool IsAlbumSideEntry(const QFileInfo& entry)
{
    return !IsItemCandidate(entry.fileName(), entry.isDir());
}
