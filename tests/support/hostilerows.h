#pragma once
// Item rows whose Title and Ext lead out of their folder, as a row from another
// machine, a restored backup or a damaged page may hold them: each one, joined
// onto the folder the way a careless caller joins it, names the file
// "<stem>.<ext>" in the folder above. Made here from the parts of a path, so
// that every way out is tried: a parent step, a step through a sub-folder, the
// way out carried by the extension, a NUL that would cut the rest off, and a
// name that is the folder above itself.
#include "store/records/records.h"

#include <QString>
#include <vector>

namespace testsupport {

struct HostileName {
    QString title;
    QString ext;
};

// `subfolder` is a folder that exists inside the folder (one level).
inline std::vector<HostileName> HostileItemNames(
    const QString& stem, const QString& ext, const QString& subfolder)
{
    const QString up = QStringLiteral("../");
    const QString target = stem + u'.' + ext;
    std::vector<HostileName> names;
    names.push_back({up + stem, ext});
    names.push_back({subfolder + u'/' + up + up + stem, ext});
    names.push_back({QString(), QStringLiteral("./") + target});
    names.push_back({up + target + QChar(u'\0') + QStringLiteral("x"), QStringLiteral("png")});
    names.push_back({QStringLiteral("."), QString()});
    return names;
}

// Picture rows of those names in the folder, not yet stored.
inline std::vector<ItemData> HostileItemRows(
    qint32 folderNo, const QString& stem, const QString& ext, const QString& subfolder)
{
    std::vector<ItemData> rows;
    for (const HostileName& name : HostileItemNames(stem, ext, subfolder)) {
        ItemData item;
        item.Title = name.title;
        item.Ext = name.ext;
        item.ItemType = IT_PICTURE;
        item.FolderNo = folderNo;
        rows.push_back(item);
    }
    return rows;
}

} // namespace testsupport
