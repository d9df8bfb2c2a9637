// What the window's thread asks of the disk after the first paint of a start
// over a folder that changed while the program was closed: the check that
// follows the paint removes the gone files' items and registers the new files,
// the cells tell their pictures' sizes and the preview shows the first picture,
// while the window's thread neither looks at nor reads a file of the album,
// decodes no picture and waits for no flush of the album. Its only calls on the
// album's files are the writes of the rows it is handed.
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "platform/imaging/exifmodule.h"
#include "platform/settings/profile.h"
#include "shell/mainframe/mainframe.h"
#include "store/exif/itemdates.h"
#include "store/sidefiles/sidefiles.h"
#include "support/currentalbumtest.h"
#include "support/exif_fixture.h"
#include "support/platformfakes.h"
#include "support/testenv.h"
#include "windowthread/diskcalls.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace {

using testsupport::FakeDesktopTree;

class CheckAfterPaintTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        ResetProfileForTests();
        Profile().clear();
        g_DesktopManager.ClearItemArray();
        m_frame = std::make_unique<CMainFrame>([this](CMainFrame& f) {
            auto v = std::make_unique<CMainView>(f);
            m_view = v.get();
            return v;
        });
        ASSERT_TRUE(m_frame->Create());
        m_frame->resize(1000, 700);
        m_frame->show();
        auto tree = std::make_unique<FakeDesktopTree>();
        m_tree = tree.get();
        m_view->SetTree(std::move(tree));
        QApplication::processEvents();
    }
    void TearDown() override
    {
        m_frame.reset();
        g_DesktopManager.ClearItemArray();
        CurrentAlbumTest::TearDown();
    }

    // A folder "big" of `count` registered pictures IMG_00001.jpg and on, each
    // with a stored thumbnail newer than its file.
    void MakeBigFolder(int count, FolderData* row)
    {
        const QString folderDir = m_albumDir + QStringLiteral("/big");
        ASSERT_TRUE(QDir().mkpath(folderDir));
        *row = m_root;
        row->Desktop = false;
        row->Path = QStringLiteral("big");
        ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), *row, false));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(picture.save(&buffer, "PNG"));
        }
        const COleDateTime later(QDateTime::currentDateTime().addDays(1));
        db().Execute(QStringLiteral("PRAGMA synchronous=OFF"));
        db().m_pWorkspace->BeginTrans();
        for (int no = 1; no <= count; ++no) {
            const QString title = QStringLiteral("IMG_%1").arg(no, 5, 10, QLatin1Char('0'));
            db().Execute(QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, "
                                        "ItemType, Ext, ItemDateTime) VALUES (?, ?, 0, 0, ?, ?, 'jpg', ?)"),
                DaoParams{qint32(no), row->FolderNo, title, qint32(IT_PICTURE), 45000.0 + no * 0.001});
            ThumbData t;
            t.ItemNo = no;
            t.ThumbDateTime = later;
            t.ThumbSizeX = 64;
            t.ThumbSizeY = 48;
            t.ThumbData = png;
            ASSERT_TRUE(db().AddThumbnail(t));
            ASSERT_TRUE(db().AddThumbPos({no, 0, 0}));
            ASSERT_TRUE(picture.save(folderDir + u'/' + title + QStringLiteral(".jpg"), "JPEG"));
        }
        db().m_pWorkspace->CommitTrans();
        db().Execute(QStringLiteral("PRAGMA synchronous=FULL"));
    }

    std::unique_ptr<CMainFrame> m_frame;
    CMainView* m_view = nullptr;
    FakeDesktopTree* m_tree = nullptr;
    testsupport::MessageRecorder m_boxes;
};

TEST(DiskCallsTest, TheCountSeesTheCallsOfTheLibraries)
{
    ASSERT_TRUE(diskcalls::SelfTest(QDir::tempPath()));
    // Qt's own look-up, made inside Qt's library, is seen too.
    diskcalls::Start({QDir::tempPath()});
    (void)QFileInfo::exists(QDir::tempPath() + QStringLiteral("/none"));
    EXPECT_FALSE(diskcalls::Stop().empty());
}

TEST_F(CheckAfterPaintTest, TheWindowsThreadTouchesNoFileOfTheAlbumAfterThePaint)
{
    m_frame->Settings().KankyoShowAutoReg = 1;
    m_view->SetFolderCheck(true);
    constexpr int kItems = 120, kGone = 12;
    const QString folderDir = m_albumDir + QStringLiteral("/big");
    FolderData row;
    ASSERT_NO_FATAL_FAILURE(MakeBigFolder(kItems, &row));
    for (int i = 0; i < kGone; ++i)
        ASSERT_TRUE(
            QFile::remove(folderDir + QStringLiteral("/IMG_%1.jpg").arg(2 + i * 7, 5, 10, QLatin1Char('0'))));
    // New files: pictures with a shooting date in their EXIF block, one with
    // a side text, and one that is no picture at all.
    // The fixture's shooting date.
    const QDateTime shot(QDate(2005, 3, 15), QTime(10, 20, 30));
    const QStringList added{
        QStringLiteral("cam1.jpg"), QStringLiteral("cam2.jpg"), QStringLiteral("cam3.jpg")};
    for (int i = 0; i < added.size(); ++i)
        ASSERT_TRUE(exiftest::MakeJpeg(folderDir + u'/' + added[i], 80 + i, 60));
    {
        QFile text(folderDir + QStringLiteral("/cam2.jpg.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("memo");
    }
    {
        QFile broken(folderDir + QStringLiteral("/broken.jpg"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
    }
    // The side files' parser loads its library at its first use; a user's
    // start has loaded it by then.
    (void)orrinda::imaging::LoadExifModule();
    // The album closed, as the program finds it at its start.
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_ROOT));
    ASSERT_FALSE(db().IsOpen());

    QSignalSpy ended(m_view, &CMainView::folderCheckEnded);
    CDataThumbWnd& thumbs = *m_view->DataPane()->ThumbWnd();
    // Counted from the paint that shows every cell of the first screen with
    // its picture.
    bool counting = false;
    QMetaObject::Connection painted = QObject::connect(&thumbs, &CDataThumbWnd::painted, &thumbs, [&] {
        if (counting || thumbs.CellCount() == 0 || thumbs.HasPendingFetch())
            return;
        counting = true;
        // The writes the album's open held back for after the paint (the
        // switch to the write-ahead log, the user's connection row) are the
        // open's, not the check's: they are made before the count starts.
        g_DesktopManager.CompleteOpenWrites();
        diskcalls::Start({m_albumDir, g_UserDataDir.chopped(1)});
    });
    m_frame->m_bStartupSelection = true;
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("big")));
    m_frame->m_bStartupSelection = false;
    ASSERT_TRUE(ended.wait(60000)) << "the check ends";
    // The preview shows the first item's picture, and the cells in sight tell
    // their pictures' sizes.
    CPreviewPane& preview = *m_view->Preview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.HasImage(); }, 30000))
        << "the preview shows its picture";
    // The cells in sight.
    auto inSight = [&] {
        const QRect sight = thumbs.viewport()->rect().translated(thumbs.Layout().ScrollOffset());
        std::vector<const CThumbCell*> cells;
        for (const int i : thumbs.Layout().SpatialIndex().Query(sight))
            if (const CThumbCell* cell = thumbs.Cell(i); cell && cell->Entry())
                cells.push_back(cell);
        return cells;
    };
    auto sizesTold = [&] {
        const std::vector<const CThumbCell*> cells = inSight();
        return !cells.empty() && std::all_of(cells.begin(), cells.end(), [](const CThumbCell* cell) {
            return cell->SizeText() != QStringLiteral("－");
        });
    };
    ASSERT_TRUE(QTest::qWaitFor(sizesTold, 30000)) << "the cells in sight tell their pictures' sizes";
    const std::vector<diskcalls::Call> calls = diskcalls::Stop();
    QObject::disconnect(painted);
    ASSERT_TRUE(counting) << "the first screen was painted";

    // What the window's thread asked of the album's files.
    std::map<std::string, int> byKind;
    int rowWrites = 0;
    for (const diskcalls::Call& call : calls) {
        const bool database = call.path.starts_with(QFile::encodeName(m_dbPath).toStdString())
            || call.path.starts_with(QFile::encodeName(g_UserDataDir).toStdString() + "LocalDB");
        if (call.what == "write" && database) {
            ++rowWrites;
            continue;
        }
        // Each write first asks whether the album's name still leads to the
        // open file: a look-up of the name in the kernel's cache, part of the
        // write, not a read of the album.
        if (call.what == "stat" && database)
            continue;
        ++byKind[call.what];
        ADD_FAILURE() << call.what << " " << call.path;
    }
    EXPECT_TRUE(byKind.empty()) << "look-ups, reads, decodes and flushes on the window's thread: "
                                << calls.size() - size_t(rowWrites);
    std::printf("window thread after the paint: %d writes of rows, %zu other calls\n", rowWrites,
        calls.size() - size_t(rowWrites));

    // And the check did its work: the album's rows are the folder's pictures,
    // the new ones dated by their shooting date, with their thumbnails, side
    // files and side text.
    QStringList inAlbum;
    std::map<QString, ItemData> rows;
    {
        ASSERT_TRUE(db().FirstFolderItem(row.FolderNo));
        ItemData item;
        bool end = false;
        while (db().NextItem(item, end) && !end) {
            inAlbum << item.Title + u'.' + item.Ext;
            rows[item.Title] = item;
        }
        ASSERT_TRUE(db().EndItem());
    }
    inAlbum.sort();
    QStringList onDisk = QDir(folderDir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    onDisk.removeAll(QStringLiteral("broken.jpg"));
    EXPECT_EQ(inAlbum, onDisk);
    EXPECT_EQ(g_ItemArray.GetSize(), kItems - kGone + added.size());
    for (const QString& name : added) {
        const QString title = name.chopped(4);
        ASSERT_TRUE(rows.count(title)) << qPrintable(name);
        const ItemData& item = rows[title];
        EXPECT_EQ(item.ItemDateTime.ToQDateTime(), shot) << qPrintable(name);
        EXPECT_TRUE(hasThumbnail(item.ItemNo)) << qPrintable(name);
        COleDateTime date;
        EXPECT_TRUE(ReadExifDateTimeAt(m_dbPath, item.ItemNo, date)) << "side file of " << qPrintable(name);
        EXPECT_EQ(date.ToQDateTime(), shot);
    }
    ItemTextData text;
    text.ItemNo = rows[QStringLiteral("cam2")].ItemNo;
    bool hasText = false;
    ASSERT_TRUE(db().GetItemText(text, hasText));
    EXPECT_TRUE(hasText);
    EXPECT_EQ(text.Text, QStringLiteral("memo"));
    EXPECT_EQ(m_boxes.count(), 0u);
}

// A look at a folder that holds far more files than its limit, as the user
// clicks it in the tree: the folder is shown at once and the window's thread
// neither lists it nor looks at its files (but the one the preview shows); the
// disk is read on a worker.
// The limit is told in one box, at the first look of the session only.
TEST_F(CheckAfterPaintTest, ALookAtAFullFolderLeavesItsFilesToAWorkerAndTellsTheLimitOnce)
{
    m_frame->Settings().KankyoShowAutoReg = 1;
    m_view->SetFolderCheck(true);
    constexpr int kItems = 40, kMore = 3000;
    const QScopedValueRollback<int> limit(MainFrame().Settings().KankyoShowFolderMax2000, kItems);
    const QString folderDir = m_albumDir + QStringLiteral("/big");
    FolderData row;
    ASSERT_NO_FATAL_FAILURE(MakeBigFolder(kItems, &row));
    // The files beyond the limit: links of one picture, each a file to list.
    const QByteArray first = QFile::encodeName(folderDir + QStringLiteral("/IMG_00001.jpg"));
    for (int i = 0; i < kMore; ++i)
        ASSERT_EQ(
            ::link(first.constData(),
                QFile::encodeName(folderDir + QStringLiteral("/new_%1.jpg").arg(i, 5, 10, QLatin1Char('0')))
                    .constData()),
            0);
    (void)orrinda::imaging::LoadExifModule();
    const TreeNode root = m_tree->AddNode(NK_LOCAL_ALBUM, m_albumNo);
    const TreeNode big = m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("big"));
    QSignalSpy ended(m_view, &CMainView::folderCheckEnded);
    m_view->OnTreeSelChanged(root);
    ASSERT_TRUE(ended.wait(60000)) << "the album's top folder is checked";

    const QString limitText
        = folderDir + QStringLiteral("\nこのフォルダは登録上限を超えました。\n追加登録できません。");
    for (int look = 1; look <= 3; ++look) {
        SCOPED_TRACE(look);
        ended.clear();
        diskcalls::Start({folderDir});
        m_view->OnTreeSelChanged(big);
        EXPECT_EQ(g_ItemArray.GetSize(), kItems) << "shown at once, as the album holds it";
        ASSERT_TRUE(ended.wait(60000)) << "the check ends";
        const std::vector<diskcalls::Call> calls = diskcalls::Stop();
        // The preview reads the picture it shows, as in any folder; no other
        // file of the folder, nor the folder itself, is looked at here.
        const ItemEntry* previewed = g_ItemArray.GetAt(m_view->PreviewCurrentItemIndex());
        ASSERT_NE(previewed, nullptr);
        const std::string shown
            = QFile::encodeName(folderDir + u'/' + previewed->Item.Title + QStringLiteral(".jpg"))
                  .toStdString();
        size_t others = 0;
        for (const diskcalls::Call& call : calls)
            if (!call.path.empty() && call.path != shown) {
                ++others;
                ADD_FAILURE() << call.what << " " << call.path << " on the window's thread";
            }
        std::printf("look %d: %zu calls on the folder's other files on the window's thread\n", look, others);

        EXPECT_EQ(m_boxes.count(), 1u) << "the limit is told once in the session";
        ASSERT_GE(m_boxes.count(), 1u);
        EXPECT_EQ(m_boxes.messages().front().text, limitText);
        int count = 0;
        ASSERT_TRUE(db().CountFolderItems(row.FolderNo, count));
        EXPECT_EQ(count, kItems) << "nothing registered past the limit";
        EXPECT_EQ(g_ItemArray.GetSize(), kItems);

        ended.clear();
        m_view->OnTreeSelChanged(root);
        ASSERT_TRUE(ended.wait(60000));
    }
}

// The process's resident memory in megabytes.
double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

// A big folder selected again and again before its checks end: each check left
// behind stops, and the last one ends with the folder as it is. The memory the
// process holds before and after is printed.
TEST_F(CheckAfterPaintTest, SelectingABigFolderAgainAndAgainLeavesOneCheckToEnd)
{
    m_frame->Settings().KankyoShowAutoReg = 1;
    m_view->SetFolderCheck(true);
    constexpr int kItems = 3000, kMore = 20000;
    const QScopedValueRollback<int> limit(
        MainFrame().Settings().KankyoShowFolderMax2000, kItems + kMore + 10);
    const QString folderDir = m_albumDir + QStringLiteral("/big");
    FolderData row;
    ASSERT_NO_FATAL_FAILURE(MakeBigFolder(kItems, &row));
    const QByteArray first = QFile::encodeName(folderDir + QStringLiteral("/IMG_00001.jpg"));
    // Hidden files every check lists and none registers: the scan's work.
    for (int i = 0; i < kMore; ++i)
        ASSERT_EQ(::link(first.constData(),
                      QFile::encodeName(folderDir + QStringLiteral("/.orrinda-copy-%1").arg(i)).constData()),
            0);
    const TreeNode root = m_tree->AddNode(NK_LOCAL_ALBUM, m_albumNo);
    const TreeNode big = m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("big"));
    QSignalSpy ended(m_view, &CMainView::folderCheckEnded);
    m_view->OnTreeSelChanged(root);
    ASSERT_TRUE(ended.wait(120000));
    const double before = residentMegabytes();
    for (int i = 0; i < 30; ++i) {
        m_view->OnTreeSelChanged(big);
        // Long enough for the check to reach its scan on a worker.
        (void)QTest::qWaitFor([&] { return QThreadPool::globalInstance()->activeThreadCount() > 0; }, 2000);
        m_view->OnTreeSelChanged(root);
    }
    ended.clear();
    m_view->OnTreeSelChanged(big);
    ASSERT_TRUE(ended.wait(120000));
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 120000));
    const double after = residentMegabytes();
    std::printf("[ memory ] 31 selections of a folder of %d files: %.0f MB before, %.0f MB after\n",
        kItems + kMore, before, after);
    EXPECT_EQ(g_ItemArray.GetSize(), kItems);
    int count = 0;
    ASSERT_TRUE(db().CountFolderItems(row.FolderNo, count));
    EXPECT_EQ(count, kItems);
}

} // namespace
