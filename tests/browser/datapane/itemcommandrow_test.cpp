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

#include <QMenu>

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
