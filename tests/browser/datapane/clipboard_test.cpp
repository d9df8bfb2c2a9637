// Items on the clipboard and in drags, pasting them, and files dropped on the
// data pane.
#include "browser/datapane/datapanedroptarget.h"
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"
#include "pipeline/transfer/clipboardblock.h"
#include "platform/fs/volumes.h"
#include "support/platformfakes.h"

#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

namespace {

// Checks how items leave an album by copying and how items and files come in by pasting and
// dropping. Copying writes a private block of item records plus file URLs, either to the clipboard
// or to a given QMimeData; Paste is queued and reads the clipboard, while a drop is handed
// straight to the pane's drop target. Outcomes are read from the database, the disk, g_ItemArray
// and the recorded message boxes. A fake volume provider lets a temporary folder act as a
// removable card. The current album is shared state: once OpenRemovable has run, db() and the
// paste target belong to the card's album.
constexpr quint32 kCardSerial = 0x12345678;

class ClipboardTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the fake volumes with 1 GiB free (the cast makes the
        // shift 64-bit). The clipboard is shared by the whole process, so content from an earlier
        // test is dropped.
        FolderDisplayTest::SetUp();
        m_volumes.free = quint64(1) << 30;
        m_volumeSeams = std::make_unique<ScopedSeams>(SeamSet().set<VolumeProvider>(&m_volumes));
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        QGuiApplication::clipboard()->clear();
        // The base is torn down while the fake volumes are still installed, so closing a removable
        // album does not meet the real provider.
        FolderDisplayTest::TearDown();
        m_volumeSeams.reset();
    }

    // A removable album on a card with that serial, made current, with its
    // folder "sub"; its root node.
    FolderData OpenRemovable(quint32 serial, bool readOnly, QString* card)
    {
        // Failures are recorded with EXPECT because ASSERT cannot be used in a function that
        // returns a value; callers go on with whatever came back.
        DesktopEntry e;
        e.Path = RemovableDBFolder() + u'/' + MakeRemovableDBName(serial);
        // For kCardSerial, 305419896 in decimal, the remainder is 896 and the name becomes
        // Local896.mdb.
        e.LocalDBName = QStringLiteral("Local%1.mdb").arg(serial % 1000);
        e.MediaID = serial;
        e.Volume = QStringLiteral("CARD");
        e.ReadOnly = readOnly ? 1 : 0;
        EXPECT_TRUE(QDir().mkpath(RemovableDBFolder()));
        EXPECT_FALSE(CreateDesktopDB(e.Path, e.LocalDBName));
        // AddDesktopEntry returns an index from 0, while album numbers count from 1.
        const int number = g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, e) + 1;
        *card = testsupport::MakeTempDir(QStringLiteral("card"));
        EXPECT_TRUE(QDir().mkpath(*card + QStringLiteral("/sub")));
        // The card has the same serial as the entry's MediaID and is mounted before the album is
        // opened, so that the album can find its medium.
        m_volumes.mount(*card, serial, DRIVE_REMOVABLE, QStringLiteral("/dev/sdz1"), QStringLiteral("CARD"));
        EXPECT_TRUE(g_DesktopManager.OpenDesktop(NK_REMOVABLE_ALBUM, number, false));
        FolderData root;
        root.Desktop = true;
        root.Kind = NK_REMOVABLE_ALBUM;
        root.DesktopNo = number;
        root.MediaID = serial;
        // LookupFolder returns false on success and fills in root.FolderNo, which the tests use
        // for their database queries.
        EXPECT_FALSE(g_DesktopManager.LookupFolder(&db(), root, false));
        return root;
    }
    // The copy keeps the album number and media serial of the root. FolderNo is reset so that the
    // root's number cannot pass for the subfolder's before the lookup fills it in.
    FolderData SubFolderOf(const FolderData& root)
    {
        FolderData sub = root;
        sub.Desktop = false;
        sub.Kind = NK_REMOVABLE_FOLDER;
        sub.Path = QStringLiteral("sub");
        sub.FolderNo = 0;
        EXPECT_FALSE(g_DesktopManager.LookupFolder(&db(), sub, false));
        return sub;
    }
    // The directory must be the one that the node stands for on disk, given without a trailing
    // slash. The import works on copies of the source path and node, so the caller's values stay
    // as they were.
    ItemData ImportInto(const FolderData& node, const QString& dir, const QString& source)
    {
        QString src = source;
        QString folderPath = dir + u'/';
        FolderData target = node;
        bool created = false;
        ItemData item;
        EXPECT_EQ(ImportFile(&db(), nullptr, &item, nullptr, src, folderPath, nullptr, nullptr, false,
                      nullptr, &target, &created, &target, true, false),
            IMPORT_DONE);
        return item;
    }
    // Counts stored rows, so it also catches an item that was written but never reached the list.
    // The folder number must belong to the album that is current.
    int ItemsIn(qint32 folderNo)
    {
        int count = 0;
        EXPECT_TRUE(db().CountFolderItems(folderNo, count));
        return count;
    }
    // Needs a pane that already has its drop target as a child object; findChild gives null
    // otherwise, and the result is dereferenced unchecked.
    CDataPaneDropTarget& Target() { return *pane().findChild<CDataPaneDropTarget*>(); }
    // A drop at the point (pane coordinates) as the pane's drop target takes it.
    int Drop(const QMimeData& data, const QPoint& at)
    {
        // The effect is 0 for a refusal and 1 for a copy. Settling before the return lets pending
        // work finish before the caller looks at rows and files.
        const int effect = Target().OnDropEx(&data, at);
        Settle();
        return effect;
    }
    static std::unique_ptr<QMimeData> FilesData(const QStringList& files)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& f : files)
            urls.append(QUrl::fromLocalFile(f));
        data->setUrls(urls);
        return data;
    }

    // Declared before m_volumeSeams, so it is destroyed after the seam that points to it.
    testsupport::FakeVolumes m_volumes;
    std::unique_ptr<ScopedSeams> m_volumeSeams;
};

TEST_F(ClipboardTest, CopiedItemsCarryTheirRecordsAndFiles)
{
    const ItemData a = Import(Picture(QStringLiteral("浜.jpg")));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    thumbs().Input().SelectOnly(IndexOf(a.ItemNo));
    // The command is only queued here; the clipboard has the new data after Settle.
    QueueItemCommand(pane(), itemcmd::Copy, 0);
    Settle();
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    QList<ClipboardItemRecord> records;
    ASSERT_TRUE(ReadPrivateClipboardBlock(offered->data(PrivateClipboardMimeType()), records));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].AlbumKind, NK_LOCAL_ALBUM);
    // In a local album the record names the album by its directory, and an item in the album's
    // root has an empty folder path.
    EXPECT_EQ(records[0].AlbumDir, m_albumDir);
    EXPECT_EQ(records[0].FolderPath, QString());
    EXPECT_EQ(records[0].Title, QStringLiteral("浜"));
    EXPECT_EQ(records[0].Ext, QStringLiteral("jpg"));
    EXPECT_EQ(offered->urls(), QList<QUrl>{QUrl::fromLocalFile(m_albumDir + QStringLiteral("/浜.jpg"))});

    // A removable album's subfolder: the file list names the card's folder.
    QString card;
    const FolderData root = OpenRemovable(kCardSerial, false, &card);
    const FolderData sub = SubFolderOf(root);
    const ItemData b = ImportInto(sub, card + QStringLiteral("/sub"), Picture(QStringLiteral("b.jpg")));
    // ImportInto only records a failure, so this stops the test before it goes on with an item
    // that does not exist.
    ASSERT_GT(b.ItemNo, 0);
    Show(sub);
    thumbs().Input().SelectOnly(IndexOf(b.ItemNo));
    QMimeData data;
    // False means success. Given a data object, the call fills that one and leaves the clipboard
    // alone.
    EXPECT_FALSE(pane().CopyItemsToDataSource(&data));
    ASSERT_TRUE(ReadPrivateClipboardBlock(data.data(PrivateClipboardMimeType()), records));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].AlbumKind, NK_REMOVABLE_ALBUM);
    // An item on a card is identified by the serial, with the album directory left empty; just the
    // file URL holds the path where the card is mounted now.
    EXPECT_EQ(records[0].MediaSerial, kCardSerial);
    EXPECT_EQ(records[0].AlbumDir, QString());
    EXPECT_EQ(records[0].FolderPath, QStringLiteral("sub"));
    EXPECT_EQ(data.urls(), QList<QUrl>{QUrl::fromLocalFile(card + QStringLiteral("/sub/b.jpg"))});

    // Nothing selected: nothing offered.
    thumbs().Input().SelectNone();
    QMimeData none;
    EXPECT_TRUE(pane().CopyItemsToDataSource(&none));
}

TEST_F(ClipboardTest, PasteIntoARemovableAlbum)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg")));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    thumbs().Input().SelectOnly(IndexOf(a.ItemNo));
    // Without a data object the items go to the clipboard, where the paste below finds them.
    ASSERT_FALSE(pane().CopyItemsToDataSource(nullptr));

    // From the local album into a removable one: allowed.
    QString card;
    const FolderData root = OpenRemovable(kCardSerial, false, &card);
    Show(root);
    QueueItemCommand(pane(), itemcmd::Paste, 0);
    Settle();
    EXPECT_TRUE(QFile::exists(card + QStringLiteral("/a.jpg"))) << qPrintable(m_boxes.lastText());
    // FindItemByName returns whether the query worked; whether the item exists comes back in
    // found, so both are checked.
    bool found = false;
    int no = 0;
    ASSERT_TRUE(db().FindItemByName(root.FolderNo, QStringLiteral("a"), QStringLiteral("jpg"), found, no));
    EXPECT_TRUE(found);
    EXPECT_EQ(g_ItemArray.GetSize(), 1);

    // Items of another card: refused before anything is copied.
    ClipboardItemRecord r;
    r.AlbumKind = NK_REMOVABLE_ALBUM;
    // Any serial other than kCardSerial will do: the source is then a removable album that is not
    // the current one.
    r.MediaSerial = 0x0BADBEEF;
    r.Title = QStringLiteral("x");
    r.Ext = QStringLiteral("jpg");
    QByteArray block;
    ASSERT_TRUE(WritePrivateClipboardBlock({r}, block));
    auto* other = new QMimeData;
    other->setData(PrivateClipboardMimeType(), block);
    QGuiApplication::clipboard()->setMimeData(other);
    // Clears earlier boxes, so the count below belongs to this paste alone.
    m_boxes.clear();
    QueueItemCommand(pane(), itemcmd::Paste, 0);
    Settle();
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral(
            "リムーバブルメディアからリムーバブルメディアへのコピーはできません。\nコピーを中止します。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("文書の貼り付け"));
    EXPECT_EQ(ItemsIn(root.FolderNo), 1);
}

TEST_F(ClipboardTest, PastedFilesAreImportedAndABadBlockIsRefusedWhole)
{
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    // The clipboard takes ownership of the data, hence release().
    QGuiApplication::clipboard()->setMimeData(
        FilesData({Picture(QStringLiteral("f1.jpg")), Picture(QStringLiteral("f2.jpg"))}).release());
    QueueItemCommand(pane(), itemcmd::Paste, 0);
    Settle();
    EXPECT_EQ(ItemsIn(m_root.FolderNo), 2);
    EXPECT_TRUE(QFile::exists(m_albumDir + QStringLiteral("/f1.jpg")));
    EXPECT_EQ(g_ItemArray.GetSize(), 2);

    // A block whose count promises more records than it holds.
    QByteArray garbage(4 + 100, '\x7f');
    // The first four bytes hold the count, lowest byte first, so this reads as 3 records with only
    // 100 bytes behind it.
    garbage[0] = 3;
    garbage[1] = garbage[2] = garbage[3] = 0;
    auto* bad = new QMimeData;
    bad->setData(PrivateClipboardMimeType(), garbage);
    QGuiApplication::clipboard()->setMimeData(bad);
    m_boxes.clear();
    QueueItemCommand(pane(), itemcmd::Paste, 0);
    Settle();
    EXPECT_EQ(ItemsIn(m_root.FolderNo), 2);
    // The block is dropped silently: no row is added and no box appears. The next paste can
    // therefore expect exactly one box without another clear().
    EXPECT_EQ(m_boxes.count(), 0u);

    // The refusals of the target.
    g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, m_albumNo)->ReadOnly = 1;
    QGuiApplication::clipboard()->setMimeData(FilesData({Picture(QStringLiteral("f3.jpg"))}).release());
    QueueItemCommand(pane(), itemcmd::Paste, 0);
    Settle();
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("このメディアは書き込みできません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("文書の貼り付け"));
    EXPECT_EQ(ItemsIn(m_root.FolderNo), 2);
}

TEST_F(ClipboardTest, DroppedFilesAreRefusedWhereNothingCanBeImported)
{
    QString card;
    Import(Picture(QStringLiteral("kept.jpg")));
    struct Case {
        const char* name;
        int kind;
        const char* text;
    };
    const Case cases[]{
        {"no folder", NK_NONE, "最初にインポート先を選択してください。"},
        {"a root", NK_LOCAL_ROOT, "ここにはインポートできません。"},
        {"search results", NK_SEARCH_RESULT, "検索結果にはインポートできません。"},
    };
    const QString file = Picture(QStringLiteral("dropped.jpg"));
    for (const Case& c : cases) {
        FolderData node;
        node.Kind = c.kind;
        // Selecting a node that has nothing but a kind is enough, as the refusal depends on the
        // kind of the selected target. No folder has to be shown.
        g_DesktopManager.SetSelection(node, nullptr);
        m_boxes.clear();
        Drop(*FilesData({file}), QPoint(40, 40));
        ASSERT_EQ(m_boxes.count(), 1u) << c.name;
        EXPECT_EQ(m_boxes.lastText(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("インポート"));
    }
    EXPECT_FALSE(QFile::exists(m_albumDir + QStringLiteral("/dropped.jpg")));
    // The one item is kept.jpg. This has to be checked before OpenRemovable, after which db() is
    // the card's database.
    EXPECT_EQ(ItemsIn(m_root.FolderNo), 1);

    const FolderData root = OpenRemovable(kCardSerial, true, &card);
    Show(root);
    m_boxes.clear();
    Drop(*FilesData({file}), QPoint(40, 40));
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("このメディアにはインポートできません。"));
    EXPECT_FALSE(QFile::exists(card + QStringLiteral("/dropped.jpg")));
}

TEST_F(ClipboardTest, ADropInTheThumbnailViewLandsWhereItWasDroppedInTheContent)
{
    // The view scrolled down: the drop point counts from the top of the content.
    m_frame->Settings().LastSort = 9;
    // Enough rows to overflow the view, so that there is something to scroll.
    AddPictureRows(40);
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    QScrollBar* bar = thumbs().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    Settle();
    const QPoint scrolled = thumbs().Layout().ScrollOffset();
    ASSERT_GT(scrolled.y(), 100);
    const QString file = Picture(QStringLiteral("dropped.jpg"));
    // The point is chosen in the viewport, but the drop target takes pane coordinates, so it is
    // mapped first.
    const QPoint at = thumbs().viewport()->mapTo(&pane(), QPoint(4, 60));
    Drop(*FilesData({file}), at);
    bool found = false;
    int no = 0;
    ASSERT_TRUE(
        db().FindItemByName(m_root.FolderNo, QStringLiteral("dropped"), QStringLiteral("jpg"), found, no));
    ASSERT_TRUE(found) << qPrintable(m_boxes.lastText());
    // The import puts a dropped file's cell 40 pixels above the drop point.
    ThumbPosData pos{no, 0, 0};
    ASSERT_TRUE(db().GetThumbPos(pos, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(pos.ThumbPosX, 4 + scrolled.x());
    // With a scroll offset of 500, for example, the cell belongs at 60 + 500 - 40 = 520. Leaving
    // the offset out would give 20, which the minimum of 100 above keeps clearly apart.
    EXPECT_EQ(pos.ThumbPosY, 60 + scrolled.y() - 40);
}

TEST_F(ClipboardTest, ItemsOfTheProgramAreNotDroppedOnThePane)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg")));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    thumbs().Input().SelectOnly(IndexOf(a.ItemNo));
    QMimeData data;
    ASSERT_FALSE(pane().CopyItemsToDataSource(&data));
    // The data also has a file URL, yet the program's own items must be refused both while
    // dragging and on the drop itself.
    EXPECT_EQ(Target().OnDragOver(&data, QPoint(60, 60)), 0) << "never granted";
    EXPECT_EQ(Drop(data, QPoint(60, 60)), 0);
    EXPECT_EQ(ItemsIn(m_root.FolderNo), 1);
    // a.jpg is already in the folder, so a wrongly accepted drop would have shown up under the
    // copy suffix.
    EXPECT_FALSE(QFile::exists(m_albumDir + QStringLiteral("/aのコピー.jpg")));
    // Shell files are taken as copies; over a read-only removable album not.
    auto files = FilesData({Picture(QStringLiteral("b.jpg"))});
    EXPECT_EQ(Target().OnDragOver(files.get(), QPoint(60, 60)), 1);
    QString card;
    // The same files are offered again; only the current album has changed, so the different
    // answer comes from the target.
    Show(OpenRemovable(kCardSerial, true, &card));
    EXPECT_EQ(Target().OnDragOver(files.get(), QPoint(60, 60)), 0);
}

} // namespace
