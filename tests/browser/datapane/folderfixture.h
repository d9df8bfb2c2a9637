#pragma once
// A main frame with its main view over a fresh local album that is the current
// one, and helpers that import generated files into the album's top folder.
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbremakequeue.h"
#include "pipeline/import/importfile.h"
#include "platform/dao/daoworkspace.h"
#include "platform/seams/seams.h"
#include "platform/settings/profile.h"
#include "shell/mainframe/mainframe.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The titles of the items the data pane shows, sorted.
inline QStringList ShownItemTitles()
{
    QStringList titles;
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        titles << g_ItemArray.GetAt(i)->Item.Title;
    titles.sort();
    return titles;
}

class FolderDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetProfileForTests();
        Profile().clear();
        m_savedProgramDir = g_ProgramDir;
        m_savedUserDataDir = g_UserDataDir;
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_albumDir = testsupport::MakeTempDir(QStringLiteral("album"));
        m_sources = testsupport::MakeTempDir(QStringLiteral("sources"));
        m_dbPath = m_albumDir + QStringLiteral("/QF_desktop.mdb");
        ASSERT_FALSE(CreateDesktopDB(m_dbPath, QStringLiteral("Local001.mdb")));
        BeforeFrame();
        MakeFrame();
        DesktopEntry e;
        e.Path = m_dbPath;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        m_albumNo = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, m_albumNo, false));
        m_root.Desktop = true;
        m_root.Kind = NK_LOCAL_ALBUM;
        m_root.DesktopNo = m_albumNo;
        ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), m_root, false));
    }
    void TearDown() override
    {
        DropFrame();
        g_ItemArray.RemoveAll();
        (void)db().CloseDatabase(); // tearing down
        g_DesktopManager.FreeDesktopEntries();
        g_ProgramDir = m_savedProgramDir;
        g_UserDataDir = m_savedUserDataDir;
    }
    // Profile values a test wants the view to read at its creation.
    virtual void BeforeFrame() { }

    void MakeFrame()
    {
        m_frame = std::make_unique<CMainFrame>([this](CMainFrame& f) {
            auto v = std::make_unique<CMainView>(f);
            m_view = v.get();
            return v;
        });
        ASSERT_TRUE(m_frame->Create());
        m_seams = std::make_unique<ScopedSeams>(SeamSet().set<IMainFrame>(m_frame.get()));
        m_frame->resize(1100, 800);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        QApplication::processEvents();
    }
    void DropFrame()
    {
        if (!m_frame)
            return;
        m_frame->close();
        m_frame.reset();
        m_view = nullptr;
        m_seams.reset();
    }

    static CdbDatabase& db() { return g_DesktopManager.m_db; }
    CDataShowPane& pane() { return *m_view->DataPane(); }
    CDataThumbWnd& thumbs() { return *pane().ThumbWnd(); }

    // Shows the node as a tree selection does, and lets the after-paint work run.
    void Show(const FolderData& node)
    {
        m_view->RedisplayItems(node);
        Settle();
    }
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }
    // Waits until the stale thumbnails found by the reading and the paints are
    // made and stored (they are made after the paint, on a worker thread).
    void WaitForRemakes()
    {
        CThumbRemakeQueue& queue = ThumbRemakeQueue(thumbs());
        // A cell looks at its item's file at its first paint, and the reading's
        // own checks wait for that paint too: until the view has painted its
        // pictures an empty queue may only not know yet what is stale.
        auto painted = std::make_shared<bool>(false);
        thumbs().CallAfterPictures([painted] { *painted = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return *painted && queue.IsIdle(); }, 30000))
            << "painted: " << *painted << ", remakes still waiting: " << queue.WaitingCount();
        Settle();
    }

    // A picture of w x h with a diagonal, saved as JPEG.
    QString Picture(const QString& name, int w = 200, int h = 100, QColor colour = QColor(40, 120, 200))
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        QPainter p(&img);
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(0, 0, w, h);
        p.end();
        const QString path = m_sources + u'/' + name;
        EXPECT_TRUE(img.save(path, "JPEG", 90));
        return path;
    }
    static bool MakeVideo(const QString& path)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (tool.isEmpty())
            return false;
        QProcess p;
        p.start(tool,
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("color=c=red:s=320x240:r=25:d=1,format=yuv420p"), path});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }
    // Imports a file into the album's top folder; the new item.
    ItemData Import(const QString& source)
    {
        QString src = source;
        QString folderPath = m_albumDir + u'/';
        FolderData node = m_root;
        bool created = false;
        ItemData item;
        EXPECT_EQ(ImportFile(&db(), nullptr, &item, nullptr, src, folderPath, nullptr, nullptr, false,
                      nullptr, &node, &created, &m_root, true, false),
            IMPORT_DONE)
            << qPrintable(m_boxes.lastText());
        return item;
    }
    // Pictures as rows (item, PNG thumbnail newer than the file, position), titled
    // p00, p01 ..., with small files in the album's top folder.
    std::vector<ItemData> AddPictureRows(int count)
    {
        std::vector<ItemData> items;
        const COleDateTime later(QDateTime::currentDateTime().addDays(1));
        db().m_pWorkspace->BeginTrans();
        for (int i = 0; i < count; ++i) {
            QImage img(160, 120, QImage::Format_RGB32);
            img.fill(QColor::fromHsv(i * 29 % 360, 160, 200));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            img.save(&buffer, "PNG");
            ItemData item;
            item.Title = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
            item.Ext = QStringLiteral("jpg");
            item.ItemType = IT_PICTURE;
            item.FolderNo = m_root.FolderNo;
            item.ItemDateTime = COleDateTime(2007, 1, 1, 10, 0, i % 60);
            EXPECT_TRUE(db().AddItem(item));
            ThumbData t;
            t.ItemNo = item.ItemNo;
            t.ThumbDateTime = later;
            t.ThumbSizeX = 160;
            t.ThumbSizeY = 120;
            t.ThumbData = png;
            EXPECT_TRUE(db().AddThumbnail(t));
            EXPECT_TRUE(db().AddThumbPos({item.ItemNo, 0, 0}));
            EXPECT_TRUE(
                img.scaled(64, 48).save(m_albumDir + u'/' + item.Title + QStringLiteral(".jpg"), "JPEG"));
            items.push_back(item);
        }
        db().m_pWorkspace->CommitTrans();
        return items;
    }
    int IndexOf(qint32 itemNo) const
    {
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            if (g_ItemArray.GetAt(i)->Item.ItemNo == itemNo)
                return int(i);
        return -1;
    }
    ThumbData ThumbRow(qint32 itemNo)
    {
        ThumbData t;
        t.ItemNo = itemNo;
        bool found = false;
        EXPECT_TRUE(db().GetThumbnail(t, found));
        if (!found)
            t.ItemNo = -1;
        return t;
    }

    testsupport::MessageRecorder m_boxes;
    std::unique_ptr<CMainFrame> m_frame;
    CMainView* m_view = nullptr;
    std::unique_ptr<ScopedSeams> m_seams;
    QString m_albumDir, m_sources, m_dbPath;
    int m_albumNo = 0;
    FolderData m_root;

private:
    QString m_savedProgramDir, m_savedUserDataDir;
};
