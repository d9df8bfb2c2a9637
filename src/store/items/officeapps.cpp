/*
 * Looks for the mail hand-over and office programs, and edits one item's comment through a dialog.
 * The office lookups all go through FindOfficeAppExecutable, which tries PATH before the shared
 * list of install locations. EditItemComment works on a copy of the item and writes the database
 * before the displayed entry, so a refused update leaves the list as it was.
 */
#include "store/items/officeapps.h"

#include "platform/ui/messagebox.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/commentdialog.h"
#include "store/services/mainframe.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

namespace {

const QString kMailHandOverNotRunnable = QStringLiteral(
    "メールプログラムに受け渡す xdg-email を実行できません。\nxdg-email に実行の権限を与えて下さい。");
const QString kPathUnknown = QStringLiteral("ファイルのパスが確認できません。");
const QString kCommentNotSaved = QStringLiteral("コメントを保存できませんでした。\n%1");

QStringList& installLocations()
{
    // Filled with the defaults on first use; the reference lets SetOfficeInstallLocationsForTests
    // replace the list that later lookups read.
    static QStringList locations = DefaultOfficeInstallLocations();
    return locations;
}

bool isExecutableFile(const QString& path)
{
    // A directory can carry the execute right too, so isFile() is needed as well.
    const QFileInfo fi(path);
    return fi.isFile() && fi.isExecutable();
}

} // namespace

QStringList DefaultOfficeInstallLocations()
{
    return {QStringLiteral("/usr/bin/libreoffice"), QStringLiteral("/usr/lib/libreoffice/program/soffice")};
}

void SetOfficeInstallLocationsForTests(const QStringList& locations)
{
    installLocations() = locations;
}

QString MailHandOverMissingMessage()
{
    return QStringLiteral(
        "メールプログラムに受け渡す xdg-email が見つかりません。\nxdg-utils をインストールして下さい。");
}

bool CheckMapiAvailable()
{
    const QString name = QStringLiteral("xdg-email");
    // An empty result means either absent or not executable; the loop below tells the two apart to
    // choose the message.
    if (!QStandardPaths::findExecutable(name).isEmpty())
        return true;
    // Present on PATH without the right to run it counts as switched off.
    const QStringList dirs = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    for (const QString& dir : dirs) {
        // Empty PATH entries were dropped above, because QDir would take one for the current
        // directory.
        if (QFileInfo(QDir(dir).filePath(name)).isFile()) {
            AfxMessageBox(kMailHandOverNotRunnable, MB_OK);
            return false;
        }
    }
    AfxMessageBox(MailHandOverMissingMessage(), MB_OK);
    return false;
}

QString FindOfficeAppExecutable(int kind)
{
    // Refused before any search, so FindJxwExecutable gives "" even where soffice is installed.
    if (kind != OFFICE_WORD && kind != OFFICE_EXCEL)
        return {};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!onPath.isEmpty())
        return QFileInfo(onPath).absoluteFilePath();
    for (const QString& candidate : installLocations())
        if (isExecutableFile(candidate))
            return candidate;
    return {};
}

QString FindWordExecutable()
{
    return FindOfficeAppExecutable(OFFICE_WORD);
}

QString FindExcelExecutable()
{
    return FindOfficeAppExecutable(OFFICE_EXCEL);
}

QString FindJxwExecutable()
{
    return FindOfficeAppExecutable(OFFICE_JXW);
}

int EditItemComment(int index)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return 0;
    // A copy, because the entry may be gone once the dialog has let events through.
    const ItemData item = entry->Item;

    FolderData folder;
    folder.FolderNo = item.FolderNo;
    g_DesktopManager.CompleteFolderData(folder);
    switch (folder.Kind) {
    case NK_LOCAL_ALBUM:
    case NK_LOCAL_FOLDER:
    case NK_NETWORK_ALBUM:
    case NK_NETWORK_FOLDER:
        // Only the result matters here, so no path is asked for.
        if (g_DesktopManager.GetFolderPath(folder, nullptr, true) > 0) {
            AfxMessageBox(kPathUnknown, MB_OK);
            return 0;
        }
        break;
    case NK_REMOVABLE_ALBUM:
    case NK_REMOVABLE_FOLDER:
        if (!g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, folder.DesktopNo)) {
            AfxMessageBox(kPathUnknown, MB_OK);
            return 0;
        }
        // The comment lives in the database; a medium that is not inserted only
        // costs the question.
        g_DesktopManager.GetFolderPath(folder, nullptr, true);
        break;
    default:
        return 0;
    }

    CommentDialogData data;
    data.ItemNo = item.ItemNo;
    data.Comment = item.Comment;
    data.Title = item.Title;
    // For display only: the stored record starts from item, so this title never reaches the
    // database.
    if (MainFrame().Settings().KankyoShowExtMode)
        data.Title += u'.' + item.Ext;

    // An encrypted item's thumbnail is not shown.
    if (!(item.ExtFlag & 0x1)) {
        ThumbData thumb;
        thumb.ItemNo = item.ItemNo;
        bool found = false;
        if (g_DesktopManager.m_db.GetThumbnail(thumb, found) && found)
            data.Preview.loadFromData(thumb.ThumbData);
    }

    if (CommentDialog().DoModal(data) != IDOK)
        return 0;

    ItemData changed = item;
    changed.Comment = data.Comment;
    // Runs for a confirmed but unchanged comment too.
    if (!g_DesktopManager.m_db.UpdateItem(CdbDatabase::UPD_COMMENT, changed)) {
        AfxMessageBox(kCommentNotSaved.arg(g_DesktopManager.m_db.m_strError), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // The dialog let events through: the list may have been read again meanwhile.
    ItemEntry* shown = g_ItemArray.GetAt(index);
    // The index may now hold another item or none; the database has the comment either way.
    if (shown && shown->Item.ItemNo == item.ItemNo) {
        shown->Item.Comment = data.Comment;
        NotifyEntryChanged(item.ItemNo);
    }
    // Compared with the copy taken before the dialog. The 2 equals IPC_COMMENT in
    // itemproperties.h.
    return data.Comment != item.Comment ? 2 : 0;
}
