// Album nodes added and renumbered as albums are registered and removed.
#include "albumtree/treeviewtest.h"

namespace {

class AlbumNodesTest : public TreeViewTest
{
};

} // namespace

TEST_F(AlbumNodesTest, ANewAlbumIsAddedSelectedAndTheOthersRenumberedAfterARemoval)
{
    const QString root = testsupport::MakeTempDir(QStringLiteral("nodes"));
    addLocalAlbum(root + QStringLiteral("/A"));
    addLocalAlbum(root + QStringLiteral("/B"));
    buildFromProfile();
    ASSERT_EQ(top(0)->childCount(), 2);

    // Registered now: shown with its whole folder until the next build, and
    // selected, which opens it.
    const QString docsAlbum = g_MyDocumentsDir + QStringLiteral("New");
    const int added = addLocalAlbum(docsAlbum);
    EXPECT_FALSE(m_tree->AddAlbumNode(NK_LOCAL_ALBUM, added));
    QTreeWidgetItem* node = child(top(0), docsAlbum);
    ASSERT_TRUE(node);
    EXPECT_EQ(m_tree->currentItem(), node);
    EXPECT_EQ(m_tree->GetNodeData(node), quint32(added << 16 | NK_LOCAL_ALBUM));
    int number = 0;
    EXPECT_EQ(currentKind(&number), NK_LOCAL_ALBUM);
    EXPECT_EQ(number, added);
    // No group node of the kind: nothing is added.
    EXPECT_TRUE(m_tree->AddAlbumNode(NK_NETWORK_ALBUM, 1));

    // The first album goes: the nodes after it move down by one.
    g_DesktopManager.CloseDesktop(NK_NONE);
    ASSERT_EQ(g_DesktopManager.RemoveDesktopEntry(NK_LOCAL_ALBUM, 1), 0);
    delete child(top(0), root + QStringLiteral("/A"));
    m_tree->RenumberAlbumNodes(NK_LOCAL_ALBUM, 1);
    EXPECT_EQ(
        m_tree->GetNodeData(child(top(0), root + QStringLiteral("/B"))), quint32(1 << 16 | NK_LOCAL_ALBUM));
    EXPECT_EQ(m_tree->GetNodeData(child(top(0), docsAlbum)), quint32(2 << 16 | NK_LOCAL_ALBUM));
    ResolvedNode resolved;
    ASSERT_EQ(m_tree->ResolveNode(m_tree->HandleOf(child(top(0), docsAlbum)), &resolved), 0);
    EXPECT_EQ(resolved.AlbumDir, docsAlbum);

    // The next build shows it under the documents folder's name.
    buildFromProfile();
    EXPECT_TRUE(child(top(0), QStringLiteral("マイ ドキュメント/New")));
}
