// The main view's answer to the album tree's selection and its refresh commands,
// driven through the tree seam over a generated album.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/folderfixture.h"
#include "browser/mainview/folderrefresh.h"
#include "browser/mainview/mainview.h"
#include "browser/refresh/dlgrefresh.h"
#include "browser/sourceimage/sourceimagepane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbsort.h"
#include "platform/dao/daojournal.h"
#include "platform/dao/daorecordset.h"
#include "platform/settings/profile.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/framestatusbar.h"
#include "shell/mainframe/mainframe.h"
#include "shell/requests/requestbusy.h"
#include "store/db/albumdbfiles.h"
#include "store/db/batchtransaction.h"
#include "store/sidefiles/sidefiles.h"
#include "support/currentalbumtest.h"
#include "support/platformfakes.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

using testsupport::FakeDesktopTree;

class SelectionTest : public CurrentAlbumTest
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

    void WritePicture(const QString& relative, QColor color = Qt::blue)
    {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(color);
        const QString path = m_albumDir + u'/' + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(img.save(path, "JPEG"));
    }
    bool FavouritesEnabled() const { return m_frame->menuBar()->actions().at(4)->isEnabled(); }
    int CurrentAlbumKind() const
    {
        int kind = 0, number = 0;
        g_DesktopManager.GetCurrentDesktop(&kind, &number);
        return kind;
    }
    TreeNode AlbumRoot() { return m_tree->AddNode(NK_LOCAL_ALBUM, m_albumNo); }

    // A folder "big" of `count` registered pictures IMG_00001.jpg and on, each
    // with a stored thumbnail newer than its file; the files are hard links of
    // one small picture.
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
        const QString source = testsupport::MakeTempDir(QStringLiteral("source")) + QStringLiteral("/p.jpg");
        ASSERT_TRUE(picture.save(source, "JPEG"));
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(picture.save(&buffer, "PNG"));
        }
        const COleDateTime later(QDateTime::currentDateTime().addDays(1));
        // The fixture's rows need not reach the disk one by one.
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
            // Every registered item has its cell's place, as registration gives it.
            ASSERT_TRUE(db().AddThumbPos({no, 0, 0}));
            ASSERT_EQ(::link(QFile::encodeName(source).constData(),
                          QFile::encodeName(folderDir + u'/' + title + QStringLiteral(".jpg")).constData()),
                0);
        }
        db().m_pWorkspace->CommitTrans();
        db().Execute(QStringLiteral("PRAGMA synchronous=FULL"));
    }

    // Selects the registered folder's node as a click in the tree does and
    // waits for the check that follows its paint: the disk is read on a worker.
    void SelectAndCheck(TreeNode node)
    {
        QSignalSpy ended(m_view, &CMainView::folderCheckEnded);
        m_view->OnTreeSelChanged(node);
        ASSERT_TRUE(ended.wait(60000)) << "the check ends";
    }

    // Waits until the folder shown is listed whole: a big folder shown at
    // start-up lists the rest of its entries after the first paint.
    void WaitUntilListed()
    {
        QEventLoop listed;
        m_view->DataPane()->CallWhenListed([&] { listed.quit(); });
        QTimer::singleShot(60000, &listed, &QEventLoop::quit);
        listed.exec();
        ASSERT_FALSE(m_view->DataPane()->IsListingRest());
    }

    // A stand-in EXIF side file of the item, as its registration leaves one.
    QString WriteSideFile(qint32 itemNo)
    {
        const QString path = ExifSideFilePath(db().GetItemDataFolder(), itemNo);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("<exif/>") != 7)
            return QString();
        return path;
    }

    std::unique_ptr<CMainFrame> m_frame;
    CMainView* m_view = nullptr;
    FakeDesktopTree* m_tree = nullptr;
    testsupport::MessageRecorder m_boxes;
};

TEST_F(SelectionTest, GroupRootClosesTheAlbumAndGreysTheFavourites)
{
    WritePicture(QStringLiteral("a.jpg"));
    ASSERT_NO_FATAL_FAILURE(SelectAndCheck(AlbumRoot()));
    EXPECT_EQ(CurrentAlbumKind(), NK_LOCAL_ALBUM);
    EXPECT_TRUE(FavouritesEnabled());
    EXPECT_EQ(m_view->AlbumSelected(), 1);
    EXPECT_EQ(ShownItemTitles(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(m_view->PreviewCurrentItemIndex(), 0) << "the first item is previewed";

    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_ROOT));
    EXPECT_FALSE(db().IsOpen()) << "the album is closed";
    EXPECT_FALSE(FavouritesEnabled());
    EXPECT_EQ(m_view->AlbumSelected(), 0);
    EXPECT_TRUE(ShownItemTitles().isEmpty());
    FolderData selected;
    g_DesktopManager.GetSelection(&selected, nullptr);
    EXPECT_EQ(selected.Kind, NK_LOCAL_ROOT);

    m_view->OnTreeSelChanged(0);
    EXPECT_FALSE(FavouritesEnabled()) << "no node: no album";
}

TEST_F(SelectionTest, FolderIsComparedWithTheDiskOnlyWhenBothFlagsAreSet)
{
    struct Case {
        const char* name;
        int autoReg;
        bool folderCheck;
        bool registered;
    };
    const Case cases[]{
        {"preference off", 0, true, false},
        {"tree's own selection", 1, false, false},
        {"both set", 1, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString folder = QStringLiteral("f%1").arg(++n);
        WritePicture(folder + QStringLiteral("/new.jpg"));
        m_frame->Settings().KankyoShowAutoReg = c.autoReg;
        m_view->SetFolderCheck(c.folderCheck);
        m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, folder));
        EXPECT_EQ(ShownItemTitles(), c.registered ? QStringList{QStringLiteral("new")} : QStringList())
            << c.name;
        EXPECT_EQ(m_view->AlbumSelected(), 1) << c.name;
    }
}

// At start-up the folder shown last is painted as the album holds it, and the
// disk is compared after that paint: an unchanged folder shows the same cells
// with the same pictures and is not listed again, a changed one is listed again
// with what the check found.
TEST_F(SelectionTest, TheStartUpPaintsTheAlbumsCellsAndChecksTheDiskAfterwards)
{
    m_frame->Settings().KankyoShowAutoReg = 1;
    m_view->SetFolderCheck(true);
    WritePicture(QStringLiteral("f/old.jpg"), Qt::red);
    WritePicture(QStringLiteral("f/gone.jpg"), Qt::green);
    const TreeNode folder = m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("f"));
    m_view->OnTreeSelChanged(folder);
    ASSERT_EQ(ShownItemTitles(), (QStringList{QStringLiteral("gone"), QStringLiteral("old")}));
    CDataThumbWnd& thumbs = *m_view->DataPane()->ThumbWnd();
    auto paintedCells = [&] {
        thumbs.viewport()->repaint();
        thumbs.FetchPending();
        thumbs.viewport()->repaint();
        std::map<QString, QImage> cells;
        for (int i = 0; i < thumbs.CellCount(); ++i)
            cells[g_ItemArray.GetAt(i)->Item.Title] = thumbs.Cell(i)->Image().Picture();
        return cells;
    };
    const std::map<QString, QImage> before = paintedCells();
    ASSERT_EQ(before.size(), 2u);
    auto startUp = [&] {
        m_frame->m_bStartupSelection = true;
        m_view->OnTreeSelChanged(folder);
        m_frame->m_bStartupSelection = false;
    };
    auto settle = [&](const QStringList& titles) {
        for (int turn = 0; turn < 100 && ShownItemTitles() != titles; ++turn)
            QTest::qWait(20);
        // Past the latest moment of the check.
        QTest::qWait(CMainView::kFolderCheckLatestMs + 100);
    };

    // Unchanged: the same cells and pictures, listed once.
    QSignalSpy resets(&g_ItemArray, &QAbstractItemModel::modelReset);
    startUp();
    EXPECT_EQ(paintedCells(), before);
    settle(QStringList{QStringLiteral("gone"), QStringLiteral("old")});
    EXPECT_EQ(resets.count(), 1) << "the check found nothing to change";
    EXPECT_EQ(paintedCells(), before);

    // Changed on disk while the program was closed: the first paint is the
    // album's, the check's result follows.
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/f/gone.jpg")));
    WritePicture(QStringLiteral("f/new.jpg"));
    startUp();
    EXPECT_EQ(ShownItemTitles(), (QStringList{QStringLiteral("gone"), QStringLiteral("old")}));
    const QStringList after{QStringLiteral("new"), QStringLiteral("old")};
    settle(after);
    EXPECT_EQ(ShownItemTitles(), after);
    EXPECT_EQ(paintedCells().at(QStringLiteral("old")), before.at(QStringLiteral("old")));

    // Another folder chosen before the check: that folder is left alone.
    WritePicture(QStringLiteral("f/later.jpg"));
    startUp();
    m_view->OnTreeSelChanged(AlbumRoot());
    QTest::qWait(CMainView::kFolderCheckLatestMs + 100);
    FolderData row;
    row.Path = QStringLiteral("f");
    ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), row, true));
    int count = 0;
    ASSERT_TRUE(db().CountFolderItems(row.FolderNo, count));
    EXPECT_EQ(count, 2) << "later.jpg waits for the folder's next selection";
}

// The start-up's check of a big folder reads the disk away from the window: the
// event loop keeps turning while it runs, and a file removed while the program
// was closed leaves the shown list as a removed row, not as a new listing.
TEST_F(SelectionTest, TheStartUpCheckOfABigFolderLeavesTheWindowAnswering)
{
    m_frame->Settings().KankyoShowAutoReg = 1;
    m_view->SetFolderCheck(true);
    constexpr int kItems = 2500;
    const QString folderDir = m_albumDir + QStringLiteral("/big");
    FolderData row;
    ASSERT_NO_FATAL_FAILURE(MakeBigFolder(kItems, &row));
    // Removed on disk while the program was closed.
    const QString goneTitle = QStringLiteral("IMG_01234");
    ASSERT_TRUE(QFile::remove(folderDir + u'/' + goneTitle + QStringLiteral(".jpg")));

    // The event loop's turns, counted by a timer that fires at every turn.
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    CDataThumbWnd& thumbs = *m_view->DataPane()->ThumbWnd();
    int turnsAtPaint = -1;
    QObject::connect(&thumbs, &CDataThumbWnd::painted, &thumbs, [&] {
        if (turnsAtPaint < 0)
            turnsAtPaint = turns;
    });
    int turnsAtRemoval = -1;
    QObject::connect(&g_ItemArray, &QAbstractItemModel::rowsRemoved, &thumbs, [&] {
        if (turnsAtRemoval < 0)
            turnsAtRemoval = turns;
    });
    QSignalSpy resets(&g_ItemArray, &QAbstractItemModel::modelReset);
    auto shown = [](const QString& title) {
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            if (g_ItemArray.GetAt(i)->Item.Title == title)
                return true;
        return false;
    };

    ticker.start();
    m_frame->m_bStartupSelection = true;
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("big")));
    m_frame->m_bStartupSelection = false;
    const int resetsAtShow = int(resets.count());
    ASSERT_NO_FATAL_FAILURE(WaitUntilListed());
    EXPECT_EQ(g_ItemArray.GetSize(), kItems) << "shown as the album holds it";
    EXPECT_TRUE(shown(goneTitle));
    for (int wait = 0; wait < 1500 && shown(goneTitle); ++wait)
        QTest::qWait(10);
    ticker.stop();

    EXPECT_FALSE(shown(goneTitle)) << "the check's finding reached the list";
    EXPECT_EQ(g_ItemArray.GetSize(), kItems - 1);
    EXPECT_EQ(resets.count(), resetsAtShow) << "the folder was not listed again";
    ASSERT_GE(turnsAtPaint, 0);
    ASSERT_GE(turnsAtRemoval, 0);
    EXPECT_GE(turnsAtRemoval - turnsAtPaint, 3) << "the window went on answering while the disk was read";
    int count = 0;
    ASSERT_TRUE(db().CountFolderItems(row.FolderNo, count));
    EXPECT_EQ(count, kItems - 1);
}

// The check of a big folder reads the album's rows a part at a time: the
// window's event loop goes on turning between the parts, and what the check
// found is in the album file as its own rows say (read here with SQL of the
// test's own): the row of a file deleted while the program was closed is gone,
// a file added meanwhile has its row, and every other file keeps its one row.
TEST_F(SelectionTest, TheCheckOfABigFolderReadsItsRowsInPartsAndLeavesTheAlbumAsTheDiskIs)
{
    m_frame->Settings().KankyoShowAutoReg = 1;
    m_view->SetFolderCheck(true);
    // As many as a folder may hold, less the one deleted: the new file fits.
    constexpr int kItems = 2000;
    const QString folderDir = m_albumDir + QStringLiteral("/big");
    FolderData row;
    ASSERT_NO_FATAL_FAILURE(MakeBigFolder(kItems, &row));
    ASSERT_TRUE(QFile::remove(folderDir + QStringLiteral("/IMG_01234.jpg")));
    WritePicture(QStringLiteral("big/added.jpg"), Qt::yellow);

    // The event loop's turns, counted by a timer that fires at every turn, and
    // the turn at which each part of the rows was read; a 5 ms timer's longest
    // wait is recorded for the reader, not judged (it depends on the machine).
    qint64 ticks = 0, longestWaitMs = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    QElapsedTimer sinceTick;
    QTimer timer;
    timer.setInterval(5);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(
        &timer, &QTimer::timeout, [&] { longestWaitMs = std::max(longestWaitMs, sinceTick.restart() - 5); });
    struct Reads {
        const qint64* ticks;
        std::vector<qint64> at;
    } reads{&ticks, {}};
    sqlite3* engine = db().EngineHandle();
    ASSERT_NE(engine, nullptr);
    auto onStatement = [](unsigned, void* context, void* statement, void*) -> int {
        auto* r = static_cast<Reads*>(context);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql && std::strstr(sql, "FROM ItemMST WHERE FolderNo = ?1 AND MotherItemNo = ?2 AND ItemNo > ?3"))
            r->at.push_back(*r->ticks);
        return 0;
    };
    sqlite3_trace_v2(engine, SQLITE_TRACE_STMT, onStatement, &reads);

    auto titlesInAlbum = [&] {
        QStringList titles;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(
            sqlite3_prepare_v2(engine,
                "SELECT Title || '.' || Ext FROM ItemMST WHERE FolderNo = ?1 ORDER BY 1", -1, &st, nullptr),
            SQLITE_OK);
        sqlite3_bind_int64(st, 1, row.FolderNo);
        while (sqlite3_step(st) == SQLITE_ROW)
            titles << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return titles;
    };
    auto shown = [](const QString& title) {
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            if (g_ItemArray.GetAt(i)->Item.Title == title)
                return true;
        return false;
    };

    sinceTick.start();
    timer.start();
    ticker.start();
    m_frame->m_bStartupSelection = true;
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("big")));
    m_frame->m_bStartupSelection = false;
    ASSERT_NO_FATAL_FAILURE(WaitUntilListed());
    EXPECT_EQ(g_ItemArray.GetSize(), kItems) << "shown as the album holds it";
    for (int wait = 0; wait < 3000 && (shown(QStringLiteral("IMG_01234")) || !shown(QStringLiteral("added")));
         ++wait)
        QTest::qWait(10);
    timer.stop();
    ticker.stop();
    sqlite3_trace_v2(engine, 0, nullptr, nullptr);
    RecordProperty("longest_wait_ms", int(longestWaitMs));
    std::printf(
        "longest wait of a 5 ms timer during the check: %lld ms\n", static_cast<long long>(longestWaitMs));

    ASSERT_GE(reads.at.size(), size_t(kItems / 256)) << "the rows are read in parts";
    EXPECT_GT(reads.at.back(), reads.at.front()) << "the event loop turned between the parts";
    EXPECT_FALSE(shown(QStringLiteral("IMG_01234")));
    EXPECT_TRUE(shown(QStringLiteral("added")));
    EXPECT_EQ(g_ItemArray.GetSize(), kItems);

    // The album's rows are the folder's files, one row each.
    QStringList onDisk = QDir(folderDir).entryList(QDir::Files, QDir::Name);
    onDisk.sort();
    const QStringList inAlbum = titlesInAlbum();
    EXPECT_EQ(inAlbum.size(), kItems);
    EXPECT_EQ(inAlbum, onDisk);
    EXPECT_FALSE(inAlbum.contains(QStringLiteral("IMG_01234.jpg")));
    EXPECT_TRUE(inAlbum.contains(QStringLiteral("added.jpg")));
}

// A start over a folder that changed on disk while the program was closed: the
// check after the paint removes the rows of the files that are gone and
// registers the new ones in a few commits, not a few per file (each commit
// flushes the disk on the window's thread), and what it wrote is in the album
// file once the album is closed, as another reader of the file finds it.
TEST_F(SelectionTest, TheCheckAfterThePaintWritesAChangedFolderInFewCommitsAndLeavesItOnDisk)
{
    m_frame->Settings().KankyoShowAutoReg = 1;
    m_view->SetFolderCheck(true);
    constexpr int kItems = 300, kGone = 24, kNew = 24;
    const QString folderDir = m_albumDir + QStringLiteral("/big");
    FolderData row;
    ASSERT_NO_FATAL_FAILURE(MakeBigFolder(kItems, &row));
    for (int i = 0; i < kGone; ++i)
        ASSERT_TRUE(QFile::remove(
            folderDir + QStringLiteral("/IMG_%1.jpg").arg(100 + i * 3, 5, 10, QLatin1Char('0'))));
    for (int i = 0; i < kNew; ++i)
        WritePicture(QStringLiteral("big/new%1.jpg").arg(i), QColor::fromHsv(i * 15, 200, 200));

    int commits = 0;
    sqlite3* engine = db().EngineHandle();
    ASSERT_NE(engine, nullptr);
    m_frame->m_bStartupSelection = true;
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("big")));
    m_frame->m_bStartupSelection = false;
    // Counted from the first paint on: the writes the open held back are made
    // before the check's.
    engine = db().EngineHandle();
    sqlite3_commit_hook(
        engine,
        [](void* n) {
            ++*static_cast<int*>(n);
            return 0;
        },
        &commits);
    const qsizetype expected = kItems - kGone + kNew;
    auto newShown = [] {
        int n = 0;
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            n += g_ItemArray.GetAt(i)->Item.Title.startsWith(QLatin1String("new"));
        return n;
    };
    for (int wait = 0; wait < 1500 && (g_ItemArray.GetSize() != expected || newShown() != kNew); ++wait)
        QTest::qWait(10);
    QTest::qWait(CMainView::kFolderCheckLatestMs + 100);
    sqlite3_commit_hook(engine, nullptr, nullptr);
    EXPECT_EQ(g_ItemArray.GetSize(), expected);
    EXPECT_EQ(newShown(), kNew);
    // Each registration alone made four commits and each removal one or two.
    EXPECT_GE(commits, 1);
    EXPECT_LE(commits, (kGone + kNew) / 2) << "the check's writes are gathered";
    // The thumbnail view holds one cell per file on disk, each cell showing
    // its own file, whatever order the rows went and came in.
    QStringList onDiskNow = QDir(folderDir).entryList(QDir::Files, QDir::Name);
    onDiskNow.sort();
    const CDataThumbWnd& cells = *m_view->DataPane()->ThumbWnd();
    ASSERT_TRUE(m_view->DataPane()->IsThumbnailViewActive());
    QStringList inCells;
    for (int i = 0; i < cells.CellCount(); ++i) {
        const ItemEntry* e = cells.Cell(i) ? cells.Cell(i)->Entry() : nullptr;
        ASSERT_NE(e, nullptr) << "cell " << i;
        EXPECT_EQ(cells.Cell(i)->GetIndex(), i);
        inCells << e->Item.Title + u'.' + e->Item.Ext;
    }
    inCells.sort();
    EXPECT_EQ(inCells, onDiskNow);

    g_DesktopManager.CloseDesktop(NK_NONE);
    ASSERT_FALSE(db().IsOpen());
    // The file as another program reads it.
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(m_dbPath).constData(), &file, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    QStringList inAlbum;
    int thumbs = 0;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(file,
                  "SELECT Title || '.' || Ext, (SELECT COUNT(*) FROM ThumbMST WHERE ThumbMST.ItemNo = "
                  "ItemMST.ItemNo) FROM ItemMST WHERE FolderNo = ?1 ORDER BY 1",
                  -1, &st, nullptr),
        SQLITE_OK);
    sqlite3_bind_int64(st, 1, row.FolderNo);
    while (sqlite3_step(st) == SQLITE_ROW) {
        inAlbum << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        thumbs += sqlite3_column_int(st, 1) > 0;
    }
    sqlite3_finalize(st);
    sqlite3_close(file);
    QStringList onDisk = QDir(folderDir).entryList(QDir::Files, QDir::Name);
    onDisk.sort();
    EXPECT_EQ(onDisk.size(), expected);
    EXPECT_EQ(inAlbum, onDisk);
    EXPECT_EQ(thumbs, expected) << "every registered file has its thumbnail row";
}

// A start over a folder that lost a quarter of its files, one here and one
// there, while the program was closed: the views drop each gone file's cell in
// its own run of rows, far more runs than the list's number table follows at
// once. The item the user chose before the check stays current at its new
// place, and the cells are the files on disk, each at its own index.
TEST_F(SelectionTest, ACheckThatRemovesManyScatteredRowsKeepsTheCurrentItemAndTheCellsRight)
{
    m_frame->Settings().KankyoShowAutoReg = 1;
    m_view->SetFolderCheck(true);
    constexpr int kItems = 500, kScattered = 120, kBlock = 15, kGone = kScattered + kBlock;
    const QString folderDir = m_albumDir + QStringLiteral("/big");
    FolderData row;
    ASSERT_NO_FATAL_FAILURE(MakeBigFolder(kItems, &row));
    auto fileOf
        = [&](int no) { return folderDir + QStringLiteral("/IMG_%1.jpg").arg(no, 5, 10, QLatin1Char('0')); };
    // Every fourth file of the first 480: no two gone files side by side; and
    // a block of neighbours after them.
    for (int i = 0; i < kScattered; ++i)
        ASSERT_TRUE(QFile::remove(fileOf(1 + 4 * i)));
    for (int no = 484; no < 484 + kBlock; ++no)
        ASSERT_TRUE(QFile::remove(fileOf(no)));
    const QString chosen = QStringLiteral("IMG_00479");

    m_frame->m_bStartupSelection = true;
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("big")));
    m_frame->m_bStartupSelection = false;
    ASSERT_NO_FATAL_FAILURE(WaitUntilListed());
    ASSERT_EQ(g_ItemArray.GetSize(), kItems) << "shown as the album holds it";
    CBrowserContext& context = m_view->Context();
    int chosenAt = -1;
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        if (g_ItemArray.GetAt(i)->Item.Title == chosen)
            chosenAt = int(i);
    ASSERT_GE(chosenAt, 0);
    context.SetCurrentItem(chosenAt);
    const qint32 chosenNo = g_ItemArray.GetAt(chosenAt)->Item.ItemNo;
    // Selected: files that stay and files that are gone, among the scattered
    // ones and in the block.
    QList<qint32> staySelected;
    std::vector<int> selected;
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i) {
        const QString title = g_ItemArray.GetAt(i)->Item.Title;
        if (title == QStringLiteral("IMG_00002") || title == QStringLiteral("IMG_00005")
            || title == QStringLiteral("IMG_00300") || title == chosen || title == QStringLiteral("IMG_00490")
            || title == QStringLiteral("IMG_00500")) {
            selected.push_back(int(i));
            if (QFileInfo::exists(folderDir + u'/' + title + QStringLiteral(".jpg")))
                staySelected << g_ItemArray.GetAt(i)->Item.ItemNo;
        }
    }
    ASSERT_EQ(selected.size(), 6u);
    ASSERT_EQ(staySelected.size(), 4);
    context.SetSelection(selected);
    QStringList orderBefore;
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        orderBefore << g_ItemArray.GetAt(i)->Item.Title + u'.' + g_ItemArray.GetAt(i)->Item.Ext;
    // The folder's order read from the album, statement by statement.
    int sortedReads = 0;
    sqlite3* engine = db().EngineHandle();
    ASSERT_NE(engine, nullptr);
    sqlite3_trace_v2(
        engine, SQLITE_TRACE_STMT,
        [](unsigned, void* n, void* statement, void*) -> int {
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            if (sql && std::strstr(sql, "FROM ItemMST WHERE FolderNo = ? AND MotherItemNo = 0 ORDER BY"))
                ++*static_cast<int*>(n);
            return 0;
        },
        &sortedReads);
    // Removal runs as the views hear them, and the current item after each.
    int runs = 0, lostCurrent = 0;
    QObject::connect(&g_ItemArray, &QAbstractItemModel::rowsRemoved, m_view, [&] {
        ++runs;
        const ItemEntry* e = g_ItemArray.GetAt(context.CurrentIndex());
        lostCurrent += !e || e->Item.ItemNo != chosenNo;
    });
    for (int wait = 0; wait < 1500 && g_ItemArray.GetSize() != kItems - kGone; ++wait)
        QTest::qWait(10);
    QTest::qWait(CMainView::kFolderCheckLatestMs + 100);
    sqlite3_trace_v2(engine, 0, nullptr, nullptr);

    ASSERT_EQ(g_ItemArray.GetSize(), kItems - kGone);
    // One run of rows for each scattered file; the block's neighbours go
    // together, apart only where the check's slices (a few removals at a
    // time) part them.
    EXPECT_GE(runs, kScattered + 1);
    EXPECT_LE(runs, kScattered + 3);
    EXPECT_EQ(m_frame->StatusPanes().PaneText(2103), QStringLiteral("%1 個のデータ").arg(kItems - kGone));
    QList<qint32> selectedAfter = context.SelectedItemNos();
    std::sort(selectedAfter.begin(), selectedAfter.end());
    std::sort(staySelected.begin(), staySelected.end());
    EXPECT_EQ(selectedAfter, staySelected) << "the selected files that stay, and only those";
    // The files that stay keep the order they were shown in, without the
    // folder's order being read again.
    QStringList orderAfter;
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        orderAfter << g_ItemArray.GetAt(i)->Item.Title + u'.' + g_ItemArray.GetAt(i)->Item.Ext;
    QStringList staying;
    for (const QString& name : orderBefore)
        if (QFileInfo::exists(folderDir + u'/' + name))
            staying << name;
    EXPECT_EQ(orderAfter, staying);
    EXPECT_EQ(sortedReads, 0);
    EXPECT_EQ(lostCurrent, 0) << "the current item was found after every run";
    EXPECT_EQ(context.CurrentItemNo(), chosenNo);
    // The chosen file had all the scattered gone ones before it: it moved
    // down by as many.
    EXPECT_EQ(context.CurrentIndex(), chosenAt - kScattered);
    QStringList onDisk = QDir(folderDir).entryList(QDir::Files, QDir::Name);
    onDisk.sort();
    ASSERT_EQ(onDisk.size(), kItems - kGone);
    QStringList listed;
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        listed << g_ItemArray.GetAt(i)->Item.Title + u'.' + g_ItemArray.GetAt(i)->Item.Ext;
    listed.sort();
    EXPECT_EQ(listed, onDisk);
    const CDataThumbWnd& cells = *m_view->DataPane()->ThumbWnd();
    ASSERT_EQ(cells.CellCount(), kItems - kGone);
    int misplaced = 0, wronglySelected = 0;
    for (int i = 0; i < cells.CellCount(); ++i) {
        misplaced += !cells.Cell(i) || cells.Cell(i)->GetIndex() != i
            || cells.Cell(i)->Entry() != g_ItemArray.GetAt(i);
        wronglySelected += cells.Cell(i) && cells.Cell(i)->IsSelected() != context.IsSelected(i);
    }
    EXPECT_EQ(misplaced, 0) << "each cell shows the entry of its own index";
    EXPECT_EQ(wronglySelected, 0) << "each cell drawn selected as its entry is";
}

// The check's commit before a full folder's box fails: the album keeps none of
// the slice's rows, so the views show none of them either (no file that the
// album does not hold) and the check stops there.
TEST_F(SelectionTest, ACheckWhoseCommitFailsShowsOnlyWhatTheAlbumHolds)
{
    m_frame->Settings().KankyoShowAutoReg = 1;
    // The folder check reads the limit from the program's frame settings.
    const QScopedValueRollback<int> limit(MainFrame().Settings().KankyoShowFolderMax2000, 298);
    m_view->SetFolderCheck(true);
    constexpr int kItems = 300;
    const QString folderDir = m_albumDir + QStringLiteral("/big");
    FolderData row;
    ASSERT_NO_FATAL_FAILURE(MakeBigFolder(kItems, &row));
    // Two gone and three new: the first new file finds the folder at its
    // limit, which ends the check with the slice's commit (of the two
    // removals).
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(
            QFile::remove(folderDir + QStringLiteral("/IMG_%1.jpg").arg(100 + i, 5, 10, QLatin1Char('0'))));
    for (int i = 0; i < 3; ++i)
        WritePicture(QStringLiteral("big/new%1.jpg").arg(i), QColor::fromHsv(i * 50, 200, 200));

    // The removals are not committed: the items keep their side files.
    const QString side = WriteSideFile(100);
    ASSERT_FALSE(side.isEmpty());
    QSignalSpy ended(m_view, &CMainView::folderCheckEnded);
    m_frame->m_bStartupSelection = true;
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("big")));
    m_frame->m_bStartupSelection = false;
    sqlite3* engine = db().EngineHandle();
    ASSERT_NE(engine, nullptr);
    int refused = 0;
    // Every commit of the check fails: the engine rolls it back.
    sqlite3_commit_hook(
        engine,
        [](void* n) {
            ++*static_cast<int*>(n);
            return 1;
        },
        &refused);
    ASSERT_TRUE(ended.wait(30000)) << "the check ended";
    sqlite3_commit_hook(engine, nullptr, nullptr);
    ASSERT_GE(refused, 1) << "the check tried to commit";
    EXPECT_TRUE(QFileInfo::exists(side)) << "an item whose removal was not committed keeps its side file";

    QStringList inAlbum;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(engine, "SELECT Title FROM ItemMST WHERE FolderNo = ?", -1, &st, nullptr),
        SQLITE_OK);
    sqlite3_bind_int64(st, 1, row.FolderNo);
    while (sqlite3_step(st) == SQLITE_ROW)
        inAlbum << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    QStringList shown;
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        shown << g_ItemArray.GetAt(i)->Item.Title;
    inAlbum.sort();
    shown.sort();
    EXPECT_EQ(shown.join(u' ').toStdString(), inAlbum.join(u' ').toStdString())
        << "the views show the album's rows, not rolled-back ones";
    EXPECT_TRUE(shown.filter(QStringLiteral("new")).isEmpty());
}

// A folder found full by the start-up's check is told so in one box, once the
// check has ended: no transaction of the album is open behind the box, and the
// views already show what the check did (the gone files' rows removed) while
// the new files past the limit have no rows.
TEST_F(SelectionTest, AFullFolderIsToldInOneBoxOnceTheCheckHasEnded)
{
    m_frame->Settings().KankyoShowAutoReg = 1;
    const QScopedValueRollback<int> limit(MainFrame().Settings().KankyoShowFolderMax2000, 298);
    m_view->SetFolderCheck(true);
    constexpr int kItems = 300;
    const QString folderDir = m_albumDir + QStringLiteral("/big");
    FolderData row;
    ASSERT_NO_FATAL_FAILURE(MakeBigFolder(kItems, &row));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(
            QFile::remove(folderDir + QStringLiteral("/IMG_%1.jpg").arg(100 + i, 5, 10, QLatin1Char('0'))));
    for (int i = 0; i < 3; ++i)
        WritePicture(QStringLiteral("big/new%1.jpg").arg(i), QColor::fromHsv(i * 50, 200, 200));

    // What the album and the views were when the box came.
    struct Moment {
        bool inTransaction = false;
        qsizetype shown = -1;
    };
    class NotingRecorder : public testsupport::MessageRecorder
    {
    public:
        explicit NotingRecorder(std::vector<Moment>& moments)
            : m_moments(moments)
        {
        }
        int Show(const MessageRequest& request) override
        {
            sqlite3* engine = g_DesktopManager.m_db.EngineHandle();
            m_moments.push_back({engine && !sqlite3_get_autocommit(engine), g_ItemArray.GetSize()});
            return MessageRecorder::Show(request);
        }

    private:
        std::vector<Moment>& m_moments;
    };
    std::vector<Moment> moments;
    NotingRecorder boxes(moments);
    // The side files of a removed item go with it; a kept item keeps its own.
    const QString goneSide = WriteSideFile(100);
    const QString keptSide = WriteSideFile(102);
    ASSERT_FALSE(goneSide.isEmpty());
    ASSERT_FALSE(keptSide.isEmpty());

    QSignalSpy ended(m_view, &CMainView::folderCheckEnded);
    m_frame->m_bStartupSelection = true;
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("big")));
    m_frame->m_bStartupSelection = false;
    ASSERT_TRUE(ended.wait(30000)) << "the check ended";

    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_FALSE(QFileInfo::exists(goneSide)) << "the removed item's side file was deleted";
    EXPECT_TRUE(QFileInfo::exists(keptSide));
    EXPECT_TRUE(boxes.lastText().startsWith(folderDir));
    EXPECT_TRUE(boxes.lastText().endsWith(
        QStringLiteral("\nこのフォルダは登録上限を超えました。\n追加登録できません。")));
    ASSERT_EQ(moments.size(), 1u);
    EXPECT_FALSE(moments[0].inTransaction) << "no transaction waits behind the box";
    EXPECT_EQ(moments[0].shown, kItems - 2) << "the views showed the check's removals first";
    int count = 0;
    ASSERT_TRUE(db().CountFolderItems(row.FolderNo, count));
    EXPECT_EQ(count, kItems - 2);
    QStringList titles;
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        titles << g_ItemArray.GetAt(i)->Item.Title;
    EXPECT_TRUE(titles.filter(QStringLiteral("new")).isEmpty());
}

// A start in a big folder lists the cells of its first screen before the
// paint and the rest after it: the count, the scroll range and the order are
// the whole folder's at once, the rest comes in that order with each cell in
// the place a whole listing gives it, and an item chosen meanwhile stays
// chosen.
TEST_F(SelectionTest, AStartInABigFolderShowsItsFirstScreenAtOnceAndTheRestInOrderAfterThePaint)
{
    constexpr int kItems = 2500;
    FolderData row;
    ASSERT_NO_FATAL_FAILURE(MakeBigFolder(kItems, &row));
    // Titles from the last down: an order the album gives, not the numbers'.
    m_frame->Settings().LastSort = TS_TITLE_DOWN;
    CDataShowPane& pane = *m_view->DataPane();
    CDataThumbWnd& thumbs = *pane.ThumbWnd();
    auto title = [](int index) { return g_ItemArray.GetAt(index)->Item.Title; };
    auto titleOf = [](int no) { return QStringLiteral("IMG_%1").arg(no, 5, 10, QLatin1Char('0')); };
    auto bars = [&] {
        return std::pair(
            thumbs.Layout().BarMaximum(Qt::Horizontal), thumbs.Layout().BarMaximum(Qt::Vertical));
    };

    m_frame->m_bStartupSelection = true;
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("big")));
    m_frame->m_bStartupSelection = false;

    const qsizetype listedAtOnce = g_ItemArray.GetSize();
    EXPECT_GT(listedAtOnce, 0);
    EXPECT_LT(listedAtOnce, kItems / 4) << "only the first screen is listed before the paint";
    EXPECT_EQ(m_frame->StatusPanes().PaneText(2103), QStringLiteral("%1 個のデータ").arg(kItems));
    EXPECT_EQ(title(0), titleOf(kItems));
    EXPECT_EQ(title(int(listedAtOnce) - 1), titleOf(kItems - int(listedAtOnce) + 1));
    const auto barsAtOnce = bars();
    EXPECT_GT(barsAtOnce.first + barsAtOnce.second, 0) << "the whole folder's extent";
    // The user chooses an item of the first screen before the rest comes.
    const qint32 chosen = g_ItemArray.GetAt(3)->Item.ItemNo;
    m_view->Context().SetCurrentItem(3);
    // The parts that follow come out of sight: the count shown stays the
    // whole folder's while they come.
    QStringList countsWhileListing;
    int partsCame = 0;
    const QMetaObject::Connection parts
        = QObject::connect(&g_ItemArray, &QAbstractItemModel::rowsInserted, m_view, [&] {
              ++partsCame;
              countsWhileListing << m_frame->StatusPanes().PaneText(2103);
          });

    ASSERT_NO_FATAL_FAILURE(WaitUntilListed());
    QObject::disconnect(parts);
    ASSERT_EQ(g_ItemArray.GetSize(), kItems);
    EXPECT_GT(partsCame, 1);
    EXPECT_EQ(countsWhileListing, QStringList(partsCame, QStringLiteral("%1 個のデータ").arg(kItems)));
    // The cells that came are found where they stand, as a look at every cell
    // finds them.
    for (const QRect probe : {QRect(0, 0, 400, 300), QRect(0, 3000, 2000, 700), QRect(0, 0, 100000, 100000),
             QRect(QPoint(0, 0), thumbs.Cell(kItems - 1)->ContentRect().bottomRight())}) {
        std::vector<int> expected;
        for (int i = 0; i < kItems; ++i)
            if (thumbs.Cell(i)->ContentRect().intersects(probe))
                expected.push_back(i);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(thumbs.Layout().SpatialIndex().Query(probe), expected);
    }
    QStringList order;
    for (int i = 0; i < kItems; ++i)
        order << title(i);
    QStringList expected;
    for (int no = kItems; no >= 1; --no)
        expected << titleOf(no);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(thumbs.CellCount(), kItems);
    EXPECT_EQ(bars(), barsAtOnce) << "the scroll range did not move";
    EXPECT_EQ(m_frame->StatusPanes().PaneText(2103), QStringLiteral("%1 個のデータ").arg(kItems));
    EXPECT_EQ(m_view->Context().CurrentItemNo(), chosen);
    EXPECT_EQ(m_view->Context().CurrentIndex(), 3);
    // Every cell where a whole listing lays it out.
    std::vector<QPoint> anchors;
    for (int i = 0; i < kItems; ++i)
        anchors.push_back(thumbs.Cell(i)->GetAnchor());
    (void)pane.ArrangeItemViews(CDataShowPane::ArrangeKeepOrder, 1);
    for (int i = 0; i < kItems; ++i)
        ASSERT_EQ(thumbs.Cell(i)->GetAnchor(), anchors[size_t(i)]) << "cell " << i;
    EXPECT_EQ(bars(), barsAtOnce);
}

// Ctrl+A while a big folder is still being listed after the start selects the
// whole folder, as the status bar counts it: a Delete right after it takes
// every item, not the part listed so far.
TEST_F(SelectionTest, SelectAllWhileABigFolderIsListedTakesTheWholeFolder)
{
    m_frame->Settings().KankyoShowAutoReg = 0;
    constexpr int kItems = 400;
    FolderData row;
    ASSERT_NO_FATAL_FAILURE(MakeBigFolder(kItems, &row));
    const QString folderDir = m_albumDir + QStringLiteral("/big");
    CDataShowPane& pane = *m_view->DataPane();
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    m_frame->m_bStartupSelection = true;
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("big")));
    m_frame->m_bStartupSelection = false;
    ASSERT_TRUE(pane.IsListingRest());
    const qsizetype listedAtOnce = g_ItemArray.GetSize();
    ASSERT_LT(listedAtOnce, kItems);
    EXPECT_EQ(m_frame->StatusPanes().PaneText(2103), QStringLiteral("%1 個のデータ").arg(kItems));

    // The keys come before the rest of the folder does.
    m_boxes.queueAnswer(IDYES);
    CDataThumbWnd& thumbs = *pane.ThumbWnd();
    thumbs.setFocus();
    QSignalSpy routed(m_frame.get(), &CMainFrame::commandRouted);
    QTest::keyClick(m_frame.get(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(routed.count(), 1);
    EXPECT_EQ(routed.first().first().toInt(), cmd::SelectAll);
    QTest::keyPress(&thumbs, Qt::Key_Delete);
    QTest::keyRelease(&thumbs, Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_boxes.count() > 0; }, 60000)) << "the delete asks";
    (void)QTest::qWaitFor([&] { return g_ItemArray.GetSize() == 0; }, 60000);

    int count = -1;
    ASSERT_TRUE(db().CountFolderItems(row.FolderNo, count));
    EXPECT_EQ(count, 0) << "every item of the folder went, not the " << listedAtOnce << " listed first";
    EXPECT_EQ(g_ItemArray.GetSize(), 0);
    EXPECT_TRUE(QDir(folderDir).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(pane.IsListingRest());
}

// A start that finds the album as it is writes nothing to it before the album
// is shown: the file keeps its size and time, no journal or log appears; the
// user's connection row and the write-ahead log follow once the folder has been
// painted.
TEST_F(SelectionTest, AStartThatChangesNothingWritesNothingBeforeThePaint)
{
    WritePicture(QStringLiteral("a.jpg"));
    const TreeNode root = AlbumRoot();
    ASSERT_NO_FATAL_FAILURE(SelectAndCheck(root)); // registers the picture
    ASSERT_EQ(ShownItemTitles(), QStringList{QStringLiteral("a")});
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_ROOT));
    ASSERT_FALSE(db().IsOpen());
    auto stamp = [this] {
        struct stat st {
        };
        EXPECT_EQ(::stat(QFile::encodeName(m_dbPath).constData(), &st), 0);
        return std::tuple(qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec),
            QFileInfo::exists(m_dbPath + QStringLiteral("-wal")),
            QFileInfo::exists(m_dbPath + QStringLiteral("-journal")));
    };
    for (const int autoReg : {0, 1}) {
        SCOPED_TRACE(autoReg);
        const auto before = stamp();
        ASSERT_FALSE(std::get<3>(before)) << "closed in the rollback journal's format";
        QTest::qWait(20); // a later write would show in the file's time
        m_frame->Settings().KankyoShowAutoReg = autoReg;
        m_view->SetFolderCheck(true);
        m_frame->m_bStartupSelection = true;
        m_view->OnTreeSelChanged(root);
        m_frame->m_bStartupSelection = false;
        ASSERT_TRUE(db().IsOpen());
        EXPECT_EQ(ShownItemTitles(), QStringList{QStringLiteral("a")});
        EXPECT_EQ(stamp(), before) << "nothing written before the paint";
        EXPECT_FALSE(UsesWriteAheadLog(db()));

        QTest::qWait(CMainView::kFolderCheckLatestMs + 100);
        EXPECT_TRUE(UsesWriteAheadLog(db())) << "the log follows the paint";
        CDaoRecordset rs(&db());
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM Connection WHERE UserName = ?"),
            {COleVariant(db().m_strUserName)});
        EXPECT_EQ(rs.GetFieldValue(0).ToLong(), 1) << "the user's connection row follows the paint";
        rs.Close();
        EXPECT_GT(db().m_nUserID, 0);
        EXPECT_EQ(ShownItemTitles(), QStringList{QStringLiteral("a")});

        m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_ROOT));
        ASSERT_FALSE(db().IsOpen());
        EXPECT_FALSE(QFileInfo::exists(m_dbPath + QStringLiteral("-wal"))) << "closed whole";
    }
}

// After the album's database was replaced by its backup, the files the backup
// has no rows for are taken back in at the next look at the album, in every
// folder, whatever the preference says; once only.
TEST_F(SelectionTest, AnAlbumRestoredFromItsBackupTakesItsFilesBackOnce)
{
    m_frame->Settings().KankyoShowAutoReg = 0;
    m_view->SetFolderCheck(true);
    m_view->OnTreeSelChanged(AlbumRoot());
    const QString dbPath = db().GetName();
    ASSERT_FALSE(dbPath.isEmpty());
    WritePicture(QStringLiteral("lost.jpg"));
    WritePicture(QStringLiteral("sub/deeper.jpg"));
    MarkForFolderCheck(dbPath);
    m_view->OnTreeSelChanged(AlbumRoot());
    EXPECT_EQ(ShownItemTitles(), QStringList{QStringLiteral("lost")});
    EXPECT_FALSE(NeedsFolderCheck(dbPath));
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("sub")));
    EXPECT_EQ(ShownItemTitles(), QStringList{QStringLiteral("deeper")});
}

TEST_F(SelectionTest, MissingRegistrationShowsAnEmptyPaneAndKeepsTheFlag)
{
    WritePicture(QStringLiteral("a.jpg"));
    m_view->OnTreeSelChanged(AlbumRoot());
    ASSERT_EQ(m_view->AlbumSelected(), 1);
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_ALBUM, 99));
    EXPECT_TRUE(ShownItemTitles().isEmpty());
    EXPECT_FALSE(db().IsOpen());
    EXPECT_EQ(m_view->AlbumSelected(), 1) << "a failed selection leaves the flag";
    EXPECT_EQ(m_view->PreviewCurrentItemIndex(), -1);
}

TEST_F(SelectionTest, SearchResultsAreReopenedOnceAndTheSourcePaneFollows)
{
    const QString query = g_DesktopManager.GetSimrelQueryPath();
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(query, "JPEG"));
    g_DesktopManager.SetSearchDesktop(NK_LOCAL_ALBUM, m_albumNo);
    m_frame->Settings().SearchProcType = 2;
    const TreeNode results = m_tree->AddNode(NK_SEARCH_RESULT);
    auto* source = m_view->findChild<CSourceImagePane*>();
    ASSERT_NE(source, nullptr);

    m_view->OnTreeSelChanged(results);
    bool searchTarget = false;
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number, &searchTarget);
    EXPECT_EQ(kind, NK_LOCAL_ALBUM);
    EXPECT_TRUE(searchTarget);
    EXPECT_TRUE(source->IsShown());
    EXPECT_EQ(source->Path(), query);
    EXPECT_TRUE(source->isVisible()) << "the pane stands under the tree for similar-image results";

    // A result entry the second selection must not reload away.
    auto entry = std::make_unique<ItemEntry>();
    entry->Item.ItemNo = 4711;
    entry->Item.Title = QStringLiteral("hit");
    ASSERT_TRUE(g_ItemArray.SetAtGrow(0, std::move(entry)));
    m_frame->Settings().SearchProcType = 0;
    m_view->OnTreeSelChanged(results);
    EXPECT_EQ(ShownItemTitles(), QStringList{QStringLiteral("hit")}) << "nothing reopened or reloaded";
    EXPECT_FALSE(source->IsShown()) << "but the source pane follows the search kind";
    EXPECT_FALSE(QFile::exists(query)) << "and the similar-image folder is emptied";
    EXPECT_EQ(m_view->AlbumSelected(), 0);
}

TEST_F(SelectionTest, RefreshBringsTheFolderTreeInStepWithTheDisk)
{
    WritePicture(QStringLiteral("old.jpg"));
    ASSERT_NO_FATAL_FAILURE(SelectAndCheck(AlbumRoot()));
    ASSERT_EQ(ShownItemTitles(), QStringList{QStringLiteral("old")});
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/old.jpg")));
    WritePicture(QStringLiteral("new.jpg"));
    WritePicture(QStringLiteral("sub/deep.jpg"));

    int modalDepthSeen = -1;
    int busySeen = -1;
    QString statusSeen;
    m_tree->syncs = 0;
    m_tree->onSync = [&] {
        modalDepthSeen = m_frame->isEnabled() ? 0 : 1;
        busySeen = g_bRequestBusy;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<CDlgRefresh*>(w); dlg && dlg->isVisible())
                statusSeen = dlg->StatusText();
    };
    m_frame->OnCommand(cmd::RefreshFolder);
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("最新の情報に更新"));
    EXPECT_TRUE(
        m_boxes.lastText().startsWith(QStringLiteral("これから選択したフォルダとそのサブフォルダ内")));
    EXPECT_EQ(ShownItemTitles(), QStringList{QStringLiteral("new")});
    EXPECT_EQ(m_tree->syncs, 1);
    EXPECT_EQ(modalDepthSeen, 1) << "the frame is held off during the walk";
    EXPECT_EQ(busySeen, 1) << "no request is served during the walk";
    EXPECT_EQ(statusSeen, QStringLiteral("再表示処理中"));
    EXPECT_TRUE(m_frame->isEnabled());
    EXPECT_EQ(g_bRequestBusy, 0) << "the dispatcher ran after the refresh and cleared the flag";
    FolderData sub;
    sub.Path = QStringLiteral("sub");
    ASSERT_TRUE(db().GetFolderByPath(sub)) << "the folder below was walked too";

    // No: nothing happens.
    WritePicture(QStringLiteral("later.jpg"));
    m_boxes.queueAnswer(IDNO);
    m_frame->OnCommand(cmd::RefreshFolder);
    EXPECT_EQ(ShownItemTitles(), QStringList{QStringLiteral("new")});

    // A cancel in the dialog is told in its status line.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<CDlgRefresh*>(w); dlg && dlg->isVisible())
                dlg->reject();
    });
    m_frame->OnCommand(cmd::RefreshFolder);
    EXPECT_EQ(statusSeen, QStringLiteral("キャンセル処理中"));
}

TEST_F(SelectionTest, RefreshRefusalsAndAMissingFolder)
{
    struct Case {
        const char* name;
        TreeNode node;
        const char* text;
    };
    const Case cases[]{
        {"no node", 0, "フォルダが選択されていません。"},
        {"local root", m_tree->AddNode(NK_LOCAL_ROOT), "ローカルのルートは更新できません。"},
        {"network root", m_tree->AddNode(NK_NETWORK_ROOT), "ネットワークのルートは更新できません。"},
        {"removable root", m_tree->AddNode(NK_REMOVABLE_ROOT), "リムーバブルのルートは更新できません。"},
        {"search results", m_tree->AddNode(NK_SEARCH_RESULT), "検索結果は更新できません。"},
    };
    for (const Case& c : cases) {
        m_view->OnTreeSelChanged(c.node);
        m_boxes.clear();
        m_view->Refresh().OnRefresh();
        ASSERT_EQ(m_boxes.count(), 1u) << c.name;
        EXPECT_EQ(m_boxes.lastText(), QString::fromUtf8(c.text)) << c.name;
        CCmdUI ui(cmd::RefreshFolder);
        m_frame->UpdateCmdUI(ui);
        EXPECT_FALSE(ui.IsEnabled()) << c.name;
    }

    // A folder that has gone from the disk: said, and no registered folder is purged.
    WritePicture(QStringLiteral("gone/a.jpg"));
    WritePicture(QStringLiteral("kept/b.jpg"));
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("kept")));
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("gone")));
    ASSERT_TRUE(QDir(m_albumDir + QStringLiteral("/gone")).removeRecursively());
    CCmdUI ui(cmd::RefreshFolder);
    m_frame->UpdateCmdUI(ui);
    EXPECT_TRUE(ui.IsEnabled());
    m_boxes.clear();
    m_frame->OnCommand(cmd::RefreshFolder);
    ASSERT_EQ(m_boxes.count(), 2u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("フォルダを発見できませんでした。\n処理を中止します。"));
    FolderData gone;
    gone.Path = QStringLiteral("gone");
    EXPECT_TRUE(db().GetFolderByPath(gone)) << "nothing purged";
    EXPECT_EQ(m_tree->syncs, 0);
}

// A look at a folder, the user going on to another before the first was
// checked: only the folder shown is compared with the disk, and the end told is
// its check's. The first folder is checked when it is looked at again.
TEST_F(SelectionTest, ALaterSelectionLeavesTheEarlierFoldersCheckBehind)
{
    m_frame->Settings().KankyoShowAutoReg = 1;
    m_view->SetFolderCheck(true);
    std::map<QString, qint32> folders;
    for (const QString& name : {QStringLiteral("first"), QStringLiteral("second")}) {
        WritePicture(name + QStringLiteral("/new.jpg"));
        FolderData row = m_root;
        row.Desktop = false;
        row.Path = name;
        ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), row, false));
        folders[name] = row.FolderNo;
    }
    auto itemsIn = [&](const QString& name) {
        int count = -1;
        EXPECT_TRUE(db().CountFolderItems(folders.at(name), count));
        return count;
    };
    QSignalSpy ended(m_view, &CMainView::folderCheckEnded);
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("first")));
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("second")));
    ASSERT_TRUE(ended.wait(60000)) << "the second folder's check ends";
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(itemsIn(QStringLiteral("second")), 1) << "the end told is the check of the folder shown";
    EXPECT_EQ(ShownItemTitles(), QStringList{QStringLiteral("new")});
    EXPECT_EQ(itemsIn(QStringLiteral("first")), 0) << "the folder left behind is not checked";

    ASSERT_NO_FATAL_FAILURE(
        SelectAndCheck(m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("first"))));
    EXPECT_EQ(itemsIn(QStringLiteral("first")), 1);
    EXPECT_EQ(itemsIn(QStringLiteral("second")), 1);
}

// Another writer holds the album in its transaction with a file of the folder
// moved and its row not yet written, as a distribution by date does while its
// progress box lets the window's events run; the folder is looked at meanwhile.
// The check waits for the writer: it neither removes the row of the moved file
// nor writes inside the writer's transaction. Once the writer has committed (or
// rolled back and put the file back), the check starts over and the album
// agrees with the disk, the item keeping its number.
TEST_F(SelectionTest, ACheckWaitsForAWriterHoldingTheAlbumAndThenAgreesWithTheDisk)
{
    m_frame->Settings().KankyoShowAutoReg = 1;
    m_view->SetFolderCheck(true);
    FolderData trip = m_root;
    trip.Desktop = false;
    trip.Path = QStringLiteral("trip");
    ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), trip, false));
    const QString tripDir = m_albumDir + QStringLiteral("/trip");
    const QString datedDir = tripDir + QStringLiteral("/2005年03月07日");
    auto rowOf = [&](const QString& title, qint32* itemNo, qint32* folderNo) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db().EngineHandle(),
                      "SELECT ItemNo, FolderNo FROM ItemMST WHERE Title = ?", -1, &st, nullptr),
            SQLITE_OK);
        const QByteArray utf8 = title.toUtf8();
        sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            *itemNo = sqlite3_column_int(st, 0);
            *folderNo = sqlite3_column_int(st, 1);
        }
        sqlite3_finalize(st);
        ASSERT_EQ(rows, 1) << qPrintable(title) << " has one row";
    };
    struct Case {
        const char* name;
        bool commit;
    };
    for (const Case c : {Case{"committed", true}, Case{"rolled back", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(tripDir).removeRecursively());
        WritePicture(QStringLiteral("trip/a.jpg"), Qt::red);
        WritePicture(QStringLiteral("trip/b.jpg"), Qt::green);
        const TreeNode node = m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("trip"));
        ASSERT_NO_FATAL_FAILURE(SelectAndCheck(node));
        ASSERT_EQ(ShownItemTitles(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        qint32 a = 0, aFolder = 0, b = 0, bFolder = 0;
        ASSERT_NO_FATAL_FAILURE(rowOf(QStringLiteral("a"), &a, &aFolder));
        ASSERT_NO_FATAL_FAILURE(rowOf(QStringLiteral("b"), &b, &bFolder));

        // The writer: its transaction, then the file moved.
        std::optional<CBatchTransaction> writer(std::in_place, db());
        ASSERT_TRUE(writer->open());
        ASSERT_TRUE(QDir().mkpath(datedDir));
        ASSERT_TRUE(QFile::rename(tripDir + QStringLiteral("/a.jpg"), datedDir + QStringLiteral("/a.jpg")));
        QSignalSpy waits(m_view, &CMainView::folderCheckWaitsForWriter);
        QSignalSpy ended(m_view, &CMainView::folderCheckEnded);
        m_view->OnTreeSelChanged(node);
        ASSERT_TRUE(waits.wait(60000)) << "the check waits for the writer";
        EXPECT_EQ(ended.count(), 0);
        qint32 itemNo = 0, folderNo = 0;
        ASSERT_NO_FATAL_FAILURE(rowOf(QStringLiteral("a"), &itemNo, &folderNo));
        EXPECT_EQ(itemNo, a);
        EXPECT_EQ(folderNo, trip.FolderNo) << "the moved file's row is left to its writer";

        FolderData dated = trip;
        dated.Path = QStringLiteral("trip/2005年03月07日");
        if (c.commit) {
            ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), dated, false));
            ASSERT_TRUE(db().MoveItemsToFolders({{a, QStringLiteral("a"), dated.FolderNo}}));
            ASSERT_TRUE(writer->commit());
            // As a command does once its rows are written.
            m_view->RedisplayItems(trip);
        } else {
            writer.reset();
            ASSERT_TRUE(
                QFile::rename(datedDir + QStringLiteral("/a.jpg"), tripDir + QStringLiteral("/a.jpg")));
        }
        writer.reset();
        ASSERT_TRUE(ended.wait(60000)) << "the check ends once the writer is through";

        ASSERT_NO_FATAL_FAILURE(rowOf(QStringLiteral("a"), &itemNo, &folderNo));
        EXPECT_EQ(itemNo, a) << "the item keeps its number";
        EXPECT_EQ(folderNo, c.commit ? dated.FolderNo : trip.FolderNo);
        ASSERT_NO_FATAL_FAILURE(rowOf(QStringLiteral("b"), &itemNo, &folderNo));
        EXPECT_EQ(itemNo, b);
        EXPECT_EQ(folderNo, trip.FolderNo);
        EXPECT_EQ(ShownItemTitles(),
            c.commit ? QStringList{QStringLiteral("b")}
                     : (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // The next case starts from an album without these rows.
        db().Execute(QStringLiteral("DELETE FROM ItemMST"));
    }
}

TEST_F(SelectionTest, ReadOnlyRemovableAlbumBecomesWritableWithRoomOnItsMedium)
{
    constexpr quint32 kSerial = 0x0BADF00D;
    testsupport::FakeVolumes volumes;
    ScopedSeams seams(SeamSet().set<VolumeProvider>(&volumes));
    DesktopEntry e;
    e.Path = RemovableDBFolder() + u'/' + MakeRemovableDBName(kSerial);
    e.LocalDBName = QStringLiteral("Local009.mdb");
    e.MediaID = kSerial;
    e.Volume = QStringLiteral("OLD");
    e.ReadOnly = 1;
    ASSERT_TRUE(QDir().mkpath(RemovableDBFolder()));
    ASSERT_FALSE(CreateDesktopDB(e.Path, e.LocalDBName));
    const int number = g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, e) + 1;
    const QString card = testsupport::MakeTempDir(QStringLiteral("card"));
    volumes.mount(card, kSerial, DRIVE_REMOVABLE, QStringLiteral("/dev/sdz1"), QStringLiteral("NEW"));
    volumes.free = 1u << 20;
    m_frame->Settings().KankyoShowAutoReg = 0;
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_REMOVABLE_ALBUM, number));
    ASSERT_EQ(CurrentAlbumKind(), NK_REMOVABLE_ALBUM);

    m_frame->OnCommand(cmd::RefreshFolder);
    const DesktopEntry* after = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, number);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->ReadOnly, 0);
    EXPECT_EQ(after->Volume, QStringLiteral("NEW"));
    EXPECT_EQ(m_tree->saves, 1);
    EXPECT_EQ(m_tree->removableRefreshes, 1);
    EXPECT_EQ(m_tree->removableRelabels, 1);
    ASSERT_EQ(m_tree->removableSelections.size(), 1);
    EXPECT_EQ(m_tree->removableSelections[0].first, kSerial);
    FolderData root;
    ASSERT_TRUE(db().GetFolderByPath(root));
    EXPECT_EQ(root.Label, QStringLiteral("NEW"));
    EXPECT_FALSE(root.ReadOnly);

    // Without room it stays read-only.
    e.ReadOnly = 1;
    g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, number)->ReadOnly = 1;
    volumes.free = 0;
    m_frame->OnCommand(cmd::RefreshFolder);
    EXPECT_EQ(g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, number)->ReadOnly, 1);
}

} // namespace

namespace {

class ThumbnailRefreshTest : public SelectionTest
{
protected:
    ThumbData Thumb(const QString& title)
    {
        ThumbData t;
        t.ItemNo = ItemNoOf(title);
        bool found = false;
        EXPECT_TRUE(db().GetThumbnail(t, found));
        if (!found)
            t.ItemNo = -1;
        return t;
    }
    qint32 ItemNoOf(const QString& title)
    {
        bool found = false;
        int itemNo = 0;
        EXPECT_TRUE(db().FindItemByName(m_root.FolderNo, title, QStringLiteral("jpg"), found, itemNo));
        return found ? itemNo : -1;
    }
    void Mark(const QString& title, const COleDateTime& date)
    {
        ThumbData t = Thumb(title);
        ASSERT_NE(t.ItemNo, -1) << qPrintable(title);
        t.ThumbDateTime = date;
        t.ThumbData = QByteArray("MARK");
        ASSERT_TRUE(db().UpdateThumbnail(t, 0x4 | 0x8));
    }
};

TEST_F(ThumbnailRefreshTest, NewerThumbnailsStayAndMissingFilesArePassed)
{
    // "gone" is registered first, so that the walk meets its missing file first.
    WritePicture(QStringLiteral("gone.jpg"));
    ASSERT_NO_FATAL_FAILURE(SelectAndCheck(AlbumRoot()));
    for (const char* name : {"fresh", "stale"})
        WritePicture(QString::fromLatin1(name) + QStringLiteral(".jpg"));
    ASSERT_NO_FATAL_FAILURE(SelectAndCheck(AlbumRoot()));
    ASSERT_EQ(g_ItemArray.GetSize(), 3);
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/gone.jpg")));
    Mark(QStringLiteral("fresh"), COleDateTime(2090, 1, 1, 0, 0, 0));
    Mark(QStringLiteral("stale"), COleDateTime(2001, 1, 1, 0, 0, 0));

    m_frame->OnCommand(cmd::RefreshAllThumbnails);
    EXPECT_EQ(Thumb(QStringLiteral("fresh")).ThumbData, QByteArray("MARK")) << "newer than its file";
    EXPECT_NE(Thumb(QStringLiteral("stale")).ThumbData, QByteArray("MARK"))
        << "remade after the missing file";
    EXPECT_FALSE(Thumb(QStringLiteral("stale")).ThumbData.isEmpty());
}

// Search results are not shown again afterwards, so what the refresh made is all.
TEST_F(ThumbnailRefreshTest, SearchResultsPassAMissingFileAndMakeListedKindsOnly)
{
    WritePicture(QStringLiteral("gone.jpg"));
    WritePicture(QStringLiteral("stale.jpg"));
    WritePicture(QStringLiteral("bare.jpg"));
    ASSERT_NO_FATAL_FAILURE(SelectAndCheck(AlbumRoot()));
    ASSERT_EQ(g_ItemArray.GetSize(), 3);
    Mark(QStringLiteral("stale"), COleDateTime(2001, 1, 1, 0, 0, 0));
    ASSERT_TRUE(db().DeleteThumbnail(ItemNoOf(QStringLiteral("bare"))));
    g_DesktopManager.SetSearchDesktop(NK_LOCAL_ALBUM, m_albumNo);
    m_view->OnTreeSelChanged(m_tree->AddNode(NK_SEARCH_RESULT));
    // The hits, the missing file first.
    g_DesktopManager.ClearItemArray();
    for (const char* title : {"gone", "stale", "bare"}) {
        auto e = std::make_unique<ItemEntry>();
        e->Item.ItemNo = ItemNoOf(QString::fromLatin1(title));
        e->Item.Title = QString::fromLatin1(title);
        e->Item.Ext = QStringLiteral("jpg");
        ASSERT_TRUE(g_ItemArray.SetAtGrow(g_ItemArray.GetSize(), std::move(e)));
    }
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/gone.jpg")));
    m_frame->Settings().KankyoThumbExt = QStringLiteral("*.doc|*.pdf|");
    m_frame->OnCommand(cmd::RefreshAllThumbnails);
    EXPECT_NE(Thumb(QStringLiteral("stale")).ThumbData, QByteArray("MARK"));
    EXPECT_EQ(Thumb(QStringLiteral("bare")).ItemNo, -1) << "jpg is not in the list";
    EXPECT_EQ(g_ItemArray.GetSize(), 3) << "search results are not reloaded";

    m_frame->Settings().KankyoThumbExt = QStringLiteral("*.doc|*.jpg|");
    m_frame->OnCommand(cmd::RefreshAllThumbnails);
    EXPECT_NE(Thumb(QStringLiteral("bare")).ItemNo, -1) << "made for a listed extension";
}

} // namespace
