#include "browser/operations/renameitem.h"

#include "platform/fs/writeprotected.h"
#include "platform/imaging/formattables.h"
#include "platform/ui/messagebox.h"
#include "store/db/dbdatabase.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"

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
bool NameTaken(
    CdbDatabase& db, qint32 folderNo, qint32 itemNo, const QString& title, const QString& ext, bool* taken)
{
    *taken = false;
    if (!db.FirstFolderItem(folderNo))
        return false;
    for (;;) {
        ItemData other;
        bool end = false;
        if (!db.NextItem(other, end)) {
            (void)db.EndItem(); // closing a read cursor
            return false;
        }
        if (end)
            break;
        if (other.ItemNo != itemNo && other.Title.compare(title, Qt::CaseInsensitive) == 0
            && other.Ext.compare(ext, Qt::CaseInsensitive) == 0) {
            *taken = true;
            break;
        }
    }
    (void)db.EndItem(); // closing a read cursor
    return true;
}

int CheckedName(const ItemData& item, const QString& newText, bool extShown, QString* title, QString* ext)
{
    if (extShown) {
        if (newText.isEmpty())
            return RN_NO_TEXT;
        const qsizetype dot = newText.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            return RN_NO_DOT;
        *title = newText.left(dot);
        *ext = newText.mid(dot + 1);
    } else {
        *title = newText;
        *ext = item.Ext;
    }
    // The rules of an imported name: code page 932 bytes, the companion text's
    // name within the file system's limit, no control character.
    const int check = CheckFileNameChars(*title, *ext);
    if (check == -1)
        return RN_EMPTY;
    if (check == -2 || check == -5)
        return RN_TOO_LONG;
    if (check == -3)
        return RN_NO_EXTENSION;
    if (check == -4)
        return RN_EXT_TOO_LONG;
    if (check > 0 || HasControlCharacter(*title) || HasControlCharacter(*ext))
        return RN_FORBIDDEN_CHAR;
    return RN_OK;
}

} // namespace

namespace itemops {

ItemChanges RenameItem(const AlbumAccess& album, const ItemData& item, const QString& newText,
    [[maybe_unused]] const QString& oldText, bool extShown, int* code)
{
    ItemChanges out;
    // The file renamed is the one the row names, whatever the edit showed; a
    // row whose name would leave the folder names none, and is only named.
    if (!IsItemFileNameSafe(item)) {
        out.messages.push_back(
            {UnsafeItemFileNameText(item), QStringLiteral("タイトルの変更"), MB_OK | MB_ICONEXCLAMATION});
        *code = RN_FOLDER_UNRESOLVED;
        return out;
    }
    QString title, ext;
    *code = CheckedName(item, newText, extShown, &title, &ext);
    if (*code != RN_OK)
        return out;

    bool taken = false;
    if (!NameTaken(album.db, item.FolderNo, item.ItemNo, title, ext, &taken)) {
        *code = RN_FAILED;
        return out;
    }
    if (taken) {
        *code = RN_TITLE_TAKEN;
        return out;
    }
    QString dir;
    if (!album.folderDir(item.FolderNo, &dir)) {
        *code = RN_FOLDER_UNRESOLVED;
        return out;
    }
    ItemData renamed = item;
    renamed.Title = title;
    renamed.Ext = ext;
    const QString from = ItemFilePath(dir, item), to = ItemFilePath(dir, renamed);
    if (to.isEmpty()) {
        *code = RN_FORBIDDEN_CHAR; // a new name that would leave the folder
        return out;
    }
    const QFileInfo old(from);
    if (!old.exists()) {
        *code = RN_FILE_MISSING;
        return out;
    }
    // A file without a write bit for anyone is read-only to the super-user
    // too, as the read-only mark of a file is to every user.
    if (!old.isWritable() || IsWriteProtected(old)) {
        *code = RN_READ_ONLY;
        return out;
    }

    // Never over another file: a file of the new name stays as it is.
    const int error = RenameNoReplace(from, to);
    if (error != 0) {
        *code = error == EEXIST ? RN_FILE_TAKEN : error == ENAMETOOLONG ? RN_TOO_LONG : RN_FAILED;
        return out;
    }
    if (!album.db.UpdateItem(CdbDatabase::UPD_TITLE, renamed)) {
        // The row keeps the old name, so the file does too.
        (void)RenameNoReplace(to, from);
        out.failed.append(item.ItemNo);
        *code = RN_FAILED;
        return out;
    }
    out.changed.push_back(renamed);
    return out;
}

} // namespace itemops
