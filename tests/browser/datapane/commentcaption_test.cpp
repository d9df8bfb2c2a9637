// A comment edited through the comment dialog or the property dialog reaches
// the thumbnail view on its own: the drawn cell shows every line of the new
// comment and the cells keep the places the layout gave them, the folder not
// read again and no entry coming or going.
#include "browser/context/browsercontext.h"
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"

#include <QSignalSpy>

namespace {

class CommentCaptionTest : public FolderDisplayTest
{
protected:
    // The bands of rows holding dark ink inside a rectangle of the grabbed
    // viewport: each drawn text line is one band.
    static int InkBands(const QImage& shot, const QRect& box)
    {
        const QRect area = box.intersected(shot.rect());
        int bands = 0;
        bool inBand = false;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            bool ink = false;
            for (int x = area.left(); x <= area.right() && !ink; ++x)
                ink = qGray(shot.pixel(x, y)) < 100;
            if (ink && !inBand)
                ++bands;
            inBand = ink;
        }
        return bands;
    }
    // The comment's white box of the cell, in viewport coordinates, inside its
    // edge.
    QRect CommentBox(int index)
    {
        const CThumbCell* cell = thumbs().Cell(index);
        const QRect section = cell->CommentRect().translated(
            cell->ContentRect().topLeft() - thumbs().Layout().ScrollOffset());
        return QRect(section.left() + 8, section.top() + 2, section.width() - 16, section.height() - 8);
    }
    std::vector<QRect> Places()
    {
        std::vector<QRect> rects;
        for (int i = 0; i < thumbs().CellCount(); ++i)
            rects.push_back(thumbs().Cell(i)->ContentRect());
        return rects;
    }

    testsupport::Installed<ICommentDialog, testsupport::FakeCommentDialog> m_comment;
    testsupport::Installed<IPropertyDialog, testsupport::FakePropertyDialog> m_properties;
};

TEST_F(CommentCaptionTest, TheCellShowsEveryLineOfTheNewCommentAndTheCellsKeepTheirPlaces)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        Import(Picture(QString::fromLatin1(name), 200, 100));
    pane().Modes().SetShowFlag(SF_COMMENT, true);
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), 4);

    const QString three = QStringLiteral("朝の海\n昼の山\n夜の街");
    struct Case {
        const char* name;
        ItemCommandFn run;
        int item;
    };
    const Case cases[]{
        {"comment dialog", itemcmd::EditComment, 0}, {"property dialog", itemcmd::Properties, 2}};
    m_comment.newComment = three;
    m_properties.edit = [&](PropertyDialogData& data) { data.Comment = three; };
    for (const Case& c : cases) {
        const std::vector<QRect> before = Places();
        ASSERT_EQ(InkBands(thumbs().viewport()->grab().toImage(), CommentBox(c.item)), 0) << c.name;
        QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);
        QSignalSpy comings(&m_view->Context(), &CBrowserContext::entriesAddedOrRemoved);

        QueueItemCommand(pane(), c.run, c.item);
        Settle();
        ASSERT_EQ(g_ItemArray.GetAt(c.item)->Item.Comment, three) << c.name;
        thumbs().viewport()->repaint();
        const QImage shot = thumbs().viewport()->grab().toImage();
        ASSERT_TRUE(shot.rect().contains(CommentBox(c.item))) << c.name << ": the cell is in sight";
        EXPECT_EQ(InkBands(shot, CommentBox(c.item)), 3) << c.name << ": the three lines are drawn";
        for (int other = 0; other < 4; ++other) {
            if (other != c.item && g_ItemArray.GetAt(other)->Item.Comment.isEmpty()
                && shot.rect().contains(CommentBox(other))) {
                EXPECT_EQ(InkBands(shot, CommentBox(other)), 0) << c.name << " " << other;
            }
        }
        EXPECT_EQ(Places(), before) << c.name << ": every cell stands where it stood";
        EXPECT_EQ(reloads.count(), 0) << c.name;
        EXPECT_EQ(comings.count(), 0) << c.name;
    }
    EXPECT_EQ(m_properties.calls, 1);
    ASSERT_EQ(m_comment.shown.size(), 1);
}

} // namespace
