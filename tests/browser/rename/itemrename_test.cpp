/*
 * Tests the change of an item's title against a real album folder and its database. Three things
 * have to keep the same name: the file, the database row and the entry in the global item array.
 * The tests compare them after successes and refusals alike, and also check that no other file is
 * touched. The fixture first writes small pictures, then registers them through the folder check,
 * then lists the rows into the array. A last test pins the message that belongs to each result
 * code.
 */
#include "browser/context/browsercontext.h"
#include "browser/rename/itemrename.h"
#include "pipeline/sync/foldersync.h"
#include "store/files/itempath.h"
#include "support/currentalbumtest.h"
#include "support/hostilerows.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class ItemRenameTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        g_DesktopManager.ClearItemArray();
    }
    void TearDown() override
    {
        g_DesktopManager.ClearItemArray();
        CurrentAlbumTest::TearDown();
    }
    // A failed ASSERT in a helper ends only the helper and not the calling test, and it needs a
    // function that returns nothing.
    void Write(const QString& name, QColor color = Qt::green)
    {
        QImage img(16, 12, QImage::Format_RGB32);
        img.fill(color);
        ASSERT_TRUE(img.save(m_albumDir + u'/' + name, "JPEG"));
    }
    // Registers the pictures on disk and lists the folder's items.
    void Register()
    {
        FolderData node = m_root;
        // The folder check turns the files on disk into rows, so pictures have to be written
        // before Register. A file written later is on disk but is no item of the album.
        ASSERT_FALSE(CheckFolderChanges(nullptr, node));
        g_DesktopManager.ClearItemArray();
        ASSERT_TRUE(db().FirstFolderItem(m_root.FolderNo));
        for (;;) {
            // A new entry is made for each round, since the array takes ownership of it. The round
            // in which NextItem sets end has no row, and its entry is dropped.
            auto e = std::make_unique<ItemEntry>();
            bool end = false;
            ASSERT_TRUE(db().NextItem(e->Item, end));
            if (end)
                break;
            ASSERT_TRUE(g_ItemArray.SetAtGrow(g_ItemArray.GetSize(), std::move(e)));
        }
        ASSERT_TRUE(db().EndItem());
    }
    // The shown list's context, which the rename hands its changes to.
    CBrowserContext m_context{g_ItemArray};
    int IndexOf(const QString& title) const
    {
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            if (g_ItemArray.GetAt(i)->Item.Title == title)
                return int(i);
        return -1;
    }
    QString RowTitle(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        // The row is read afresh from the database by its number, so the result shows what was
        // stored and not what the array holds.
        EXPECT_TRUE(db().GetItem(item));
        return item.Title + u'.' + item.Ext;
    }
    // The name is looked up in the folder's listing, where letter case counts. On a file system
    // that ignores case, a plain test for existence would take t.jpg for T.jpg and miss a change
    // of case only.
    bool OnDisk(const QString& name) const { return QDir(m_albumDir).entryList(QDir::Files).contains(name); }
};

TEST_F(ItemRenameTest, CodesOfTheTitleChange)
{
    struct Case {
        const char* name;
        bool extShown;
        QString newText, oldText;
        int code;
        QString fileAfter; // the renamed item's file afterwards
    };
    const QString longTitle(130, QChar(0x3042)); // 260 bytes in code page 932
    // With extShown the extension is part of both texts, and codes 4, 5 and 11 come up only that
    // way. Codes 6 and 12 tell two clashes apart: OTHER.jpg is an item of the album, so "other"
    // meets it whatever the case, while stray.jpg is only a file in the folder.
    const Case cases[]{
        {"plain", false, QStringLiteral("U"), QStringLiteral("T"), 0, QStringLiteral("U.jpg")},
        {"with the extension", true, QStringLiteral("V.jpg"), QStringLiteral("T.jpg"), 0,
            QStringLiteral("V.jpg")},
        {"letter case only", false, QStringLiteral("t"), QStringLiteral("T"), 0, QStringLiteral("t.jpg")},
        {"japanese", false, QStringLiteral("夏の海"), QStringLiteral("T"), 0, QStringLiteral("夏の海.jpg")},
        {"empty with extension", true, QString(), QStringLiteral("T.jpg"), 4, QStringLiteral("T.jpg")},
        {"no dot", true, QStringLiteral("U"), QStringLiteral("T.jpg"), 5, QStringLiteral("T.jpg")},
        {"forbidden character", false, QStringLiteral("a:b"), QStringLiteral("T"), 7,
            QStringLiteral("T.jpg")},
        {"control character", false, QStringLiteral("a\tb"), QStringLiteral("T"), 7, QStringLiteral("T.jpg")},
        {"too long", false, longTitle, QStringLiteral("T"), 8, QStringLiteral("T.jpg")},
        {"empty", false, QString(), QStringLiteral("T"), 10, QStringLiteral("T.jpg")},
        {"empty extension", true, QStringLiteral("U."), QStringLiteral("T.jpg"), 11, QStringLiteral("T.jpg")},
        {"another item, any case", false, QStringLiteral("other"), QStringLiteral("T"), 6,
            QStringLiteral("T.jpg")},
        {"a stray file of the name", false, QStringLiteral("stray"), QStringLiteral("T"), 12,
            QStringLiteral("T.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case.
        for (const QString& f : QDir(m_albumDir).entryList(QDir::Files)) {
            if (f.endsWith(QStringLiteral(".jpg"))) {
                ASSERT_TRUE(QFile::remove(m_albumDir + u'/' + f));
            }
        }
        // The array still lists the items of the case before, so their rows can be deleted by
        // number here; Register empties it afterwards. On the first round it is empty and nothing
        // is deleted.
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            ASSERT_TRUE(db().DeleteItem(g_ItemArray.GetAt(i)->Item.ItemNo));
        Write(QStringLiteral("T.jpg"));
        Write(QStringLiteral("OTHER.jpg"));
        Register();
        // It is red where the other pictures are green, so its bytes would differ if a rename put
        // another picture in its place.
        Write(QStringLiteral("stray.jpg"), Qt::red); // on disk, not in the album
        const QByteArray strayBytes = [&] {
            QFile f(m_albumDir + QStringLiteral("/stray.jpg"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const int index = IndexOf(QStringLiteral("T"));
        ASSERT_GE(index, 0);
        // The number is noted before the rename, as the title may change and could no longer be
        // used to find the row.
        const qint32 itemNo = g_ItemArray.GetAt(index)->Item.ItemNo;

        EXPECT_EQ(RenameItemTitle(m_context, index, c.newText, c.oldText, c.extShown), c.code);
        EXPECT_TRUE(OnDisk(c.fileAfter));
        EXPECT_EQ(RowTitle(itemNo), c.fileAfter) << "the row follows the file";
        const ItemData& entry = g_ItemArray.GetAt(index)->Item;
        EXPECT_EQ(entry.Title + u'.' + entry.Ext, c.fileAfter) << "and the entry";
        // This covers the change of letter case too: the listing must show t.jpg and no longer
        // T.jpg.
        if (c.code == 0 && c.fileAfter != QStringLiteral("T.jpg")) {
            EXPECT_FALSE(OnDisk(QStringLiteral("T.jpg")));
        }
        QFile stray(m_albumDir + QStringLiteral("/stray.jpg"));
        ASSERT_TRUE(stray.open(QIODevice::ReadOnly));
        EXPECT_EQ(stray.readAll(), strayBytes) << "a file of the new name is never replaced";
    }
}

TEST_F(ItemRenameTest, FailuresLeaveTheOldName)
{
    Write(QStringLiteral("T.jpg"));
    Write(QStringLiteral("W.jpg"));
    Register();
    const int t = IndexOf(QStringLiteral("T"));
    const qint32 tNo = g_ItemArray.GetAt(t)->Item.ItemNo;

    // The row cannot be written: the file gets its old name back.
    db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ItemMST BEGIN SELECT RAISE(ABORT, "
                                "'refused'); END"));
    // The trigger aborts an update of ItemMST, so the new title cannot be stored. File, row and
    // entry must all still say T afterwards, as a file renamed alone would be lost to its row.
    EXPECT_EQ(RenameItemTitle(m_context, t, QStringLiteral("U"), QStringLiteral("T"), false), RN_FAILED);
    EXPECT_TRUE(OnDisk(QStringLiteral("T.jpg")));
    EXPECT_FALSE(OnDisk(QStringLiteral("U.jpg")));
    EXPECT_EQ(RowTitle(tNo), QStringLiteral("T.jpg"));
    EXPECT_EQ(g_ItemArray.GetAt(t)->Item.Title, QStringLiteral("T"));
    // The trigger goes before the next checks, so that their codes come from the state of the file
    // and not from a refused row.
    db().Execute(QStringLiteral("DROP TRIGGER refuse"));

    // The file has gone.
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/T.jpg")));
    EXPECT_EQ(
        RenameItemTitle(m_context, t, QStringLiteral("U"), QStringLiteral("T"), false), RN_FILE_MISSING);

    // A read-only file (the super-user may write any file).
    if (geteuid() != 0) {
        const int w = IndexOf(QStringLiteral("W"));
        ASSERT_TRUE(QFile::setPermissions(m_albumDir + QStringLiteral("/W.jpg"), QFile::ReadOwner));
        EXPECT_EQ(
            RenameItemTitle(m_context, w, QStringLiteral("X"), QStringLiteral("W"), false), RN_READ_ONLY);
        EXPECT_TRUE(OnDisk(QStringLiteral("W.jpg")));
    }
}

// The edit of a cell or a list row over a row whose name leads out of the
// folder (a separator, "..", a NUL, an absolute path): one box names the item,
// the code asks the view for no second one, the file the name leads to stays
// where it is to the nanosecond, and a sound item's edit after it goes through.
TEST_F(ItemRenameTest, AHostileRowIsNamedOnceAndTheFileItLeadsToStays)
{
    const QString above = QFileInfo(m_albumDir).absolutePath();
    const QString decoyPath = above + QStringLiteral("/outside.jpg");
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(decoyPath, "JPEG"));
    // The decoy is set up once the picture is saved, since the check at the end asks for changes
    // from this point on.
    const testsupport::Decoy decoy(decoyPath);
    // The hostile rows are built with this folder's name, so it has to exist for a path through it
    // to lead anywhere.
    QDir().mkpath(m_albumDir + QStringLiteral("/sub"));
    Write(QStringLiteral("夏 の空.jpg"));
    Register();
    std::vector<ItemData> hostile;
    for (ItemData row : testsupport::HostileItemRows(m_root.FolderNo, QStringLiteral("outside"),
             QStringLiteral("jpg"), QStringLiteral("sub"), above + QStringLiteral("/outside"))) {
        // These rows are put straight into the database and the array, since the folder holds no
        // files of such names for the check to find. Reading the row back gives its stored form,
        // which the later comparisons use.
        ASSERT_TRUE(db().AddItem(row));
        ASSERT_TRUE(db().GetItem(row));
        auto e = std::make_unique<ItemEntry>();
        e->Item = row;
        ASSERT_TRUE(g_ItemArray.SetAtGrow(g_ItemArray.GetSize(), std::move(e)));
        hostile.push_back(row);
    }
    testsupport::MessageRecorder boxes;
    for (const ItemData& row : hostile) {
        SCOPED_TRACE(row.ItemNo);
        boxes.clear();
        const int index = int(g_ItemArray.IndexOfItemNo(row.ItemNo));
        EXPECT_EQ(RenameItemTitle(m_context, index, QStringLiteral("新しい名前"), row.Title, false),
            RN_FOLDER_UNRESOLVED);
        // With no box there would be no last text to read, so a wrong count ends the test here.
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.lastText(), UnsafeItemFileNameText(row));
        EXPECT_EQ(g_ItemArray.GetAt(index)->Item.Title, row.Title);
        EXPECT_EQ(RowTitle(row.ItemNo), ItemFileName(row));
    }
    // This is asked once after all the attempts, so it covers every hostile row together.
    EXPECT_EQ(decoy.Changes(), "");
    EXPECT_FALSE(OnDisk(QStringLiteral("新しい名前.jpg")));
    boxes.clear();
    EXPECT_EQ(RenameItemTitle(m_context, IndexOf(QStringLiteral("夏 の空")), QStringLiteral("新しい名前"),
                  QStringLiteral("夏 の空"), false),
        RN_OK);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_TRUE(OnDisk(QStringLiteral("新しい名前.jpg")));
    // The picture lies above the album folder, so the test removes it itself.
    QFile::remove(decoyPath);
}

TEST(RenameMessageTest, MessagesByCode)
{
    const QString n = QStringLiteral("名前");
    struct Case {
        int code;
        QString text;
    };
    // Only the texts for 6 and 12 carry the title, set between the brackets; for the other codes
    // the second argument leaves no trace. The entry for 99 pins what a code without a message of
    // its own gives: the plain word "error".
    const Case cases[]{
        {-4, QStringLiteral("タイトルの変更に失敗しました。")},
        {-3, QStringLiteral("このデータのファイルは存在しません。\nタイトルを変更できません。")},
        {-2, QStringLiteral("このファイルは書き込み禁止です。")},
        {6,
            QStringLiteral(
                "フォルダ内に同名のタイトル「 名前 」が存在します。\n別のタイトルを指定してください。")},
        {7, QStringLiteral("タイトルには \"\\/:<>*?| を含めないでください。")},
        {8, QStringLiteral("タイトルが長すぎます。")},
        {9, QStringLiteral("タイトルの拡張子が長すぎます。")},
        {10, QStringLiteral("タイトルを入力して下さい。")},
        {11, QStringLiteral("タイトルには、ファイル形式に対応した拡張子も指定してください。")},
        {12,
            QStringLiteral(
                "フォルダ内に同名のファイル「 名前 」が存在します。\n別のタイトルを指定してください。")},
        {14, QStringLiteral("アタッチテキストの名前の変更に失敗しました。")},
        {99, QStringLiteral("error")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRenameMessage(c.code, n), c.text) << c.code;
}

} // namespace
