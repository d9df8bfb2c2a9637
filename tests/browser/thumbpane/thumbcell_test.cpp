#include "browser/datapane/folderfixture.h"
#include "platform/imaging/colorref.h"
#include "platform/imaging/leadex.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/paintgradient.h"
#include "support/orientation_fixture.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>
#include <map>
#include <set>
#include <utility>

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

    // The size is read from the file's header away from the window's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell.SizeText() == QStringLiteral("200 × 100"); }, 60000));
    EXPECT_EQ(cell.SizeText(), QStringLiteral("200 × 100"));
    (void)item;
}

// A picture stored sideways or mirrored with an Exif Orientation tag is drawn
// upright in its cell, with the size of the upright picture under it, whether
// its thumbnail came from the camera's Exif thumbnail or from the picture.
TEST_F(ThumbCellTest, PicturesWithAnOrientationTagAreDrawnUpright)
{
    struct Case {
        int tag;
        bool exifThumbnail;
    };
    const Case cases[] = {{6, true}, {8, false}, {5, false}, {7, true}, {2, true}, {3, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(orientationtest::MakeOrientedJpeg(
            m_sources + QStringLiteral("/t%1.jpg").arg(c.tag), c.tag, c.exifThumbnail));
        (void)Import(m_sources + QStringLiteral("/t%1.jpg").arg(c.tag));
    }
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), int(std::size(cases)));
    for (int i = 0; i < thumbs().CellCount(); ++i) {
        CThumbCell& cell = *thumbs().Cell(i);
        const ItemEntry* entry = g_ItemArray.GetAt(i);
        SCOPED_TRACE(entry->Item.Title.toStdString());
        const QImage drawn = Render(cell);
        // Where the picture is drawn: the pixels of its four colours.
        const QRect section = cell.PictureSectionRect();
        QRect picture;
        for (int y = section.top(); y <= section.bottom(); ++y)
            for (int x = section.left(); x <= section.right(); ++x)
                if (orientationtest::QuadrantOf(drawn.pixelColor(x, y)) >= 0)
                    picture |= QRect(x, y, 1, 1);
        ASSERT_FALSE(picture.isEmpty());
        EXPECT_NEAR(double(picture.width()) / picture.height(), 1.5, 0.1);
        EXPECT_EQ(orientationtest::QuadrantsShown(drawn, picture), orientationtest::kUpright);
        EXPECT_TRUE(QTest::qWaitFor([&] { return cell.SizeText() == QStringLiteral("96 × 64"); }, 60000));
        EXPECT_EQ(cell.SizeText(), QStringLiteral("96 × 64"));
    }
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
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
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

// The cells of a page come into sight together and read their rows in one go:
// each still shows its own picture, its text mark and, without a row, the icon
// of its file's type; a stack shows the page it is turned to.
TEST_F(ThumbCellTest, APageReadTogetherShowsEachCellsOwnRow)
{
    std::vector<ItemData> items = AddPictureRows(24);
    const qint32 noRow = items[4].ItemNo;
    ASSERT_TRUE(db().DeleteThumbnail(noRow));
    const std::set<qint32> texts{items[2].ItemNo, items[9].ItemNo};
    for (const qint32 no : texts)
        ASSERT_TRUE(db().SetItemText({no, COleDateTime(2024, 1, 2, 3, 4, 5), QStringLiteral("メモ")}));
    ItemData stack;
    stack.FolderNo = m_root.FolderNo;
    stack.Title = QStringLiteral("束");
    const qint32 pages[]{items[6].ItemNo, items[7].ItemNo};
    ASSERT_TRUE(db().MakeStack(pages, 2, stack)) << qPrintable(db().m_strError);
    // The colour each item's stored picture was made with (the stack: its first page).
    std::map<qint32, QColor> colours;
    for (int i = 0; i < int(items.size()); ++i)
        colours[items[size_t(i)].ItemNo] = QColor::fromHsv(i * 29 % 360, 160, 200);
    colours[stack.ItemNo] = colours[items[6].ItemNo];

    m_view->RedisplayItems(m_root);
    thumbs().viewport()->repaint();
    ASSERT_TRUE(thumbs().HasPendingFetch());
    thumbs().FetchPending();
    thumbs().viewport()->repaint();
    EXPECT_FALSE(thumbs().HasPendingFetch()) << "every cell in sight fetched at once";

    int checked = 0;
    const QRect sight = thumbs().viewport()->rect().translated(thumbs().Layout().ScrollOffset());
    for (const int i : thumbs().Layout().SpatialIndex().Query(sight)) {
        const CThumbCell& cell = *thumbs().Cell(i);
        const qint32 no = cell.ItemNo();
        SCOPED_TRACE(no);
        ASSERT_TRUE(cell.Image().HasContent());
        EXPECT_EQ(cell.HasText(), texts.count(no) ? 1 : 0);
        if (no == noRow) {
            EXPECT_TRUE(cell.Image().IsTypeIcon());
            continue;
        }
        ASSERT_FALSE(cell.Image().IsTypeIcon());
        const QImage& picture = cell.Image().Picture();
        const QColor centre = picture.pixelColor(picture.rect().center());
        EXPECT_NEAR(centre.red(), colours[no].red(), 12);
        EXPECT_NEAR(centre.green(), colours[no].green(), 12);
        EXPECT_NEAR(centre.blue(), colours[no].blue(), 12);
        ++checked;
    }
    EXPECT_GE(checked, 10) << "a page of cells";
}

// A caption is cut to its section once and drawn from then on as the plain
// text drawing cuts and draws it; a new title (told by the item list), a new
// caption font and a text mark are drawn at the next paint.
TEST_F(ThumbCellTest, CaptionsAsDrawnFollowTitleFontAndMark)
{
    const std::vector<ItemData> items = AddPictureRows(1);
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), 1);
    const CThumbCell& cell = *thumbs().Cell(0);
    const QColor pen = ColorOfRef(unsigned(m_frame->Settings().KankyoColorTitleColor));

    // The title section inside its edges, as drawn and as the plain drawing makes it.
    auto check = [&](const QString& title) {
        const QImage drawn = Render(cell);
        const QRect title_ = cell.TitleRect();
        const QRect inner(2, 2, title_.width() - 4, title_.height() - 2);
        QImage expected = drawn.copy();
        {
            QPainter p(&expected);
            p.fillRect(inner, drawn.pixelColor(2, 2));
            const QFont& font = cell.HasText() == 1 ? thumbs().UnderlinedFont() : thumbs().NormalFont();
            const QRect r = title_.adjusted(2, 5, 0, 0);
            p.setPen(pen);
            p.setFont(font);
            p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                QFontMetrics(font).elidedText(title, Qt::ElideRight, r.width()));
        }
        EXPECT_EQ(drawn.copy(inner), expected.copy(inner)) << qPrintable(title);
    };
    check(QStringLiteral("p00"));
    check(QStringLiteral("p00")); // drawn again from what was cut

    g_ItemArray.GetAt(0)->Item.Title = QStringLiteral("とても長い題名の写真がここに入ります_0001");
    g_ItemArray.EntryChanged(0, {Qt::DisplayRole});
    check(QStringLiteral("とても長い題名の写真がここに入ります_0001"));

    thumbs().SetCaptionFonts(120);
    check(QStringLiteral("とても長い題名の写真がここに入ります_0001"));

    ASSERT_TRUE(
        db().SetItemText({items[0].ItemNo, COleDateTime(2024, 1, 2, 3, 4, 5), QStringLiteral("メモ")}));
    g_ItemArray.EntryChanged(0, {CItemPtrArray::CommentRole});
    thumbs().viewport()->repaint();
    thumbs().FetchPending();
    ASSERT_EQ(cell.HasText(), 1);
    check(QStringLiteral("とても長い題名の写真がここに入ります_0001"));
}

// A shooting date a little wider than its section is drawn whole and narrower,
// inside the section; one far too wide for that is cut as the title is.
TEST_F(ThumbCellTest, ADateTooWideForItsSectionIsDrawnWholeAndNarrower)
{
    AddPictureRows(1);
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), 1);
    const CThumbCell& cell = *thumbs().Cell(0);
    g_ItemArray.GetAt(0)->Item.ItemDateTime = COleDateTime(2025, 3, 15, 9, 30, 0);
    g_ItemArray.EntryChanged(0, {Qt::DisplayRole});
    const QString date = QStringLiteral("2025/03/15 09:30:00");
    const int room = cell.DateRect().width() - 2;
    // Caption sizes (tenths of a point) at which the date is a little too wide,
    // and far too wide.
    int slightly = 0, far = 0;
    for (int size = 60; size <= 200 && (!slightly || !far); ++size) {
        thumbs().SetCaptionFonts(size);
        const int natural = QFontMetrics(thumbs().NormalFont()).horizontalAdvance(date);
        if (!slightly && natural > room && natural * 0.85 <= room)
            slightly = size;
        if (!far && natural * 0.55 > room)
            far = size;
    }
    ASSERT_TRUE(slightly && far);
    const QColor background = ColorOfRef(unsigned(m_frame->Settings().KankyoColorItemColor));

    thumbs().SetCaptionFonts(slightly);
    const QImage drawn = Render(cell);
    EXPECT_EQ(cell.DrawnDateText(), date);
    EXPECT_LT(cell.DrawnDateSqueeze(), 1.0);
    // The ink between the section's edges spans most of it.
    const QRect section = cell.DateRect();
    int left = section.right(), right = section.left();
    for (int y = section.top() + 2; y < section.bottom() - 1; ++y)
        for (int x = section.left() + 2; x <= section.right() - 2; ++x)
            if (QColor(drawn.pixel(x, y)) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(right - left, room * 3 / 4) << "the whole date spans the section";

    thumbs().SetCaptionFonts(far);
    (void)Render(cell);
    EXPECT_TRUE(cell.DrawnDateText().endsWith(QChar(0x2026))) << qPrintable(cell.DrawnDateText());
    EXPECT_EQ(cell.DrawnDateSqueeze(), 1.0);
}

// With the caption font as it comes, a whole shooting date and time shows in
// the cells of every size, never cut after the hour ("2026/12/17 1…").
TEST_F(ThumbCellTest, AtTheDefaultFontTheDateShowsWholeInEveryCellSize)
{
    ASSERT_EQ(thumbs().NormalFont().pointSizeF(), 10.0) << "the caption font's default size";
    ASSERT_EQ(m_frame->Settings().KankyoShowDateTimeMode, 0) << "date and time shown";
    AddPictureRows(1);
    const QString date = QStringLiteral("2026/12/17 13:45:00");
    const QColor background = ColorOfRef(unsigned(m_frame->Settings().KankyoColorItemColor));
    const int normalPixels = QFontInfo(thumbs().NormalFont()).pixelSize();
    Show(m_root);
    const std::pair<int, int> modes[]{{DM_SMALL, cmd::ModeSmall}, {DM_MEDIUM, cmd::ModeMedium},
        {DM_LARGE, cmd::ModeLarge}, {DM_EXTRA_LARGE, cmd::ModeExtraLarge}};
    for (const auto& [mode, command] : modes) {
        // As the user picks the size from the View menu.
        m_frame->OnCommand(command);
        Settle();
        ASSERT_EQ(pane().DisplayMode(), mode);
        ASSERT_EQ(thumbs().CellCount(), 1) << mode;
        g_ItemArray.GetAt(0)->Item.ItemDateTime = COleDateTime(2026, 12, 17, 13, 45, 0);
        g_ItemArray.EntryChanged(0, {Qt::DisplayRole});
        const CThumbCell& cell = *thumbs().Cell(0);
        ASSERT_EQ(cell.GetCellSize().width(), (ThumbPictureBox(mode).width() + 12) & ~1) << mode;
        const QImage drawn = Render(cell);
        EXPECT_EQ(cell.DrawnDateText(), date) << mode;
        EXPECT_GE(cell.DrawnDateSqueeze(), 0.8) << mode;
        EXPECT_GE(QFontInfo(cell.DrawnDateFont()).pixelSize() * 4, normalPixels * 3) << mode;
        // The ink stays inside the section and spans the most of it: the
        // whole date, not a part of it.
        const QRect section = cell.DateRect();
        int left = section.right(), right = section.left(), top = section.bottom(), bottom = section.top();
        for (int y = section.top() + 1; y < section.bottom(); ++y)
            for (int x = section.left() + 2; x <= section.right() - 2; ++x)
                if (QColor(drawn.pixel(x, y)) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        const int natural = QFontMetrics(thumbs().NormalFont()).horizontalAdvance(date);
        EXPECT_GT(right - left, std::min(natural, section.width() - 4) * 3 / 4) << mode;
        EXPECT_GT(bottom - top, 6) << mode << ": the figures' full height";
    }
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
