// The favourites search: the current album's items that carry the chosen marks,
// from every folder, shown as the search result with the tree on its node.
#include "browser/datapane/folderfixture.h"
#include "browser/mainview/favoritesearchlauncher.h"
#include "browser/operations/favoritehits.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace {

TEST(FavoriteHitTest, AllChosenMarksOrAnyOfThem)
{
    struct Case {
        quint32 extFlag, chosen;
        bool all, any;
    } cases[]{
        {0x10 | 0x40, 0x10 | 0x40, true, true}, // both marks
        {0x10, 0x10 | 0x40, false, true}, // one of the two
        {0x80, 0x10 | 0x40, false, false}, // another mark only
        {0x3F0, 0x200, true, true}, // mark 6 among all six
        {0x1 | 0x10, 0x10, true, true}, // the encryption bit is no mark
        {0x10, 0, false, false}, // nothing chosen finds nothing
        {0, 0, false, false}, {0x1, 0x1, false, false}, // only the six mark bits count
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFavoriteHit(c.extFlag, c.chosen, true), c.all)
            << std::hex << c.extFlag << " " << c.chosen;
        EXPECT_EQ(IsFavoriteHit(c.extFlag, c.chosen, false), c.any)
            << std::hex << c.extFlag << " " << c.chosen;
    }
}

class FavoriteSearchTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        m_sub = m_root;
        m_sub.Kind = NK_LOCAL_FOLDER;
        m_sub.Desktop = false;
        m_sub.Path = QStringLiteral("旅行");
        ASSERT_TRUE(QDir().mkpath(m_albumDir + QStringLiteral("/旅行")));
        ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), m_sub, false));
        // Marks 1 and 3, mark 1, mark 3 and none in the top folder; marks 1 and
        // 3 in the sub-folder.
        m_both = Add(QStringLiteral("both"), m_root, 0x10 | 0x40);
        m_first = Add(QStringLiteral("first"), m_root, 0x10);
        m_third = Add(QStringLiteral("third"), m_root, 0x40);
        m_none = Add(QStringLiteral("none"), m_root, 0);
        m_inner = Add(QStringLiteral("inner"), m_sub, 0x10 | 0x40);
    }
    qint32 Add(const QString& title, const FolderData& folder, quint32 extFlag)
    {
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = folder.FolderNo;
        item.ExtFlag = extFlag;
        EXPECT_TRUE(db().AddItem(item));
        // The folder check keeps only items whose files are there.
        const QString folderDir = folder.Path.isEmpty() ? m_albumDir : m_albumDir + u'/' + folder.Path;
        EXPECT_TRUE(testsupport::WriteBytes(folderDir + u'/' + title + QStringLiteral(".jpg"), "jpeg"));
        return item.ItemNo;
    }
    std::vector<qint32> Shown() const
    {
        std::vector<qint32> numbers;
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            numbers.push_back(g_ItemArray.GetAt(i)->Item.ItemNo);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    int SelectedTreeKind() const
    {
        int kind = 0, number = 0;
        m_view->Tree()->GetNodeData(m_view->SelectedNode(), &kind, &number);
        return kind;
    }
    bool SearchEnabled()
    {
        CCmdUI ui(cmd::ShowFavorites);
        m_frame->UpdateCmdUI(ui);
        return ui.IsEnabled();
    }
    void Search(quint32 tags, int tagSearch)
    {
        m_frame->Settings().SelectSearchTag = int(tags);
        m_frame->Settings().TagSearch = tagSearch;
        m_frame->OnCommand(cmd::ShowFavorites);
        Settle();
    }

    FolderData m_sub;
    qint32 m_both = 0, m_first = 0, m_third = 0, m_none = 0, m_inner = 0;
};

TEST_F(FavoriteSearchTest, ChosenMarksOfTheWholeAlbumBecomeTheSearchResult)
{
    m_view->Tree()->SelectFolderByPath(m_albumDir + QStringLiteral("/旅行"));
    Settle();
    ASSERT_EQ(Shown(), std::vector<qint32>{m_inner});

    // The query picture of an earlier similar-image search goes.
    const QString query = g_DesktopManager.GetSimrelQueryPath();
    ASSERT_TRUE(QDir().mkpath(g_DesktopManager.GetSimrelDir()));
    ASSERT_TRUE(testsupport::WriteBytes(query, "jpeg"));

    // All chosen marks, from both folders.
    Search(0x10 | 0x40, 0);
    EXPECT_EQ(Shown(), (std::vector<qint32>{m_both, m_inner}));
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    EXPECT_EQ(node.Kind, NK_SEARCH_RESULT);
    int kind = 0, number = 0;
    bool searchTarget = false;
    g_DesktopManager.GetCurrentDesktop(&kind, &number, &searchTarget);
    EXPECT_EQ(kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(number, m_albumNo);
    EXPECT_TRUE(searchTarget);
    EXPECT_EQ(SelectedTreeKind(), NK_SEARCH_RESULT) << "the tree shows the search-results node";
    EXPECT_EQ(m_frame->Settings().SearchProcType, 1);
    EXPECT_FALSE(QFile::exists(query));

    // Any chosen mark; from the search result itself the album is searched again.
    Search(0x10 | 0x40, 1);
    EXPECT_EQ(Shown(), (std::vector<qint32>{m_both, m_first, m_third, m_inner}));
    Search(0x40, 0);
    EXPECT_EQ(Shown(), (std::vector<qint32>{m_both, m_third, m_inner}));
}

TEST_F(FavoriteSearchTest, NoMarkChosenFindsNothingAndGreysTheCommand)
{
    Show(m_root);
    m_frame->Settings().SelectSearchTag = 0;
    EXPECT_FALSE(SearchEnabled());
    // Marking needs a selection; the search needs a mark chosen.
    CCmdUI mark(cmd::RegisterFavorites);
    m_frame->UpdateCmdUI(mark);
    EXPECT_FALSE(mark.IsEnabled());
    thumbs().Cell(0)->SetSelected(true);
    CCmdUI markSelected(cmd::RegisterFavorites);
    m_frame->UpdateCmdUI(markSelected);
    EXPECT_TRUE(markSelected.IsEnabled());
    m_frame->Settings().SelectSearchTag = 0x20;
    EXPECT_TRUE(SearchEnabled());
    // Without a mark chosen the search itself finds nothing either.
    m_frame->Settings().SelectSearchTag = 0;
    m_frame->Settings().TagSearch = 0;
    SearchFavorites(pane());
    Settle();
    EXPECT_TRUE(Shown().empty());
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    EXPECT_EQ(node.Kind, NK_SEARCH_RESULT);

    // A group root has no album to search.
    FolderData root;
    root.Kind = NK_LOCAL_ROOT;
    g_DesktopManager.CloseDesktop(NK_LOCAL_ROOT);
    Show(root);
    m_frame->Settings().SelectSearchTag = 0x10;
    EXPECT_FALSE(SearchEnabled());
    SearchFavorites(pane());
    Settle();
    g_DesktopManager.GetSelection(&node, nullptr);
    EXPECT_EQ(node.Kind, NK_LOCAL_ROOT) << "nothing searched";
}

TEST_F(FavoriteSearchTest, ACalendarDayStandsForItsAlbumAndGivesWayToTheTree)
{
    // The local album's calendar-day kind, as the calendar sets it.
    Show(m_root);
    m_frame->Settings().m_bCalendarView = 1;
    g_DesktopManager.SetCurrentDesktop(0x1012, m_albumNo, false);
    Search(0x10, 0);
    EXPECT_EQ(Shown(), (std::vector<qint32>{m_both, m_first, m_inner}));
    EXPECT_EQ(m_frame->Settings().m_bCalendarView, 0);
    int kind = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, nullptr);
    EXPECT_EQ(kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(SelectedTreeKind(), NK_SEARCH_RESULT);
}

} // namespace
