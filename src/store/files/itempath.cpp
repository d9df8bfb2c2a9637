/*
 * Builds an item's file name and path from its title and extension, putting each name through one
 * check first; a refused name gives an empty path, which CommandItemFilePath also reports to the
 * user.
 */
#include "store/files/itempath.h"

#include "platform/ui/messagebox.h"
#include "store/desktop/albumpaths.h"
#include "store/records/records.h"

QString ItemFileName(const ItemData& item)
{
    return item.Title + u'.' + item.Ext;
}

bool IsItemFileNameSafe(const ItemData& item)
{
    // The rule of every name joined onto a folder of an album.
    return IsPlainFileName(ItemFileName(item));
}

QString ItemFilePath(const QString& folderDir, const ItemData& item)
{
    if (!IsItemFileNameSafe(item))
        return QString();
    // An empty folder gives the bare name; adding "/" would turn it into a path from the root.
    if (folderDir.isEmpty() || folderDir.endsWith(u'/'))
        return folderDir + ItemFileName(item);
    return folderDir + u'/' + ItemFileName(item);
}

QString UnsafeItemFileNameText(const ItemData& item)
{
    // A NUL would end the text where the box shows it.
    QString name = ItemFileName(item);
    name.replace(QChar(u'\0'), QStringLiteral("\\0"));
    // The name is filled in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("アイテム %1 のファイル名「%2」はフォルダの外を指しているため、処理しません。")
        .arg(item.ItemNo)
        .arg(name);
}

QString CommandItemFilePath(const QString& folderDir, const ItemData& item, const QString& caption)
{
    const QString path = ItemFilePath(folderDir, item);
    if (path.isEmpty() && !IsItemFileNameSafe(item))
        ShowMessage(UnsafeItemFileNameText(item), caption, MB_OK | MB_ICONEXCLAMATION);
    return path;
}
