/*
 * Takes a typed name from proposal to a registered album row. The two name checks return a refusal
 * text or an empty string, ClassifySaveAsTarget compares the folder on disk with the album's rows,
 * and RegisterSaveAsCopy uses that result to make the new row and the request for the save. No
 * picture file is written or deleted here.
 */
#include "correction/save/saveasname.h"

#include "platform/imaging/formattables.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/sidefiles/sidefiles.h"

#include <QFileInfo>

QString ProposeCopyName(const QString& folder, const QString& title, const QString& ext)
{
    QString name = title + QStringLiteral("のコピー");
    // exists() follows links, so a link with a missing target reads as absent; isSymLink() makes
    // it count as taken too.
    for (int n = 2;
         QFileInfo::exists(folder + name + u'.' + ext) || QFileInfo(folder + name + u'.' + ext).isSymLink();
         ++n)
        name = title + QStringLiteral("のコピーその%1").arg(n);
    return name;
}

QString CheckSaveAsNameChars(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("ファイル名を入力してください。");
    static const QString forbidden = QStringLiteral("\"\\/:<>*?|");
    for (const QChar c : name)
        if (forbidden.contains(c))
            return QStringLiteral("%1の文字はファイル名には使用できません。").arg(forbidden);
    return QString();
}

QString CheckSaveAsNameRules(const QString& name, const QString& ext, bool* tooLong)
{
    if (tooLong)
        *tooLong = false;
    const int check = CheckFileNameChars(name, ext);
    // -5 is the length refusal, kept apart so that the caller can react to it through tooLong.
    if (check == -5) {
        if (tooLong)
            *tooLong = true;
        return QStringLiteral("ファイル名が長すぎます。別な名前を付けてください。");
    }
    if (check != 0)
        return QStringLiteral("このファイル名は不正です。別な名前を付けてください。");
    return QString();
}

SaveAsTargetCheck ClassifySaveAsTarget(
    const ItemData& item, const QString& folder, const QString& name, const QString& ext)
{
    SaveAsTargetCheck out;
    const QString target = folder + name + u'.' + ext;
    const int folderTest = CheckFolderExists(target);
    // 0 means that the full target name is itself a folder.
    if (folderTest == 0) {
        out.kind = SaveAsTarget::Folder;
        return out;
    }
    // A file (-1), nothing there (2, 3) or a folder that cannot be read (5).
    if (folderTest != -1 && folderTest != 2 && folderTest != 3 && folderTest != 5) {
        out.kind = SaveAsTarget::Unknown;
        return out;
    }
    bool found = false;
    int other = 0;
    // A failed query leaves kind at its default, Failed, which differs from a query that finds
    // nothing.
    if (!g_DesktopManager.m_db.FindItemByName(item.FolderNo, name, ext, found, other))
        return out;
    // A dangling link counts as a file, so such a name is FileOnly or OtherItem rather than Free
    // or StaleItem.
    const bool fileThere = folderTest == -1 || QFileInfo(target).isSymLink();
    if (found && other == item.ItemNo)
        out.kind = SaveAsTarget::Self;
    else if (found)
        out.kind = fileThere ? SaveAsTarget::OtherItem : SaveAsTarget::StaleItem;
    else
        out.kind = fileThere ? SaveAsTarget::FileOnly : SaveAsTarget::Free;
    out.itemNo = found ? other : 0;
    return out;
}

SaveAsRegistration RegisterSaveAsCopy(
    const ItemData& item, const QString& name, const QString& ext, const SaveAsTargetCheck& target)
{
    SaveAsRegistration out;
    CdbDatabase& db = g_DesktopManager.m_db;
    int newNo = 0;
    if (!db.CopyItemRecords(item.ItemNo, item.FolderNo, name, nullptr, newNo) || newNo <= 0)
        return out;
    ItemData copy;
    copy.ItemNo = newNo;
    if (!db.GetItem(copy)) {
        (void)db.DeleteItem(newNo); // its own rows, just made
        return out;
    }
    // CopyItemRecords is given the name but no extension, so a different one, say "jpg" for a
    // "bmp" source, is written to the row afterwards.
    if (copy.Ext != ext) {
        copy.Ext = ext;
        if (!db.UpdateItem(CdbDatabase::UPD_TITLE, copy)) {
            // A row naming a file that is not there would be worse than none.
            (void)db.DeleteItem(newNo); // its own rows, just made
            return out;
        }
    }
    (void)db.SetThumbPos({newNo, 0, 0}); // without a position it is placed all the same
    out.changes.inserted.push_back(copy);

    // A row whose file is gone would name the new file too.
    if (target.kind == SaveAsTarget::StaleItem && target.itemNo > 0 && target.itemNo != item.ItemNo
        && db.DeleteItem(target.itemNo)) {
        DeleteItemSideFiles(target.itemNo);
        out.changes.removed.append(target.itemNo);
    }

    out.ok = true;
    out.request.m_bSaveAsNew = 1;
    out.request.m_nSaveAsNewItemNo = newNo;
    // The replaced item keeps its row for now; only its number travels in the request, for the
    // save to deal with.
    if (target.kind == SaveAsTarget::OtherItem)
        out.request.m_nSaveAsReplacedItemNo = target.itemNo;
    return out;
}
