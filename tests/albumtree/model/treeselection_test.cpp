// Selecting folders of the album tree from code: by disk path over nested
// albums, and the choice of a writable album.
#include "albumtree/treeviewtest.h"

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
