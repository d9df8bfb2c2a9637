// A folder's check overtaken again and again by the user's next selection:
// each check hands its folder's rows to a scan on a worker, the new files to an
// examiner on another and their side files to a third, and takes back what
// they found on the window's thread. Checks left behind stop where they are;
// the last one ends with the album holding exactly the folder's files. Also
// run under ThreadSanitizer (test_threads), where the hand-overs between the
// window's thread and the workers are checked.
#include "browser/mainview/mainview.h"
#include "platform/imaging/exifmodule.h"
#include "platform/settings/profile.h"
#include "shell/mainframe/mainframe.h"
#include "support/currentalbumtest.h"
#include "support/exif_fixture.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"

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
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using testsupport::FakeDesktopTree;

class FolderCheckThreadsTest : public CurrentAlbumTest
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
        m_frame->resize(800, 600);
        m_frame->show();
        auto tree = std::make_unique<FakeDesktopTree>();
        m_tree = tree.get();
        m_view->SetTree(std::move(tree));
        QApplication::processEvents();
    }
    void TearDown() override
    {
        m_frame.reset();
        // Whatever a worker still had of a check ends before the album goes.
        QThreadPool::globalInstance()->waitForDone();
        g_DesktopManager.ClearItemArray();
        CurrentAlbumTest::TearDown();
    }

    // A folder "big" of `count` registered pictures IMG_00001.jpg and on, each
    // with a stored thumbnail newer than its file.
    void MakeFolder(int count, FolderData* row)
    {
        const QString folderDir = m_albumDir + QStringLiteral("/big");
        ASSERT_TRUE(QDir().mkpath(folderDir));
        *row = m_root;
        row->Desktop = false;
        row->Path = QStringLiteral("big");
        ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), *row, false));
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(picture.save(&buffer, "PNG"));
        }
        const COleDateTime later(QDateTime::currentDateTime().addDays(1));
        db().m_pWorkspace->BeginTrans();
        for (int no = 1; no <= count; ++no) {
            const QString title = QStringLiteral("IMG_%1").arg(no, 5, 10, QLatin1Char('0'));
            db().Execute(QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, "
                                        "ItemType, Ext, ItemDateTime) VALUES (?, ?, 0, 0, ?, ?, 'jpg', ?)"),
                DaoParams{qint32(no), row->FolderNo, title, qint32(IT_PICTURE), 45000.0 + no * 0.001});
            ThumbData t;
            t.ItemNo = no;
            t.ThumbDateTime = later;
            t.ThumbSizeX = 32;
            t.ThumbSizeY = 24;
            t.ThumbData = png;
            ASSERT_TRUE(db().AddThumbnail(t));
            ASSERT_TRUE(db().AddThumbPos({no, 0, 0}));
            ASSERT_TRUE(picture.save(folderDir + u'/' + title + QStringLiteral(".jpg"), "JPEG"));
        }
        db().m_pWorkspace->CommitTrans();
    }

    // The folder's rows: "title.ext" of each, in the album's order.
    QStringList RowsOf(const FolderData& row)
    {
        QStringList names;
        EXPECT_TRUE(db().FirstFolderItem(row.FolderNo));
        ItemData item;
        bool end = false;
        while (db().NextItem(item, end) && !end)
            names << item.Title + u'.' + item.Ext;
        EXPECT_TRUE(db().EndItem());
        return names;
    }

    std::unique_ptr<CMainFrame> m_frame;
    CMainView* m_view = nullptr;
    FakeDesktopTree* m_tree = nullptr;
    testsupport::MessageRecorder m_boxes;
};

// The folder changed on the disk (pictures gone, new pictures with dates and a
// side text); the user clicks it and away from it several times before any
// check can end, each time at another stage of the check (at once, with the
// scan on its worker, with the examiner handing files back), then stays on it.
// The album ends up with the folder's files, each once, the new ones dated and
// with their thumbnails, and no box.
TEST_F(FolderCheckThreadsTest, ACheckOvertakenAgainAndAgainLeavesTheLastToEndWithTheFolderAsItIs)
{
    m_frame->Settings().KankyoShowAutoReg = 1;
    m_view->SetFolderCheck(true);
    constexpr int kItems = 150, kGone = 15, kNew = 24, kHidden = 10000;
    const QScopedValueRollback<int> limit(MainFrame().Settings().KankyoShowFolderMax2000, 100000);
    const QString folderDir = m_albumDir + QStringLiteral("/big");
    FolderData row;
    ASSERT_NO_FATAL_FAILURE(MakeFolder(kItems, &row));
    for (int i = 0; i < kGone; ++i)
        ASSERT_TRUE(
            QFile::remove(folderDir + QStringLiteral("/IMG_%1.jpg").arg(3 + i * 9, 5, 10, QLatin1Char('0'))));
    const QDateTime shot(QDate(2005, 3, 15), QTime(10, 20, 30));
    QStringList added;
    for (int i = 0; i < kNew; ++i) {
        added << QStringLiteral("cam%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(exiftest::MakeJpeg(folderDir + u'/' + added.back(), 80 + i, 60));
    }
    {
        QFile text(folderDir + QStringLiteral("/cam03.jpg.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("memo");
    }
    // Hidden work names every scan lists and none registers: the scan's time on
    // its worker, in which the next selection overtakes it.
    const QByteArray first = QFile::encodeName(folderDir + QStringLiteral("/IMG_00001.jpg"));
    for (int i = 0; i < kHidden; ++i)
        ASSERT_EQ(::link(first.constData(),
                      QFile::encodeName(folderDir + QStringLiteral("/.orrinda-copy-%1").arg(i)).constData()),
            0);
    (void)orrinda::imaging::LoadExifModule();

    const TreeNode root = m_tree->AddNode(NK_LOCAL_ALBUM, m_albumNo);
    const TreeNode big = m_tree->AddNode(NK_LOCAL_FOLDER, m_albumNo, QStringLiteral("big"));
    QSignalSpy ended(m_view, &CMainView::folderCheckEnded);
    m_view->OnTreeSelChanged(root);
    ASSERT_TRUE(ended.wait(120000)) << "the album's top folder is checked";

    // Where each selection of the folder is overtaken: at once; once a worker
    // runs (the scan); once the check has written rows of the folder (the
    // examiner hands new files back, side files are written on a worker).
    sqlite3* const engine = db().EngineHandle();
    ASSERT_NE(engine, nullptr);
    enum class Stage { AtOnce, Scanning, Registering };
    const Stage stages[] = {Stage::AtOnce, Stage::Scanning, Stage::Registering, Stage::Scanning,
        Stage::AtOnce, Stage::Registering, Stage::Scanning};
    int reached = 0;
    for (const Stage stage : stages) {
        const int changesBefore = sqlite3_total_changes(db().EngineHandle());
        m_view->OnTreeSelChanged(big);
        // Not reaching the stage (a fast machine, a check that had little left
        // to do) only overtakes it earlier.
        bool atStage = true;
        if (stage == Stage::Scanning)
            atStage = QTest::qWaitFor(
                [] { return QThreadPool::globalInstance()->activeThreadCount() > 0; }, 5000);
        else if (stage == Stage::Registering)
            atStage = QTest::qWaitFor(
                [&] { return db().IsOpen() && sqlite3_total_changes(db().EngineHandle()) > changesBefore; },
                5000);
        reached += atStage ? 1 : 0;
        m_view->OnTreeSelChanged(root);
    }
    std::printf("[ overtaken ] %d of %zu checks overtaken at their stage\n", reached, std::size(stages));
    ended.clear();
    m_view->OnTreeSelChanged(big);
    ASSERT_TRUE(ended.wait(120000)) << "the last check ends";
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 120000));

    QStringList inAlbum = RowsOf(row);
    inAlbum.sort();
    QStringList onDisk = QDir(folderDir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    EXPECT_EQ(onDisk.size(), kItems - kGone + kNew);
    EXPECT_EQ(inAlbum, onDisk) << "each file once, no gone file's row";
    EXPECT_EQ(g_ItemArray.GetSize(), kItems - kGone + kNew);
    std::map<QString, ItemData> rows;
    {
        ASSERT_TRUE(db().FirstFolderItem(row.FolderNo));
        ItemData item;
        bool end = false;
        while (db().NextItem(item, end) && !end)
            rows[item.Title] = item;
        ASSERT_TRUE(db().EndItem());
    }
    for (const QString& name : added) {
        const QString title = name.chopped(4);
        ASSERT_TRUE(rows.count(title)) << qPrintable(name);
        EXPECT_EQ(rows[title].ItemDateTime.ToQDateTime(), shot) << qPrintable(name);
        EXPECT_TRUE(hasThumbnail(rows[title].ItemNo)) << qPrintable(name);
    }
    ItemTextData text;
    text.ItemNo = rows[QStringLiteral("cam03")].ItemNo;
    bool hasText = false;
    ASSERT_TRUE(db().GetItemText(text, hasText));
    EXPECT_TRUE(hasText);
    EXPECT_EQ(text.Text, QStringLiteral("memo"));
    EXPECT_EQ(m_boxes.count(), 0u);
}

} // namespace
