#include "browser/datapane/folderfixture.h"
#include "platform/imaging/leadex.h"

#include <QFile>

namespace {

class ThumbCellTest : public FolderDisplayTest
{
protected:
    void BeforeFrame() override
    {
        // Every caption shown.
        (void)WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("ShowTagIcon"), 1);
    }
    QImage Render(const CThumbCell& cell)
    {
        QImage image(cell.GetCellSize(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        cell.Paint(p, QPoint(0, 0));
        return image;
    }
};

TEST_F(ThumbCellTest, SectionsPictureAndMarksAsDrawn)
{
    const ItemData item = Import(Picture(QStringLiteral("wide.jpg"), 200, 100, QColor(40, 120, 200)));
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), 1);
    CThumbCell& cell = *thumbs().Cell(0);
    // Favourites 1 and 4.
    g_ItemArray.GetAt(0)->Item.ExtFlag = 0x10 | 0x80;
    g_ItemArray.GetAt(0)->Item.Comment = QStringLiteral("一行目\n二行目\n三行目\n四行目\n五行目\n六行目");

    // Sections stacked from the top, each the full width.
    const QSize box = ThumbPictureBox(DM_MEDIUM);
    const int w = (box.width() + 12) & ~1;
    EXPECT_EQ(cell.TitleRect(), QRect(0, 0, w, 18));
    EXPECT_EQ(cell.PictureSectionRect(), QRect(0, 18, w, box.height() + 13));
    EXPECT_EQ(cell.CommentRect().height(), 60);
    EXPECT_EQ(cell.DateRect().height(), 16);
    EXPECT_EQ(cell.SizeRect().height(), 16);
    EXPECT_EQ(cell.TagRect().height(), 20);
    EXPECT_EQ(cell.GetCellSize(), QSize(w, 18 + box.height() + 13 + 60 + 16 + 16 + 20));
    EXPECT_EQ(cell.HitTest(QPoint(5, 5)), 3);
    EXPECT_EQ(cell.HitTest(QPoint(w + 5, 5)), 0);

    QImage plain = Render(cell);
    EXPECT_EQ(plain.pixelColor(20, 3), QColor(0xD6, 0xD6, 0xD6)) << "the item colour behind the title";
    // The picture: 98 x 49, centred in the section.
    const QRect pic = cell.PictureSectionRect();
    const QColor centre = plain.pixelColor(pic.center() + QPoint(0, 10));
    EXPECT_NEAR(centre.red(), 40, 12);
    EXPECT_NEAR(centre.green(), 120, 12);
    EXPECT_NEAR(centre.blue(), 200, 12);
    // Tag marks 1 and 4 in their places in the white box; 2 is empty.
    const QRect tags = cell.TagRect();
    const QRect tagBox(tags.left() + 6, tags.top(), tags.width() - 12, tags.height() - 4);
    const int step = (tagBox.width() - 2) / 6;
    auto tagCentre = [&](int i) { return QPoint(tagBox.left() + 2 + i * step + 6, tagBox.top() + 2 + 6); };
    EXPECT_NE(plain.pixelColor(tagCentre(0)), QColor(Qt::white));
    EXPECT_EQ(plain.pixelColor(tagCentre(1)), QColor(Qt::white));
    EXPECT_NE(plain.pixelColor(tagCentre(3)), QColor(Qt::white));
    // The raised block: light on the top-left edge, dark on the bottom-right.
    EXPECT_EQ(plain.pixelColor(0, 5), QColor(0xE3, 0xE3, 0xE3));
    EXPECT_EQ(plain.pixelColor(w - 1, 5), QColor(0x69, 0x69, 0x69));
    EXPECT_EQ(plain.pixelColor(5, cell.GetCellSize().height() - 1), QColor(0x69, 0x69, 0x69));
    EXPECT_FALSE(plain.pixelColor(w / 2, 0) == QColor(0xD6, 0xD6, 0xD6)) << "top edge of the topmost section";

    cell.SetSelected(true);
    const QImage selected = Render(cell);
    EXPECT_EQ(selected.pixelColor(20, 3), QColor(0, 0, 100));

    EXPECT_EQ(cell.SizeText(), QStringLiteral("200 × 100"));
    (void)item;
}

TEST_F(ThumbCellTest, AStackShowsThePageItIsTurnedTo)
{
    const ItemData red = Import(Picture(QStringLiteral("red.jpg"), 200, 150, QColor(220, 30, 30)));
    const ItemData blue = Import(Picture(QStringLiteral("blue.jpg"), 200, 150, QColor(30, 30, 220)));
    ItemData stack;
    stack.FolderNo = m_root.FolderNo;
    stack.Title = QStringLiteral("束");
    const qint32 pages[]{red.ItemNo, blue.ItemNo};
    ASSERT_TRUE(db().MakeStack(pages, 2, stack)) << qPrintable(db().m_strError);
    // Shown again, as after any reload: the cell has only the stack's row.
    pane().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), 1);
    const CThumbCell& cell = *thumbs().Cell(0);
    const QImage image = Render(cell);
    // Beside the picture's white diagonal.
    const QColor centre = image.pixelColor(cell.PictureSectionRect().center() + QPoint(0, 10));
    EXPECT_NEAR(centre.red(), 220, 16) << "the first page's thumbnail, not a type icon";
    EXPECT_NEAR(centre.green(), 30, 16);
    EXPECT_NEAR(centre.blue(), 30, 16);
}

TEST_F(ThumbCellTest, PicturesFitTheBoxOfEachMode)
{
    struct Case {
        int mode, w, h;
        QSize fitted;
    };
    const Case cases[]{{DM_MEDIUM, 200, 100, {98, 49}}, {DM_MEDIUM, 100, 200, {37, 74}},
        {DM_SMALL, 160, 120, {77, 58}}, {DM_LARGE, 160, 120, {117, 88}},
        {DM_EXTRA_LARGE, 160, 120, {157, 118}}, {DM_EXTRA_LARGE, 120, 160, {89, 118}},
        {DM_MEDIUM, 98, 74, {98, 74}}};
    for (const Case& c : cases)
        EXPECT_EQ(FitThumbToBox(c.w, c.h, ThumbPictureBox(c.mode)), c.fitted) << c.mode << " " << c.w;
    EXPECT_EQ(FitThumbToBox(0, 50, ThumbPictureBox(DM_MEDIUM)), QSize());
}

// A thumbnail found stale, at a reload or at a cell's first paint, is made
// again in a control of its own: the shared work control holds the picture an
// import is storing while its progress dialog lets such events through.
TEST_F(ThumbCellTest, AStaleThumbnailLeavesTheImportsPictureAlone)
{
    const ItemData item = Import(Picture(QStringLiteral("late.jpg"), 200, 100));
    const QString file = m_albumDir + QStringLiteral("/late.jpg");
    const QString held = m_sources + QStringLiteral("/held.png");
    QImage heldImage(37, 23, QImage::Format_RGB32);
    heldImage.fill(Qt::green);
    ASSERT_TRUE(heldImage.save(held, "PNG"));
    ASSERT_EQ(g_WorkImage.LoadImageGuarded(held, 0, 1, 1, 1), 0);
    auto touch = [&](int days) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addDays(days), QFileDevice::FileModificationTime));
    };
    auto thumbDate = [&] { return ThumbRow(item.ItemNo).ThumbDateTime; };

    // Stale when the folder is read.
    touch(1);
    const COleDateTime before = thumbDate();
    Show(m_root);
    WaitForRemakes();
    ASSERT_EQ(thumbs().CellCount(), 1);
    EXPECT_GT(thumbDate(), before) << "made again at the reload";
    EXPECT_EQ(g_WorkImage.PictureWidth(), 37.0f);
    EXPECT_EQ(g_WorkImage.PictureHeight(), 23.0f);

    // Stale by the cell's first paint.
    m_view->RedisplayItems(m_root);
    touch(2);
    const COleDateTime reloaded = thumbDate();
    Settle();
    (void)thumbs().grab();
    Settle();
    WaitForRemakes();
    EXPECT_GT(thumbDate(), reloaded) << "made again at the paint";
    EXPECT_EQ(g_WorkImage.PictureWidth(), 37.0f);
    EXPECT_EQ(g_WorkImage.PictureHeight(), 23.0f);
    g_WorkImage.SetPictureHandle(0);
}

} // namespace
