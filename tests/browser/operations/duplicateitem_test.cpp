// Duplicating an item as an operation over the album database and item numbers,
// without a window: the copy's file and rows, the row it returns, and what
// stops a batch and what does not.
#include "browser/operations/duplicateitem.h"
#include "store/db/dbdatabase.h"
#include "store/files/itempath.h"
#include "support/currentalbumtest.h"

#include <QFile>

namespace {

// The fixture writes the title as the content of the item's file, so a copy's bytes show which
// item it came from. Rows and files are checked separately, because a failed duplication has to
// leave neither behind.
class DuplicateOperationTest : public CurrentAlbumTest
{
protected:
    // Without withFile the item is a row whose file does not exist, which is the input of the
    // missing file case.
    ItemData AddItem(const QString& title, bool withFile = true)
    {
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        EXPECT_TRUE(db().AddItem(item));
        if (withFile) {
            QFile f(m_albumDir + u'/' + ItemFileName(item));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(title.toUtf8());
        }
        return item;
    }
    // Gives an empty array for a file that cannot be opened, so a comparison with expected content
    // fails instead of stopping the test.
    QByteArray Bytes(const QString& name) const
    {
        QFile f(m_albumDir + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool OnDisk(const QString& name) const { return QFile::exists(m_albumDir + u'/' + name); }
    int Rows()
    {
        int count = 0;
        EXPECT_TRUE(db().CountFolderItems(m_root.FolderNo, count));
        return count;
    }
    testsupport::MessageRecorder m_boxes;
};

} // namespace

TEST_F(DuplicateOperationTest, TheCopyIsMadeUnderTheFirstFreeNameAndReturned)
{
    const ItemData flower = AddItem(QStringLiteral("花"));
    // A file only on the disk takes the first copy name.
    QFile own(m_albumDir + QStringLiteral("/花のコピー.jpg"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("user's own");
    // Closed here so that the bytes are on disk before the operation picks a name and before they
    // are compared below.
    own.close();

    // The middle option is the most items a folder may hold; 100 is far above the single row here.
    const ItemChanges changes
        = itemops::DuplicateItem(CurrentAlbumAccess(false), flower, {false, 100, nullptr});
    EXPECT_FALSE(changes.stopped);
    EXPECT_FALSE(changes.reload);
    EXPECT_TRUE(changes.messages.empty());
    EXPECT_TRUE(changes.changed.empty());
    EXPECT_TRUE(changes.removed.isEmpty());
    ASSERT_EQ(changes.inserted.size(), 1u);
    const ItemData& copy = changes.inserted.front();
    // No row has the title 花のコピー, so the database alone would call it free. The second name shows
    // that files on disk are looked at too.
    EXPECT_EQ(copy.Title, QStringLiteral("花のコピーその2"));
    EXPECT_NE(copy.ItemNo, flower.ItemNo);
    // Read back by number, to show that the returned row is really stored.
    ItemData row;
    row.ItemNo = copy.ItemNo;
    ASSERT_TRUE(db().GetItem(row));
    EXPECT_EQ(row.Title, copy.Title);
    EXPECT_EQ(Bytes(ItemFileName(copy)), QByteArray("花"));
    EXPECT_EQ(Bytes(QStringLiteral("花のコピー.jpg")), QByteArray("user's own"));
    EXPECT_EQ(m_boxes.count(), 0u) << "the operation shows nothing itself";
}

TEST_F(DuplicateOperationTest, WhatStopsABatchAndWhatDoesNot)
{
    const ItemData here = AddItem(QStringLiteral("here"));
    // With this row the folder holds two items, the count that every case must leave unchanged.
    const ItemData gone = AddItem(QStringLiteral("gone"), false);
    struct Case {
        const char* name;
        ItemData item;
        int limit;
        bool refuseInsert;
        bool unreachable;
        bool stopped;
        QString message; // empty: none
    };
    // In the full folder case the limit equals the two rows present, so one more is refused. Only
    // the missing file leaves stopped false, which lets a batch go on to its next item.
    const Case cases[]{
        {"missing file", gone, 100, false, false, false,
            QStringLiteral("データ「 gone.jpg 」を複製しようとしましたが、ファイルを発見できませんでした。")},
        {"full folder", here, 2, false, false, true,
            QStringLiteral("データの登録は、各フォルダ 2 件までです")},
        {"refused row", here, 100, true, false, true, QStringLiteral("複製に失敗しました。")},
        {"unreachable folder", here, 100, false, true, true, QString()},
    };
    for (const Case& c : cases) {
        // The trigger refuses every insert into the table, so it can be made only after both items
        // were added, and it is dropped at the end of the pass so that the next case does not meet
        // it.
        if (c.refuseInsert)
            db().Execute(QStringLiteral(
                "CREATE TRIGGER refuse BEFORE INSERT ON ItemMST BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        const AlbumAccess album = c.unreachable ? AlbumAccess{db(), [](qint32, QString*) { return false; }}
                                                : CurrentAlbumAccess(false);
        const ItemChanges changes = itemops::DuplicateItem(album, c.item, {false, c.limit, nullptr});
        EXPECT_EQ(changes.stopped, c.stopped) << c.name;
        EXPECT_TRUE(changes.inserted.empty()) << c.name;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(changes.messages.empty()) << c.name;
        } else {
            ASSERT_EQ(changes.messages.size(), 1u) << c.name;
            EXPECT_EQ(changes.messages[0].text, c.message) << c.name;
            EXPECT_EQ(changes.messages[0].caption, QStringLiteral("データの複製")) << c.name;
        }
        // For the refused row these two checks show that no copied file is left without a row.
        EXPECT_EQ(Rows(), 2) << c.name << ": no row stays";
        EXPECT_FALSE(OnDisk(QStringLiteral("hereのコピー.jpg"))) << c.name << ": no file stays";
        if (c.refuseInsert)
            db().Execute(QStringLiteral("DROP TRIGGER refuse"));
    }
}
