#include "store/files/itempath.h"

#include "store/records/records.h"

QString ItemFileName(const ItemData& item)
{
    return item.Title + u'.' + item.Ext;
}

QString ItemFilePath(const QString& folderDir, const ItemData& item)
{
    if (folderDir.isEmpty() || folderDir.endsWith(u'/'))
        return folderDir + ItemFileName(item);
    return folderDir + u'/' + ItemFileName(item);
}
