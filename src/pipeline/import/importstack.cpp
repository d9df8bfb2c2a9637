#include "pipeline/import/importstack.h"

#include "pipeline/import/importfile.h"
#include "pipeline/import/itemnames.h"
#include "platform/fs/regularfile.h"
#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/itemdates.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "store/system/systeminfo.h"

#include <QFile>
#include <QStringDecoder>
#include <vector>

namespace {

// A request names files of its folder by their plain names; anything that could
// reach another folder is no such name.
bool isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c.unicode() < 0x20)
            return false;
    return true;
}

void refuseName(const QString& name)
{
    BringMainWindowToFront();
    ShowMessage(QStringLiteral("不正なファイル名です。\nこのファイルはインポートできません。\n%1").arg(name),
        QString(), MB_ICONEXCLAMATION);
}

QString withSlash(const QString& dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// The attached text: UTF-8 when it reads as such, else the code page of the
// companion programs that write these files.
bool readItemText(const QString& path, QString& text)
{
    QFile f;
    if (!OpenRegularFile(f, path))
        return false;
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8.decode(bytes);
    if (utf8.hasError())
        text = cp932::decode(bytes);
    return true;
}

} // namespace

int ImportFilesAsStack(CdbDatabase* db, IImportProgress* progress, const QString& stackTitle,
    const QString& sourceDir, const QStringList& fileNames, const QStringList* textNames,
    const QStringList& titles, const QString& destFolderPath, const QPoint* thumbPos, bool isScan,
    FolderData* folder)
{
    if (!db || !folder)
        return 1;
    std::vector<qint32> imported;
    qint32 stackFolderNo = -1;
    bool stopped = false;
    for (qsizetype i = 0; i < fileNames.size(); ++i) {
        const QString& fileName = fileNames[i];
        if (!isPlainFileName(fileName)) {
            refuseName(fileName);
            continue;
        }
        const bool hasTitle = i < titles.size();
        // The title names the new file in the album folder: it must pass the name
        // rules before it is joined to that folder.
        if (hasTitle && CheckImportFileName(titles[i], 1))
            continue;

        QString text;
        bool hasText = false;
        if (textNames && i < textNames->size() && isPlainFileName(textNames->at(i)))
            hasText = readItemText(withSlash(sourceDir) + textNames->at(i), text);

        ItemData item;
        item.ItemNo = -1;
        QString source = withSlash(sourceDir) + fileName;
        // Each file starts from the destination as given: a date-sorted import
        // moves only its own file into a date folder.
        QString folderPath = destFolderPath;
        FolderData target = *folder;
        bool created = false;
        const int r
            = ImportFile(db, progress, &item, nullptr, source, folderPath, hasTitle ? &titles[i] : nullptr,
                nullptr, isScan, hasText ? &text : nullptr, &target, &created, nullptr, false, false);
        if (r == IMPORT_FAILED) {
            stopped = true;
            break; // failed or cancelled: the rest of the list is not imported
        }
        if (r != IMPORT_DONE || item.ItemNo <= 0)
            continue;
        // Pages of one stack share its folder.
        if (stackFolderNo < 0)
            stackFolderNo = item.FolderNo;
        if (item.FolderNo == stackFolderNo)
            imported.push_back(item.ItemNo);
    }

    if (fileNames.size() > 1 && imported.size() >= 2) {
        QString title = stackTitle;
        for (int n = 0;; ++n) {
            bool found = false;
            int existing = 0;
            if (!db->FindItemByTitle(stackFolderNo, title, found, existing) || !found)
                break;
            title = stackTitle + QStringLiteral("(%1)").arg(n);
        }
        ItemData stack;
        stack.Title = title;
        stack.Ext.clear();
        stack.ItemType = IT_STACK;
        stack.ItemDateTime = GetNowSeconds();
        stack.FolderNo = stackFolderNo;
        stack.MotherItemNo = 0;
        stack.PageNo = 1;
        stack.Creator = GetLogonUserName();
        stack.Comment.clear();
        stack.ExtFlag = 0;
        stack.TebureLen = stack.TebureAngle = stack.PinbokeRadius = -1.0f;
        if (db->MakeStack(imported.data(), int(imported.size()), stack)) {
            ThumbPosData pos;
            pos.ItemNo = stack.ItemNo;
            pos.ThumbPosX = thumbPos ? thumbPos->x() : 0;
            pos.ThumbPosY = thumbPos ? thumbPos->y() : 0;
            // The position row is optional: the stack stands without it, and
            // the failure is left in the error text.
            (void)db->AddThumbPos(pos);
        }
    }
    return stopped ? -1 : 1;
}

int FindItemIndex(const CItemPtrArray& items, qint32 itemNo)
{
    for (qsizetype i = 0; i < items.GetSize(); ++i) {
        const ItemEntry* entry = items.GetAt(i);
        if (entry && entry->Item.ItemNo == itemNo)
            return int(i);
    }
    return -1;
}
