// Selecting folders of the album tree from code: by disk path over nested
// albums, and the choice of a writable album.
#include "albumtree/treeviewtest.h"
#include "shell/mainframe/externalrequests.h"
#include "shell/requests/requestbusy.h"
#include "store/records/itemptrarray.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>

namespace {

class TreeSelectionTest : public TreeViewTest
{
};

} // namespace

TEST_F(TreeSelectionTest, NestedAlbumsResolveAPathByRegistrationOrder)
{
    struct Case {
        const char* what;
        bool outerFirst;
        const char* albumFolder;
        const char* subPath;
    };
    const Case cases[] = {
        {"the outer album registered first", true, "Photos", "Trip/Day1"},
        {"the inner album registered first", false, "Photos/Trip", "Day1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_DesktopManager.CloseDesktop(NK_NONE);
        g_DesktopManager.FreeDesktopEntries();
        const QString root = testsupport::MakeTempDir(QStringLiteral("p"));
        const QString outer = root + QStringLiteral("/Photos"), inner = outer + QStringLiteral("/Trip");
        QDir().mkpath(inner + QStringLiteral("/Day1"));
        addLocalAlbum(c.outerFirst ? outer : inner);
        addLocalAlbum(c.outerFirst ? inner : outer);
        buildFromProfile();
        // Nothing below the albums is loaded before the selection walks down.
        ASSERT_EQ(top(0)->child(0)->childCount(), 0);
        ASSERT_EQ(m_tree->SelectFolderByPath(inner + QStringLiteral("/Day1/")), 0);
        ResolvedNode resolved;
        ASSERT_EQ(m_tree->ResolveNode(m_tree->HandleOf(m_tree->currentItem()), &resolved), 0);
        EXPECT_EQ(resolved.AlbumDir, root + u'/' + QLatin1String(c.albumFolder));
        EXPECT_EQ(resolved.SubPath, QLatin1String(c.subPath));
        EXPECT_EQ(resolved.DesktopNo, 1);
        EXPECT_EQ(selection().Path, QLatin1String(c.subPath));
        // The album itself, and a path outside every album.
        ASSERT_EQ(m_tree->SelectFolderByPath(outer), 0);
        EXPECT_EQ(selection().Kind, NK_LOCAL_ALBUM);
        EXPECT_EQ(m_tree->SelectFolderByPath(root + QStringLiteral("/Elsewhere")), 1);
        EXPECT_EQ(m_tree->SelectFolderByPath(QString()), 1);
        EXPECT_EQ(selection().Kind, NK_LOCAL_ALBUM);
    }
}

TEST_F(TreeSelectionTest, AWritableAlbumIsChosenByKindAndNeverAReadOnlyOne)
{
    const QString medium = testsupport::MakeTempDir(QStringLiteral("card"));
    m_volumes.mount(medium, 0x11112222, DRIVE_REMOVABLE);
    m_volumes.mount(testsupport::MakeTempDir(QStringLiteral("cd")), 0x33334444, DRIVE_CDROM);
    addRemovableAlbum(0x33334444, QStringLiteral("CD"), true);
    buildFromProfile();
    // Only a read-only album: none is chosen and nothing changes.
    EXPECT_EQ(m_tree->SelectWritableAlbum(0), 0);
    EXPECT_EQ(currentKind(), 0);

    const int card = addRemovableAlbum(0x11112222, QStringLiteral("CARD"));
    buildFromProfile();
    // Removable albums only when they are allowed.
    EXPECT_EQ(m_tree->SelectWritableAlbum(1), 0);
    EXPECT_EQ(currentKind(), 0);
    ASSERT_EQ(m_tree->SelectWritableAlbum(0), 1);
    int number = 0;
    EXPECT_EQ(currentKind(&number), NK_REMOVABLE_ALBUM);
    EXPECT_EQ(number, card);
    // The album's node is selected by its medium's serial.
    EXPECT_EQ(m_tree->currentItem()->text(0), QStringLiteral("CARD"));
    EXPECT_EQ(IsCurrentLocalAlbumWritable(), 0);

    // A local album comes first, and stays once it is current.
    const QString root = testsupport::MakeTempDir(QStringLiteral("w"));
    const int local = addLocalAlbum(root + QStringLiteral("/Photos"));
    buildFromProfile();
    ASSERT_EQ(m_tree->SelectWritableAlbum(1), 1);
    EXPECT_EQ(currentKind(&number), NK_LOCAL_ALBUM);
    EXPECT_EQ(number, local);
    EXPECT_EQ(m_tree->currentItem(), top(0)->child(0));
    EXPECT_EQ(IsCurrentLocalAlbumWritable(), 1);
    ASSERT_EQ(m_tree->SelectFolderByPath(root + QStringLiteral("/Photos")), 0);
    EXPECT_EQ(m_tree->SelectWritableAlbum(0), 1);
    EXPECT_EQ(currentKind(), NK_LOCAL_ALBUM);
}

// A file handed over by another start of the program while its folder is shown
// appears in the shown folder at once, without another folder being clicked.
TEST_F(TreeSelectionTest, AFileHandedOverIntoTheShownFolderIsShownAtOnce)
{
    const QString root = testsupport::MakeTempDir(QStringLiteral("p"));
    const QString album = root + QStringLiteral("/Photos");
    addLocalAlbum(album);
    buildFromProfile();
    ASSERT_EQ(m_tree->SelectFolderByPath(album), 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_ItemArray.IsLoading(); }, 60000));
    ASSERT_EQ(g_ItemArray.GetSize(), 0);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString given = root + QStringLiteral("/given.jpg");
    ASSERT_TRUE(picture.save(given));

    // The album's disk has room for the copy.
    m_volumes.free = quint64(1) << 32;
    const int savedBusy = g_bRequestBusy;
    m_mainFrame->Requests().m_saCommandLineQueue = QStringList{given};
    g_bRequestBusy = 0;
    m_mainFrame->ProcessExternalRequests();
    g_bRequestBusy = savedBusy;
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    // The shown folder holds the new item (its copy lies in the album).
    EXPECT_TRUE(QFileInfo::exists(album + QStringLiteral("/given.jpg")));
    ASSERT_TRUE(QTest::qWaitFor([] { return g_ItemArray.GetSize() == 1; }, 60000));
    EXPECT_EQ(g_ItemArray.GetAt(0)->Item.Title, QStringLiteral("given"));
    EXPECT_EQ(selection().Kind, NK_LOCAL_ALBUM);
}

// An album's path wider than the tree's pane shows whole in a tip over its
// node; a name that fits shows none.
TEST_F(TreeSelectionTest, AnAlbumPathCutByThePaneShowsWholeInATip)
{
    const QString album = testsupport::MakeTempDir(QStringLiteral("p"))
        + QStringLiteral("/家族の写真をまとめて置いておくとても長い名前のフォルダ/二〇二五年");
    addLocalAlbum(album);
    buildFromProfile();
    m_tree->expandAll();
    QTreeWidgetItem* node = top(0)->child(0);
    ASSERT_NE(node, nullptr);
    ASSERT_GT(QFontMetrics(m_tree->font()).horizontalAdvance(node->text(0)), m_tree->viewport()->width());
    auto tipOver = [&](QTreeWidgetItem* item) {
        const QPoint at = m_tree->visualItemRect(item).topLeft() + QPoint(30, 4);
        QHelpEvent help(QEvent::ToolTip, at, m_tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(m_tree->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipOver(top(0)), QString()) << "the group's name fits";
    EXPECT_EQ(tipOver(node), node->text(0));
}
