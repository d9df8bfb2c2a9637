// Favourite marks and numbered titles as operations over the album database and
// item numbers, without a window: rows and files as expected, what they say
// changed, and a refused row write reported with the file left as it was.
#include "browser/operations/itemmarks.h"
#include "store/db/dbdatabase.h"
#include "store/files/itempath.h"
#include "store/records/itemptrarray.h"
#include "support/currentalbumtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class ItemMarksTest : public CurrentAlbumTest
{
protected:
    ItemData AddItem(const QString& title, quint32 extFlag = 0, bool withFile = true)
    {
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        item.ExtFlag = extFlag;
        EXPECT_TRUE(db().AddItem(item));
        if (withFile) {
            QFile f(m_albumDir + u'/' + ItemFileName(item));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(title.toUtf8());
        }
        return item;
    }
    ItemData Row(qint32 itemNo)
    {
        ItemData row;
        row.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(row));
        return row;
    }
    bool OnDisk(const QString& name) const { return QFile::exists(m_albumDir + u'/' + name); }
    QByteArray Bytes(const QString& name) const
    {
        QFile f(m_albumDir + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void RefuseUpdateOf(qint32 itemNo)
    {
        db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ItemMST WHEN OLD.ItemNo = ")
            + QString::number(itemNo) + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    static QList<qint32> NumbersOf(const std::vector<ItemData>& rows)
    {
        QList<qint32> numbers;
        for (const ItemData& row : rows)
            numbers.append(row.ItemNo);
        return numbers;
    }
    testsupport::MessageRecorder m_boxes;
};

} // namespace

TEST_F(ItemMarksTest, FavouriteMarksAreWrittenAndTheChangedRowsReturned)
{
    // Marks 1 and 2 (0x10, 0x20) and a flag that is no mark (0x1).
    const ItemData none = AddItem(QStringLiteral("none"), 0x1);
    const ItemData first = AddItem(QStringLiteral("first"), 0x10);
    const ItemData both = AddItem(QStringLiteral("both"), 0x30);
    const std::vector<ItemData> items{none, first, both};
    EXPECT_EQ(itemops::FavoriteMarksOf(items), (std::array<int, 6>{2, 2, 0, 0, 0, 0}));
    EXPECT_EQ(itemops::FavoriteMarksOf({both}), (std::array<int, 6>{1, 1, 0, 0, 0, 0}));

    struct Case {
        std::array<int, 6> states;
        quint32 none, first, both; // the flags after
        QList<qint32> changed;
    };
    const Case cases[]{
        // Nothing asked: nothing written.
        {{2, 2, 2, 2, 2, 2}, 0x1, 0x10, 0x30, {}},
        // Mark 1 on everywhere, mark 6 on everywhere.
        {{1, 2, 2, 2, 2, 1}, 0x211, 0x210, 0x230, {none.ItemNo, first.ItemNo, both.ItemNo}},
        // Mark 2 off: only the item that had it changes.
        {{2, 0, 2, 2, 2, 2}, 0x211, 0x210, 0x210, {both.ItemNo}},
        // Everything off; the flag that is no mark stays.
        {{0, 0, 0, 0, 0, 0}, 0x1, 0x0, 0x0, {none.ItemNo, first.ItemNo, both.ItemNo}},
    };
    for (const Case& c : cases) {
        const std::vector<ItemData> now{Row(none.ItemNo), Row(first.ItemNo), Row(both.ItemNo)};
        const ItemChanges changes = itemops::SetFavoriteMarks(db(), now, c.states);
        EXPECT_EQ(NumbersOf(changes.changed), c.changed);
        EXPECT_TRUE(changes.failed.isEmpty());
        EXPECT_EQ(Row(none.ItemNo).ExtFlag, c.none);
        EXPECT_EQ(Row(first.ItemNo).ExtFlag, c.first);
        EXPECT_EQ(Row(both.ItemNo).ExtFlag, c.both);
        for (const ItemData& row : changes.changed)
            EXPECT_EQ(row.ExtFlag, Row(row.ItemNo).ExtFlag) << "the returned row is the stored one";
    }

    // A refused write: the item is a failure and its row keeps what it had; the
    // shown entry keeps it too.
    RefuseUpdateOf(first.ItemNo);
    const std::vector<ItemData> now{Row(none.ItemNo), Row(first.ItemNo)};
    const ItemChanges changes = itemops::SetFavoriteMarks(db(), now, {1, 2, 2, 2, 2, 2});
    EXPECT_EQ(NumbersOf(changes.changed), QList<qint32>{none.ItemNo});
    EXPECT_EQ(changes.failed, QList<qint32>{first.ItemNo});
    EXPECT_EQ(Row(first.ItemNo).ExtFlag, 0x0u);
    CItemPtrArray list;
    for (const ItemData& item : now) {
        auto e = std::make_unique<ItemEntry>();
        e->Item = item;
        list.SetAtGrow(list.GetSize(), std::move(e));
    }
    ApplyItemChanges(list, changes);
    EXPECT_EQ(list.GetAt(0)->Item.ExtFlag, 0x11u);
    EXPECT_EQ(list.GetAt(1)->Item.ExtFlag, 0x0u);
}

TEST_F(ItemMarksTest, NumberedTitlesRenameFilesAndRowsAndReturnThem)
{
    // "a" is to take "N0", which "b" holds until it has moved on to "N1"; "N2"
    // is a user's own file, so "d" becomes "N2のコピー"; "gone" has no file.
    const ItemData a = AddItem(QStringLiteral("a"));
    const ItemData b = AddItem(QStringLiteral("N0"));
    const ItemData d = AddItem(QStringLiteral("d"));
    const ItemData gone = AddItem(QStringLiteral("gone"), 0, false);
    QFile own(m_albumDir + QStringLiteral("/N2.jpg"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("user's own");
    own.close();

    const ItemChanges changes
        = itemops::ChangeTitlesBatch(CurrentAlbumAccess(false), {a, b, d, gone}, {QStringLiteral("N"), 0, 0});
    EXPECT_FALSE(changes.stopped);
    EXPECT_TRUE(changes.messages.empty());
    EXPECT_TRUE(changes.failed.isEmpty());
    EXPECT_TRUE(changes.removed.isEmpty());
    EXPECT_TRUE(changes.inserted.empty());
    EXPECT_EQ(NumbersOf(changes.changed), (QList<qint32>{a.ItemNo, b.ItemNo, d.ItemNo}));
    const std::pair<ItemData, QString> want[]{{a, QStringLiteral("N0")}, {b, QStringLiteral("N1")},
        {d, QStringLiteral("N2のコピー")}, {gone, QStringLiteral("gone")}};
    for (const auto& [item, title] : want)
        EXPECT_EQ(Row(item.ItemNo).Title, title) << qPrintable(item.Title);
    // Each file is where its row says, with its own bytes; nothing stays parked.
    EXPECT_EQ(Bytes(QStringLiteral("N0.jpg")), QByteArray("a"));
    EXPECT_EQ(Bytes(QStringLiteral("N1.jpg")), QByteArray("N0"));
    EXPECT_EQ(Bytes(QStringLiteral("N2のコピー.jpg")), QByteArray("d"));
    EXPECT_EQ(Bytes(QStringLiteral("N2.jpg")), QByteArray("user's own"));
    EXPECT_FALSE(OnDisk(QStringLiteral("N0.jpgxxx")));
    EXPECT_FALSE(OnDisk(QStringLiteral("a.jpg")));
    for (const ItemData& row : changes.changed)
        EXPECT_EQ(row.Title, Row(row.ItemNo).Title) << "the returned row is the stored one";
}

TEST_F(ItemMarksTest, NumberedTitlesStopOrKeepTheOldNameOnFailure)
{
    // The first item without its file: nothing is done, with the message.
    const ItemData gone = AddItem(QStringLiteral("gone"), 0, false);
    const ItemData a = AddItem(QStringLiteral("a"));
    ItemChanges changes
        = itemops::ChangeTitlesBatch(CurrentAlbumAccess(false), {gone, a}, {QStringLiteral("T"), 1, 1});
    EXPECT_TRUE(changes.stopped);
    EXPECT_TRUE(changes.IsEmpty());
    ASSERT_EQ(changes.messages.size(), 1u);
    EXPECT_EQ(changes.messages[0].text,
        QStringLiteral("異常な処理が行われました。タイトルの一括変更処理を行うことができません。"));
    EXPECT_TRUE(OnDisk(QStringLiteral("a.jpg")));

    // A folder that cannot be reached: the same.
    AlbumAccess unreachable{db(), [](qint32, QString*) { return false; }};
    changes = itemops::ChangeTitlesBatch(unreachable, {a}, {QStringLiteral("T"), 1, 1});
    EXPECT_TRUE(changes.stopped);
    EXPECT_TRUE(OnDisk(QStringLiteral("a.jpg")));

    // A refused row write: the file goes back to its old name, the item is a
    // failure, the others are renamed.
    const ItemData b = AddItem(QStringLiteral("b"));
    RefuseUpdateOf(a.ItemNo);
    changes = itemops::ChangeTitlesBatch(CurrentAlbumAccess(false), {a, b}, {QStringLiteral("T"), 1, 1});
    EXPECT_FALSE(changes.stopped);
    EXPECT_EQ(changes.failed, QList<qint32>{a.ItemNo});
    EXPECT_EQ(NumbersOf(changes.changed), QList<qint32>{b.ItemNo});
    EXPECT_EQ(Row(a.ItemNo).Title, QStringLiteral("a"));
    EXPECT_EQ(Bytes(QStringLiteral("a.jpg")), QByteArray("a"));
    EXPECT_FALSE(OnDisk(QStringLiteral("T01.jpg")));
    EXPECT_EQ(Row(b.ItemNo).Title, QStringLiteral("T02"));
    EXPECT_EQ(Bytes(QStringLiteral("T02.jpg")), QByteArray("b"));
}

TEST_F(ItemMarksTest, ABatchWhoseTransactionIsLostLeavesFilesAndRowsAsBefore)
{
    // The third row's write makes the engine end the whole transaction: the two
    // titles written before it are undone, so their files must go back too.
    const ItemData a = AddItem(QStringLiteral("a"), 0x10);
    const ItemData b = AddItem(QStringLiteral("b"), 0x10);
    const ItemData c = AddItem(QStringLiteral("c"), 0x10);
    const ItemData d = AddItem(QStringLiteral("d"), 0x10);
    db().Execute(QStringLiteral("CREATE TRIGGER lose BEFORE UPDATE ON ItemMST WHEN OLD.ItemNo = ")
        + QString::number(c.ItemNo) + QStringLiteral(" BEGIN SELECT RAISE(ROLLBACK, 'lost'); END"));

    ItemChanges changes
        = itemops::ChangeTitlesBatch(CurrentAlbumAccess(false), {a, b, c, d}, {QStringLiteral("T"), 1, 1});
    EXPECT_TRUE(changes.changed.empty());
    EXPECT_EQ(changes.failed, (QList<qint32>{c.ItemNo, a.ItemNo, b.ItemNo}));
    ASSERT_EQ(changes.messages.size(), 1u);
    for (const ItemData& item : {a, b, c, d}) {
        EXPECT_EQ(Row(item.ItemNo).Title, item.Title);
        EXPECT_EQ(Bytes(item.Title + QStringLiteral(".jpg")), item.Title.toUtf8()) << qPrintable(item.Title);
    }
    EXPECT_EQ(QDir(m_albumDir).entryList({QStringLiteral("T*")}, QDir::Files), QStringList());

    // The favourite marks are one transaction too: none of them stays.
    changes = itemops::SetFavoriteMarks(
        db(), {Row(a.ItemNo), Row(b.ItemNo), Row(c.ItemNo), Row(d.ItemNo)}, {0, 2, 2, 2, 2, 2});
    EXPECT_TRUE(changes.changed.empty());
    EXPECT_EQ(changes.messages.size(), 1u);
    for (const ItemData& item : {a, b, c, d})
        EXPECT_EQ(Row(item.ItemNo).ExtFlag, 0x10u);

    // Afterwards the album takes writes again, in a batch of their own.
    db().Execute(QStringLiteral("DROP TRIGGER lose"));
    changes = itemops::ChangeTitlesBatch(CurrentAlbumAccess(false), {a, b}, {QStringLiteral("T"), 1, 1});
    EXPECT_EQ(NumbersOf(changes.changed), (QList<qint32>{a.ItemNo, b.ItemNo}));
    EXPECT_EQ(Bytes(QStringLiteral("T01.jpg")), QByteArray("a"));
}

TEST_F(ItemMarksTest, InAFolderOfManyItemsAFolderOrNoFileInAnItemsPlaceIsLeftAndALinkedFileRenamed)
{
    // Enough items of one folder that its entries are read in one listing;
    // the listing must refuse what a query of each file refused.
    std::vector<ItemData> items;
    for (int i = 0; i < 20; ++i)
        items.push_back(AddItem(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'))));
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/p03.jpg")));
    ASSERT_TRUE(QDir().mkdir(m_albumDir + QStringLiteral("/p03.jpg"))); // a folder where a file should be
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/p05.jpg"))); // no file at all
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/p07.jpg")));
    ASSERT_TRUE(QDir().mkdir(m_albumDir + QStringLiteral("/sub")));
    ASSERT_TRUE(QFile::link(m_albumDir + QStringLiteral("/sub"), m_albumDir + QStringLiteral("/p07.jpg")));
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/p09.jpg")));
    {
        QFile f(m_albumDir + QStringLiteral("/elsewhere.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("p09");
    }
    ASSERT_TRUE(
        QFile::link(m_albumDir + QStringLiteral("/elsewhere.bin"), m_albumDir + QStringLiteral("/p09.jpg")));

    const ItemChanges changes
        = itemops::ChangeTitlesBatch(CurrentAlbumAccess(false), items, {QStringLiteral("N"), 1, 1});
    EXPECT_FALSE(changes.stopped);
    QList<qint32> renamed;
    for (int i = 0; i < 20; ++i)
        if (i != 3 && i != 5 && i != 7)
            renamed.append(items[size_t(i)].ItemNo);
    EXPECT_EQ(NumbersOf(changes.changed), renamed);
    struct Left {
        int index;
        const char* title;
    };
    for (const Left& left : {Left{3, "p03"}, Left{5, "p05"}, Left{7, "p07"}}) {
        SCOPED_TRACE(left.title);
        EXPECT_EQ(Row(items[size_t(left.index)].ItemNo).Title, QString::fromLatin1(left.title));
    }
    EXPECT_TRUE(QFileInfo(m_albumDir + QStringLiteral("/p03.jpg")).isDir());
    EXPECT_TRUE(QFileInfo(m_albumDir + QStringLiteral("/p07.jpg")).isSymLink());
    for (const char* unused : {"N04.jpg", "N06.jpg", "N08.jpg"})
        EXPECT_FALSE(OnDisk(QString::fromLatin1(unused))) << unused;
    EXPECT_EQ(Bytes(QStringLiteral("N01.jpg")), QByteArray("p00"));
    EXPECT_EQ(Bytes(QStringLiteral("N10.jpg")), QByteArray("p09")) << "a link to a file is renamed";
    EXPECT_EQ(Row(items[9].ItemNo).Title, QStringLiteral("N10"));
    EXPECT_EQ(Bytes(QStringLiteral("N20.jpg")), QByteArray("p19"));
}
