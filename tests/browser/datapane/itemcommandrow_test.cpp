// An item command is one row: the ids that name it (the main menu's, and a
// context menu's as an alias), what it runs and where a command of one item
// takes its item. The example here writes a comment on the item it is run on
// through an operation and hands the operation's changes to the context; once
// its row is registered, the main menu's id and the context menu's alias run
// that one row, each on its own item, and the one rule greys both.
#include "browser/context/browsercontext.h"
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"
#include "browser/operations/itemcomments.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"

#include <QMenu>
#include <algorithm>

namespace {

constexpr int kExampleId = 39901;
constexpr int kExampleCellId = 39902;

void StampComment(CDataShowPane& pane, int index)
{
    CBrowserContext& context = pane.Context();
    const ItemEntry* entry = context.Items().GetAt(index);
    if (!entry)
        return;
    context.Apply(
        SetItemComments(CurrentAlbumAccess(false).db, {{entry->Item.ItemNo, QStringLiteral("例")}}));
}

const ItemCommandRow kExampleCommand{
    {{kExampleId, ItemFrom::Focused}, {kExampleCellId, ItemFrom::MenuItem}}, StampComment};

// A new command as its own file holds it: its ids, what it runs, its enabling
// over the pane and its picture. Beside this file it takes one line in the
// list of rows, its ids and its menu entries.
constexpr int kStampSelectedId = 39903;
constexpr int kStampSelectedCellId = 39904;

void StampSelected(CDataShowPane& pane, int)
{
    CBrowserContext& context = pane.Context();
    std::vector<std::pair<qint32, QString>> comments;
    for (const int index : context.SelectedIndices())
        if (const ItemEntry* entry = context.Items().GetAt(index))
            comments.push_back({entry->Item.ItemNo, QStringLiteral("選")});
    context.Apply(SetItemComments(CurrentAlbumAccess(false).db, comments));
}

bool TwoOrMoreSelected(const CDataShowPane& pane)
{
    return pane.Context().SelectedCount() >= 2;
}

const ItemCommandRow kStampSelectedCommand{{{kStampSelectedId}, {kStampSelectedCellId}}, StampSelected,
    CommandFocus::Restore, TwoOrMoreSelected, "document-edit"};

class ItemCommandRowTest : public FolderDisplayTest
{
protected:
    QString StoredComment(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item.Comment;
    }
};

} // namespace

TEST_F(ItemCommandRowTest, OneRowServesTheMainMenuAndTheCellMenu)
{
    std::vector<qint32> numbers;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        numbers.push_back(Import(Picture(QString::fromLatin1(name))).ItemNo);
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), 3);

    bool enabled = true;
    QObject owner;
    Commands().Register(
        &owner, {ItemCommandDef(kExampleCommand, pane(), [&enabled](CCmdUI& ui) { ui.Enable(enabled); })});
    ASSERT_TRUE(Commands().IsRegistered(kExampleId));
    EXPECT_EQ(Commands().RowId(kExampleCellId), kExampleId) << "the cell's id is the same row";

    // The main menu's id: the focused item.
    thumbs().Input().SetFocusIndex(IndexOf(numbers[0]));
    ASSERT_TRUE(Commands().Trigger(kExampleId));
    Settle();
    EXPECT_EQ(StoredComment(numbers[0]), QStringLiteral("例"));
    EXPECT_EQ(g_ItemArray.GetAt(IndexOf(numbers[0]))->Item.Comment, QStringLiteral("例"))
        << "the entry follows";

    // The cell menu's alias: the item the menu was opened for.
    pane().Context().SetMenuItem(IndexOf(numbers[2]));
    QMenu menu;
    QAction* cellItem = Commands().AddMenuItem(&menu, kExampleCellId, QStringLiteral("例を書く"));
    Commands().RefreshMenu(&menu);
    ASSERT_TRUE(cellItem->isEnabled());
    cellItem->trigger();
    Settle();
    EXPECT_EQ(StoredComment(numbers[2]), QStringLiteral("例"));
    EXPECT_TRUE(StoredComment(numbers[1]).isEmpty()) << "neither the focused nor another item";

    // One rule greys every id of the row.
    enabled = false;
    Commands().Refresh();
    EXPECT_FALSE(cellItem->isEnabled());
    EXPECT_FALSE(Commands().Trigger(kExampleId));
    EXPECT_FALSE(Commands().Trigger(kExampleCellId));
}

TEST_F(ItemCommandRowTest, ARowCarriesItsOwnRuleAndPicture)
{
    std::vector<qint32> numbers;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        numbers.push_back(Import(Picture(QString::fromLatin1(name))).ItemNo);
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), 3);
    QObject owner;
    RegisterItemCommands(&owner, {&kStampSelectedCommand}, pane());
    ASSERT_TRUE(Commands().IsRegistered(kStampSelectedCellId));
    EXPECT_EQ(Commands().RowId(kStampSelectedCellId), kStampSelectedId);
    EXPECT_EQ(Commands().IconName(kStampSelectedId), QStringLiteral("document-edit"));

    // Its rule: two items selected at least, for the main menu's id and the
    // cell menu's alias alike.
    thumbs().Input().SelectOnly(IndexOf(numbers[0]));
    Settle();
    EXPECT_FALSE(Commands().Trigger(kStampSelectedId));
    EXPECT_FALSE(Commands().Trigger(kStampSelectedCellId));
    pane().Context().SetSelection({IndexOf(numbers[0]), IndexOf(numbers[2])});
    Settle();
    ASSERT_TRUE(Commands().Trigger(kStampSelectedCellId));
    Settle();
    EXPECT_EQ(StoredComment(numbers[0]), QStringLiteral("選"));
    EXPECT_EQ(StoredComment(numbers[2]), QStringLiteral("選"));
    EXPECT_TRUE(StoredComment(numbers[1]).isEmpty());
    EXPECT_EQ(g_ItemArray.GetAt(IndexOf(numbers[2]))->Item.Comment, QStringLiteral("選"))
        << "the entry follows";
}

TEST_F(ItemCommandRowTest, ACommandWithSeveralIdsIsOneRow)
{
    // Each id names the one row of its command; none was registered as a
    // second row of its own (a second row would have been refused).
    struct Case {
        int id;
        int row;
    };
    for (const Case c : {Case{cmd::CellDelete, cmd::Delete}, Case{cmd::ListDelete, cmd::Delete},
             Case{cmd::PreviewProperties, cmd::Properties}, Case{cmd::CellProperties, cmd::Properties},
             Case{cmd::CellEditComment, cmd::PreviewComment}, Case{cmd::CellBulkTitle, cmd::BulkTitle}}) {
        EXPECT_EQ(Commands().RowId(c.id), c.row) << c.id;
        const std::vector<int>& refused = Commands().RefusedIds();
        EXPECT_EQ(std::count(refused.begin(), refused.end(), c.id), 0) << c.id;
        EXPECT_EQ(std::count(refused.begin(), refused.end(), c.row), 0) << c.row;
    }
}
