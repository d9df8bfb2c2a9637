/*
 * Lets tests drive a real main frame while its view is reduced to fixed answers and a few records.
 * The fixture creates the frame with a factory that builds the view, keeps a borrowed pointer to
 * that view and registers the frame as the IMainFrame seam. Tests then make an album, select it
 * through the view's tree and read the stored items back by title. The desktop manager, the two
 * folder strings and the busy flag are globals shared by tests, so the fixture closes the albums
 * and puts the saved values back at the end.
 */
#pragma once
// The main frame with a view over the real desktop manager (the album tree's
// substitute), albums made in temporary folders and registered, and the
// program's work folders below a per-test user folder.
#include "platform/seams/seams.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/frameview.h"
#include "shell/mainframe/mainframe.h"
#include "shell/requests/requestbusy.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/desktop/desktoptreesubstitute.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

class RequestsView final : public IFrameView, public IMainView
{
public:
    QWidget widget;
    CDesktopTreeSubstitute tree{*this};
    // One entry for each full redisplay; a test clears it before the step that must not cause one.
    QList<FolderData> redisplayed;
    bool viewer = false;
    int viewerExits = 0;

    QWidget* Widget() override { return &widget; }
    IMainView* AsMainView() override { return this; }
    bool IsViewerMode() const override { return viewer; }
    bool IsPreviewPaneShown() const override { return true; }
    // -1 stands for no current item, in keeping with the empty selection reported below.
    int PreviewCurrentItemIndex() const override { return -1; }
    bool PreviewHasImage() const override { return false; }
    int PreviewToolMode() const override { return 0; }
    void OnPreviewToolCommand(int) override { }
    int PreviewZoomPercent() const override { return 100; }
    int SelectedCountOfKind(unsigned) const override { return 0; }
    std::vector<int> SelectedIndices() const override { return {}; }
    void SendItemsToApplication(int) override { }
    void RepaintSkin() override { }
    void ExitViewerMode() override
    {
        viewer = false;
        ++viewerExits;
    }

    void RedisplayItems(const FolderData& node) override
    {
        // No list is drawn, but the manager's selection must still follow the shown folder, since
        // GetSelection() and the import target depend on it.
        g_DesktopManager.SetSelection(node, nullptr);
        redisplayed << node;
    }
    IDesktopTree* Tree() override { return &tree; }
    void entryChanged(qint32) override { }
    void entriesRemoved(const QList<qint32>&) override { }
    // Item numbers in the order they were reported, so tests can check the order of additions.
    QList<qint32> added;
    void entriesAdded(const QList<qint32>& itemNos) override { added << itemNos; }
};

class RequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedProgramDir = g_ProgramDir;
        m_savedUserDataDir = g_UserDataDir;
        m_savedBusy = g_bRequestBusy;
        // With the tests in /b/tests this gives /b/src/; the slash is added because absolutePath()
        // returns none.
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        for (const char* f : {"import", "tmp", "scanout", "LocalDB", "RemovableDB"})
            QDir().mkpath(g_UserDataDir + QLatin1String(f));
        makeFrame();
    }
    void TearDown() override
    {
        // The frame goes first, so that it does not outlive the open albums its view works on.
        m_frame.reset();
        g_DesktopManager.CloseDesktop(0);
        g_DesktopManager.FreeDesktopEntries();
        g_ProgramDir = m_savedProgramDir;
        g_UserDataDir = m_savedUserDataDir;
        g_bRequestBusy = m_savedBusy;
    }

    void makeFrame()
    {
        // On a repeated call the seam must let go of the old frame before that frame is replaced.
        m_seams.reset();
        m_frame = std::make_unique<CMainFrame>([this](CMainFrame&) {
            auto view = std::make_unique<RequestsView>();
            // Taken before ownership moves to the frame.
            m_view = view.get();
            return std::unique_ptr<IFrameView>(std::move(view));
        });
        ASSERT_TRUE(m_frame->Create());
        m_seams = std::make_unique<ScopedSeams>(SeamSet().set<IMainFrame>(m_frame.get()));
    }

    // A new local album in a folder of its own (or at the folder given); its
    // number among the local albums.
    int makeAlbum(int kind = NK_LOCAL_ALBUM, bool readOnly = false, QString folder = QString())
    {
        if (folder.isEmpty())
            folder = testsupport::MakeTempDir(QStringLiteral("album"));
        QDir().mkpath(folder);
        // Counts from one in each test: Local001.mdb, Local002.mdb. Each album thus has a local
        // database name of its own.
        const QString local = QStringLiteral("Local%1.mdb").arg(++m_localNames, 3, 10, QLatin1Char('0'));
        // The call returns true on failure.
        EXPECT_FALSE(CreateDesktopDB(folder + QStringLiteral("/QF_desktop.mdb"), local));
        DesktopEntry e;
        e.Path = folder + QStringLiteral("/QF_desktop.mdb");
        e.LocalDBName = local;
        e.ReadOnly = readOnly ? 1 : 0;
        m_albumDirs << folder;
        // The returned index counts from zero, album numbers from one.
        return g_DesktopManager.AddDesktopEntry(kind, e) + 1;
    }

    static void picture(const QString& path, QColor colour = Qt::darkCyan)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        // The file ending chooses the format. A failure here ends this helper but not the test
        // that called it.
        ASSERT_TRUE(image.save(path));
    }

    // Titles of the top-level items of the folder at the path inside the
    // current album.
    static QStringList titlesIn(const QString& relative)
    {
        FolderData node;
        int kind = 0, number = 0;
        g_DesktopManager.GetCurrentDesktop(&kind, &number);
        // A path inside the album names a subfolder: the root bit is taken out of the album's kind
        // and the subfolder bit put in.
        node.Kind = relative.isEmpty() ? kind : ((kind & ~NK_ALBUM_ROOT) | NK_SUBFOLDER);
        node.Path = relative;
        node.DesktopNo = number;
        QStringList titles;
        // Nonzero means not found, so an empty result can mean a missing folder as well as an
        // empty one.
        if (g_DesktopManager.LookupFolder(nullptr, node, true))
            return titles;
        CdbDatabase& db = g_DesktopManager.m_db;
        if (!db.FirstFolderItem(node.FolderNo))
            return titles;
        for (;;) {
            ItemData item;
            bool end = false;
            if (!db.NextItem(item, end) || end)
                break;
            // Items with a mother item lie inside another item and are not top-level.
            if (item.MotherItemNo == 0)
                titles << item.Title + (item.Ext.isEmpty() ? QString() : QLatin1Char('.') + item.Ext);
        }
        (void)db.EndItem(); // listing only
        // Sorted by text, so expected lists need the same sorting: "10" comes before "2".
        titles.sort();
        return titles;
    }

    CMainFrame& frame() { return *m_frame; }
    RequestsView& view() { return *m_view; }
    QString importDir() const { return g_UserDataDir + QStringLiteral("import"); }

    std::unique_ptr<CMainFrame> m_frame;
    // Owned by the frame, and valid as long as the frame is.
    RequestsView* m_view = nullptr;
    std::unique_ptr<ScopedSeams> m_seams;
    QStringList m_albumDirs;

private:
    QString m_savedProgramDir;
    QString m_savedUserDataDir;
    quint8 m_savedBusy = 1;
    int m_localNames = 0;
};
