// Comments written to many items at once: rows written, items passed over, and
// what the operation says changed.
#include "browser/operations/itemcomments.h"
#include "store/db/dbdatabase.h"
#include "support/currentalbumtest.h"

namespace {

// Checks SetItemComments through the rows it leaves in the database and the ItemChanges it
// returns. The helpers store a row with a given comment and read a comment back by number; no
// picture file is made, as only rows are compared.
class ItemCommentsTest : public CurrentAlbumTest
{
protected:
    ItemData AddItem(const QString& title, const QString& comment)
    {
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        item.Comment = comment;
        // Fills in the ItemNo that the tests use to address the row.
        EXPECT_TRUE(db().AddItem(item));
        return item;
    }
    QString CommentOf(qint32 itemNo)
    {
        ItemData row;
        row.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(row));
        return row.Comment;
    }
};

TEST_F(ItemCommentsTest, ChangedCommentsAreWrittenAndReportedOthersPassedOver)
{
    const ItemData a = AddItem(QStringLiteral("a"), QStringLiteral("古い"));
    const ItemData b = AddItem(QStringLiteral("b"), QStringLiteral("同じ"));
    const ItemData c = AddItem(QStringLiteral("c"), QString());
    // Five entries cover a new text, an unchanged one, a number with no row, and one item given
    // twice.
    const ItemChanges changes = SetItemComments(db(),
        {{a.ItemNo, QStringLiteral("新しい")}, {b.ItemNo, QStringLiteral("同じ")},
            {99999, QStringLiteral("x")}, {c.ItemNo, QStringLiteral("一回目")},
            {c.ItemNo, QStringLiteral("二回目")}});
    EXPECT_EQ(CommentOf(a.ItemNo), QStringLiteral("新しい"));
    EXPECT_EQ(CommentOf(b.ItemNo), QStringLiteral("同じ"));
    EXPECT_EQ(CommentOf(c.ItemNo), QStringLiteral("二回目"));
    // Two rows, not five: a, then c once with its later text.
    ASSERT_EQ(changes.changed.size(), 2u);
    EXPECT_EQ(changes.changed[0].ItemNo, a.ItemNo);
    EXPECT_EQ(changes.changed[0].Title, QStringLiteral("a"));
    EXPECT_EQ(changes.changed[1].ItemNo, c.ItemNo);
    EXPECT_EQ(changes.changed[1].Comment, QStringLiteral("二回目"));
    // The unknown number 99999 is passed over, not counted as a failure.
    EXPECT_TRUE(changes.failed.isEmpty());
    EXPECT_TRUE(changes.removed.isEmpty());
}

} // namespace
