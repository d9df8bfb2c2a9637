#include "browser/rename/itemrename.h"

#include "pipeline/sync/folderkinds.h"
#include "platform/imaging/formattables.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"

#include <QFileInfo>
#include <cerrno>

namespace {

bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// Another item of the folder with this name, whatever the letter case.
int NameTaken(qint32 folderNo, qint32 itemNo, const QString& title, const QString& ext, bool* taken)
{
    *taken = false;
    CdbDatabase& db = g_DesktopManager.m_db;
    if (!db.FirstFolderItem(folderNo))
        return -1;
    for (;;) {
        ItemData other;
        bool end = false;
        if (!db.NextItem(other, end)) {
            (void)db.EndItem();
            return -1;
        }
        if (end)
            break;
        if (other.ItemNo != itemNo && other.Title.compare(title, Qt::CaseInsensitive) == 0
            && other.Ext.compare(ext, Qt::CaseInsensitive) == 0) {
            *taken = true;
            break;
        }
    }
    (void)db.EndItem();
    return 0;
}

} // namespace

int RenameItemTitle(int index, const QString& newText, const QString& oldText, bool extShown)
{
    ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return RN_FAILED;
    ItemData& item = entry->Item;
    QString title, ext, newName = newText, oldName = oldText;
    if (extShown) {
        if (newText.isEmpty())
            return 4;
        const qsizetype dot = newText.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            return 5;
        title = newText.left(dot);
        ext = newText.mid(dot + 1);
    } else {
        title = newText;
        ext = item.Ext;
        newName += QLatin1Char('.') + item.Ext;
        oldName += QLatin1Char('.') + item.Ext;
    }

    // The rules of an imported name: code page 932 bytes, the companion text's
    // name within the file system's limit, no control character.
    const int check = CheckFileNameChars(title, ext);
    if (check == -1)
        return RN_EMPTY;
    if (check == -2 || check == -5)
        return RN_TOO_LONG;
    if (check == -3)
        return RN_NO_EXTENSION;
    if (check == -4)
        return RN_EXT_TOO_LONG;
    if (check > 0 || HasControlCharacter(title) || HasControlCharacter(ext))
        return RN_FORBIDDEN_CHAR;

    bool taken = false;
    if (NameTaken(item.FolderNo, item.ItemNo, title, ext, &taken) != 0)
        return RN_FAILED;
    if (taken)
        return RN_TITLE_TAKEN;

    FolderData folder;
    folder.FolderNo = item.FolderNo;
    g_DesktopManager.CompleteFolderData(folder);
    QString dir;
    if (g_DesktopManager.GetFolderPath(folder, &dir, true) != FP_OK)
        return RN_FOLDER_UNRESOLVED;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString from = dir + oldName, to = dir + newName;
    const QFileInfo old(from);
    if (!old.exists())
        return RN_FILE_MISSING;
    if (!old.isWritable())
        return RN_READ_ONLY;

    // Never over another file: a file of the new name stays as it is.
    const int error = RenameNoReplace(from, to);
    if (error == EEXIST)
        return RN_FILE_TAKEN;
    if (error == ENAMETOOLONG)
        return RN_TOO_LONG;
    if (error != 0)
        return RN_FAILED;

    ItemData renamed = item;
    renamed.Title = title;
    renamed.Ext = ext;
    if (!g_DesktopManager.m_db.UpdateItem(CdbDatabase::UPD_TITLE, renamed)) {
        // The row keeps the old name, so the file does too.
        (void)RenameNoReplace(to, from);
        return RN_FAILED;
    }
    item.Title = title;
    item.Ext = ext;
    return RN_OK;
}

QString GetRenameMessage(int code, const QString& name)
{
    switch (code) {
    case -4:
        return QStringLiteral("タイトルの変更に失敗しました。");
    case -3:
        return QStringLiteral("このデータのファイルは存在しません。\nタイトルを変更できません。");
    case -2:
        return QStringLiteral("このファイルは書き込み禁止です。");
    case 1:
    case 6:
        return QStringLiteral(
            "フォルダ内に同名のタイトル「 %1 」が存在します。\n別のタイトルを指定してください。")
            .arg(name);
    case 2:
    case 7:
        return QStringLiteral("タイトルには %1%2 を含めないでください。")
            .arg(QString(), QStringLiteral("\"\\/:<>*?|"));
    case 3:
    case 8:
        return QStringLiteral("タイトルが長すぎます。");
    case 4:
    case 10:
        return QStringLiteral("タイトルを入力して下さい。");
    case 5:
    case 11:
        return QStringLiteral("タイトルには、ファイル形式に対応した拡張子も指定してください。");
    case 9:
        return QStringLiteral("タイトルの拡張子が長すぎます。");
    case 12:
        return QStringLiteral(
            "フォルダ内に同名のファイル「 %1 」が存在します。\n別のタイトルを指定してください。")
            .arg(name);
    case 14:
        return QStringLiteral("アタッチテキストの名前の変更に失敗しました。");
    default:
        return QStringLiteral("error");
    }
}
