// The folder picker over an album's folder rows, driven through its tree and
// buttons.
#include "albumtree/albumtreetest.h"
#include "albumtree/dialogs/dlgselectfolder.h"
#include "store/desktop/desktopdbaccess.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Gives each test a registered album whose folder rows are written straight to its database. No
// such folders are made on disk, so what the dialog lists comes from the rows.
class DlgSelectFolderTest : public AlbumTreeTest
{
protected:
    void SetUp() override
    {
        AlbumTreeTest::SetUp();
        m_albumDir = testsupport::MakeTempDir(QStringLiteral("pick")) + QStringLiteral("/Photos");
        m_albumNo = addLocalAlbum(m_albumDir);
        CDesktopDBAccess access;
        ASSERT_EQ(access.Open(NK_LOCAL_ALBUM, m_albumNo), 0);
        // The root row first, as an album's database has it.
        FolderData root;
        root.Desktop = true;
        root.Kind = NK_LOCAL_ALBUM;
        root.DesktopNo = m_albumNo;
        ASSERT_FALSE(g_DesktopManager.LookupFolder(access.GetDatabase(), root, false));
        // The order is deliberately not the sorted one, so the expected Home, Trip, trip cannot
        // come from mere insertion order. "Trip" and "trip" differ only in case, and just one of
        // them has a sub-folder.
        for (const char* path : {"Trip", "Trip/Day1", "trip", "Home"}) {
            FolderData row;
            row.Path = QString::fromUtf8(path);
            ASSERT_TRUE(access.GetDatabase()->AddFolder(row));
        }
    }
    // Searches direct children only and compares exactly, case included. A null parent gives null,
    // so lookups can be chained along a path.
    static QTreeWidgetItem* find(QTreeWidgetItem* parent, const QString& text)
    {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        return nullptr;
    }
    // Finds the button by its caption, because the cases name buttons by what the user reads.
    static QPushButton* button(QWidget* dialog, const QString& text)
    {
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Runs the dialog; the user picks the node at the path of texts (none: the
    // album) and presses the button.
    QString pick(const QStringList& nodes, const QString& buttonText, int* result = nullptr)
    {
        CDlgSelectFolder dlg;
        dlg.m_nDesktopKind = NK_LOCAL_ALBUM;
        dlg.m_nDesktopNo = m_albumNo;
        // Capturing by reference works because DoModal below runs the handler before pick returns.
        testsupport::WhenModal("CDlgSelectFolder", [&](QWidget* w) {
            auto* d = static_cast<CDlgSelectFolder*>(w);
            QTreeWidgetItem* node = d->Tree()->topLevelItem(0);
            for (const QString& text : nodes)
                node = find(node, text);
            // An empty list leaves the album node itself to be chosen. A path that is not found
            // selects nothing and leaves the dialog's own selection.
            if (node)
                d->Tree()->setCurrentItem(node);
            QTest::mouseClick(button(d, buttonText), Qt::LeftButton);
        });
        const int r = dlg.DoModal();
        if (result)
            *result = r;
        // Read after DoModal, when OK or Cancel has settled it.
        return dlg.m_strResult;
    }

    QString m_albumDir;
    int m_albumNo = 0;
};

} // namespace

TEST_F(DlgSelectFolderTest, TheAlbumsFoldersAreShownAsStored)
{
    CDlgSelectFolder dlg;
    dlg.m_nDesktopKind = NK_LOCAL_ALBUM;
    dlg.m_nDesktopNo = m_albumNo;
    // Builds the tree without a modal loop, which is enough for looking at it.
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("フォルダ指定"));
    ASSERT_EQ(dlg.Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* album = dlg.Tree()->topLevelItem(0);
    EXPECT_EQ(album->text(0), m_albumDir);
    EXPECT_TRUE(album->isExpanded());
    QStringList texts;
    for (int i = 0; i < album->childCount(); ++i)
        texts << album->child(i)->text(0);
    // Names differing only in case are two folders, each under its own parent.
    EXPECT_EQ(texts, QStringList({QStringLiteral("Home"), QStringLiteral("Trip"), QStringLiteral("trip")}));
    // Day1 belongs to "Trip" alone. A comparison that ignored case would hang it under the wrong
    // parent or merge the two.
    EXPECT_EQ(find(find(album, QStringLiteral("Trip")), QStringLiteral("Day1"))->childCount(), 0);
    EXPECT_EQ(find(album, QStringLiteral("trip"))->childCount(), 0);
}

TEST_F(DlgSelectFolderTest, OkGivesTheStoredPathAndCancelGivesNothing)
{
    struct Case {
        const char* what;
        QStringList nodes;
        QString button;
        QString result;
        int code;
    };
    // The result begins with a slash, which the stored path lacks: "Trip/Day1" becomes
    // "/Trip/Day1". Choosing the album gives an empty text just as cancelling does, so only the
    // return code tells the two apart.
    const Case cases[] = {
        {"two levels down", {QStringLiteral("Trip"), QStringLiteral("Day1")}, QStringLiteral("OK"),
            QStringLiteral("/Trip/Day1"), IDOK},
        {"the lower-case one", {QStringLiteral("trip")}, QStringLiteral("OK"), QStringLiteral("/trip"), IDOK},
        {"the album itself", {}, QStringLiteral("OK"), QString(), IDOK},
        {"cancelled after a choice", {QStringLiteral("Home")}, QStringLiteral("ｷｬﾝｾﾙ"), QString(), IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value that is neither IDOK nor IDCANCEL, so the check below needs a code set
        // by the dialog.
        int code = 0;
        EXPECT_EQ(pick(c.nodes, c.button, &code), c.result);
        EXPECT_EQ(code, c.code);
    }
}
