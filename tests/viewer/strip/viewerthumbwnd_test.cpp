// The viewer's strip: box sizes, the order of each sort, the tour through the
// folders below, a thumbnail row of no size, and the keys at the ends.
#include "viewer/strip/viewerthumbwnd.h"
#include "viewer/viewerfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace viewertest;

namespace {

TEST(ViewerStripGeometry, BoxSizes)
{
    struct Case {
        QSize stored;
        bool hasThumb;
        QSize fit, box;
    };
    const Case cases[] = {
        {{210, 105}, true, {158, 79}, {158, 79}},
        {{60, 40}, true, {60, 40}, {78, 78}},
        {{158, 300}, true, {83, 158}, {83, 158}},
        {{2, 100}, true, {3, 150}, {78, 150}},
        {{0, 0}, true, {}, {78, 78}}, // a row of no size counts as none
        {{-4, 50}, true, {}, {78, 78}},
        {{120, 90}, false, {}, {78, 78}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.width() << 'x' << c.stored.height());
        if (c.fit.isValid()) {
            EXPECT_EQ(CViewerThumbWnd::FitThumbSize(c.stored), c.fit);
        }
        EXPECT_EQ(CViewerThumbWnd::BoxSize(c.hasThumb, c.stored), c.box);
    }
    const std::tuple<bool, int, int, int> modes[] = {{false, 0, 1, 1}, {false, 0, 2, 2}, {false, 0, 8, 4},
        {false, 0, 7, 3}, {false, 0, 0, 3}, {true, 2, 1, 5}, {true, 3, 1, 6}, {true, 0, 1, 3}};
    for (const auto& [search, proc, last, mode] : modes)
        EXPECT_EQ(CViewerThumbWnd::SortModeFor(search, proc, last), mode) << search << proc << last;
}

class ViewerStripTest : public ViewerAlbumTest
{
protected:
    // An item without a file (the strip reads rows only) with a thumbnail row of
    // that size; a null size gives none.
    qint32 addItem(qint32 folderNo, const QString& title, int day, QSize thumb, int type = IT_PICTURE)
    {
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = type;
        item.FolderNo = folderNo;
        item.ItemDateTime = COleDateTime(2021, 1, day, 12, 0, 0);
        EXPECT_TRUE(db().AddItem(item));
        if (!thumb.isNull()) {
            ThumbData t;
            t.ItemNo = item.ItemNo;
            t.ThumbSizeX = thumb.width();
            t.ThumbSizeY = thumb.height();
            QImage img(std::max(1, thumb.width()), std::max(1, thumb.height()), QImage::Format_RGB32);
            img.fill(Qt::blue);
            QBuffer buffer(&t.ThumbData);
            buffer.open(QIODevice::WriteOnly);
            img.save(&buffer, "JPEG");
            EXPECT_TRUE(db().AddThumbnail(t));
        }
        return item.ItemNo;
    }
    QStringList titles(const CViewerThumbWnd& strip)
    {
        QStringList out;
        for (const auto* e : strip.DisplayList())
            out << e->item.Title;
        return out;
    }
    std::unique_ptr<CViewerThumbWnd> makeStrip(qint32 folderNo, qint32 current = -1)
    {
        auto strip = std::make_unique<CViewerThumbWnd>(m_browser.Context());
        strip->resize(190, 400);
        strip->show();
        strip->m_nFolderNo = folderNo;
        strip->m_nCurrentItemNo = current;
        strip->m_openItem = [this](qint32 no, int type) { m_opened.append({no, type}); };
        strip->LoadItems();
        return strip;
    }
    QList<std::pair<qint32, int>> m_opened;
};

// The display order follows LastSort: title up and down, date up and down.
TEST_F(ViewerStripTest, OrderForEachSort)
{
    addItem(m_root.FolderNo, QStringLiteral("b"), 3, {});
    addItem(m_root.FolderNo, QStringLiteral("c"), 1, {});
    addItem(m_root.FolderNo, QStringLiteral("a"), 2, {});
    const std::pair<int, QStringList> cases[] = {
        {1, {"a", "b", "c"}},
        {2, {"c", "b", "a"}},
        {7, {"c", "a", "b"}},
        {8, {"b", "a", "c"}},
        {0, {"c", "a", "b"}},
    };
    for (const auto& [lastSort, expected] : cases) {
        MainFrame().Settings().LastSort = lastSort;
        auto strip = makeStrip(m_root.FolderNo);
        EXPECT_EQ(titles(*strip), expected) << lastSort;
    }
}

// Boxes stack down the column, 60 pixels of title band above each; a thumbnail
// row of no size is drawn as an icon in a 78 x 78 box.
TEST_F(ViewerStripTest, BoxesAndAZeroSizeRow)
{
    MainFrame().Settings().LastSort = 1;
    addItem(m_root.FolderNo, QStringLiteral("a"), 1, {210, 105});
    addItem(m_root.FolderNo, QStringLiteral("b"), 1, {60, 40});
    addItem(m_root.FolderNo, QStringLiteral("c"), 1, {0, 0});
    auto strip = makeStrip(m_root.FolderNo);
    const auto& list = strip->DisplayList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->box, QRect(2, 60, 158, 79));
    EXPECT_EQ(list[1]->box, QRect(42, 139 + 60, 78, 78));
    EXPECT_EQ(list[2]->box, QRect(42, 139 + 60 + 78 + 60, 78, 78));
    EXPECT_FALSE(list[2]->hasThumb);
    // The first paint has the stored thumbnails fetched after it; the next one
    // decodes them at their fitted size.
    (void)strip->grab();
    EXPECT_TRUE(QTest::qWaitFor([&] { return list[0]->loaded; }, 60000));
    (void)strip->grab();
    EXPECT_EQ(list[0]->picture.size(), QSize(158, 79));
    EXPECT_EQ(list[1]->picture.size(), QSize(60, 40));
    EXPECT_TRUE(list[2]->picture.isNull());
}

// Up on the first entry and Down on the last do nothing; in between they move
// and announce the entry to the viewer.
TEST_F(ViewerStripTest, UpAndDownAtTheEnds)
{
    MainFrame().Settings().LastSort = 1;
    const qint32 a = addItem(m_root.FolderNo, QStringLiteral("a"), 1, {});
    const qint32 b = addItem(m_root.FolderNo, QStringLiteral("b"), 1, {});
    const qint32 v = addItem(m_root.FolderNo, QStringLiteral("v"), 1, {}, IT_VIDEO);
    auto strip = makeStrip(m_root.FolderNo, a);
    QTest::keyClick(strip.get(), Qt::Key_Up);
    EXPECT_EQ(strip->CurrentEntry()->item.ItemNo, a);
    EXPECT_TRUE(m_opened.isEmpty());
    QTest::keyClick(strip.get(), Qt::Key_Down);
    QTest::keyClick(strip.get(), Qt::Key_Down);
    EXPECT_EQ(strip->CurrentEntry()->item.ItemNo, v);
    QTest::keyClick(strip.get(), Qt::Key_Down);
    EXPECT_EQ(strip->CurrentEntry()->item.ItemNo, v);
    const QList<std::pair<qint32, int>> expected{{b, IT_PICTURE}, {v, IT_VIDEO}};
    EXPECT_EQ(m_opened, expected);
}

// With the tour on, each folder below follows as a block of its own order; a
// folder whose name only begins like the current one is no sub-folder.
TEST_F(ViewerStripTest, TourBlocks)
{
    MainFrame().Settings().LastSort = 1;
    FolderData top, sub, subsub, sibling;
    top.Path = QStringLiteral("trip");
    sub.Path = QStringLiteral("trip/day1");
    subsub.Path = QStringLiteral("trip/day1/noon");
    sibling.Path = QStringLiteral("trip2");
    for (FolderData* f : {&top, &sub, &subsub, &sibling})
        ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), *f, false));
    addItem(top.FolderNo, QStringLiteral("t2"), 1, {});
    addItem(top.FolderNo, QStringLiteral("t1"), 1, {});
    addItem(sub.FolderNo, QStringLiteral("s2"), 1, {});
    addItem(sub.FolderNo, QStringLiteral("s1"), 1, {});
    addItem(subsub.FolderNo, QStringLiteral("n1"), 1, {});
    addItem(sibling.FolderNo, QStringLiteral("x1"), 1, {});

    MainFrame().Settings().SlideShowTour = 0;
    EXPECT_EQ(titles(*makeStrip(top.FolderNo)), QStringList({"t1", "t2"}));
    MainFrame().Settings().SlideShowTour = 1;
    const QStringList tour = titles(*makeStrip(top.FolderNo));
    EXPECT_EQ(tour.mid(0, 2), QStringList({"t1", "t2"}));
    EXPECT_TRUE(
        tour.mid(2) == QStringList({"s1", "s2", "n1"}) || tour.mid(2) == QStringList({"n1", "s1", "s2"}))
        << qPrintable(tour.join(u','));
    EXPECT_FALSE(tour.contains(QStringLiteral("x1")));
    // From the album's top every folder follows.
    EXPECT_EQ(titles(*makeStrip(m_root.FolderNo)).size(), 6);
}

// Next and previous for the slideshow: pictures, videos only when they are not
// skipped, wrapping only when asked.
TEST_F(ViewerStripTest, NextAndPreviousEntries)
{
    MainFrame().Settings().LastSort = 1;
    const qint32 a = addItem(m_root.FolderNo, QStringLiteral("a"), 1, {});
    addItem(m_root.FolderNo, QStringLiteral("b"), 1, {}, IT_DOCUMENT);
    const qint32 c = addItem(m_root.FolderNo, QStringLiteral("c"), 1, {}, IT_VIDEO);
    const qint32 d = addItem(m_root.FolderNo, QStringLiteral("d"), 1, {});
    auto strip = makeStrip(m_root.FolderNo, a);
    bool video = false;
    MainFrame().Settings().SlideShowSkipMovie = 1;
    EXPECT_EQ(strip->NextEntry(false, &video), d);
    EXPECT_EQ(strip->NextEntry(false, &video), -1);
    EXPECT_EQ(strip->NextEntry(true, &video), a);
    MainFrame().Settings().SlideShowSkipMovie = 0;
    EXPECT_EQ(strip->NextEntry(false, &video), c);
    EXPECT_TRUE(video);
    EXPECT_EQ(strip->PreviousEntry(false, &video), a);
    EXPECT_FALSE(video);
    EXPECT_EQ(strip->PreviousEntry(false, &video), -1);
    EXPECT_EQ(strip->PreviousEntry(true, &video), d);
}

// A stack is drawn with the page it is turned to, at that page's size, not as
// a blank file icon.
TEST_F(ViewerStripTest, AStackShowsItsPage)
{
    MainFrame().Settings().LastSort = 1;
    const qint32 first = addItem(m_root.FolderNo, QStringLiteral("p1"), 1, {120, 90});
    const qint32 second = addItem(m_root.FolderNo, QStringLiteral("p2"), 1, {100, 100});
    // The second page red, so that the shown page is told from the first.
    ThumbData red;
    red.ItemNo = second;
    bool found = false;
    ASSERT_TRUE(db().GetThumbnail(red, found));
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::red);
    red.ThumbData.clear();
    QBuffer buffer(&red.ThumbData);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    ASSERT_TRUE(db().UpdateThumbnail(red, 0x8));
    ItemData stack;
    stack.FolderNo = m_root.FolderNo;
    stack.Title = QStringLiteral("束");
    const qint32 pages[]{first, second};
    ASSERT_TRUE(db().MakeStack(pages, 2, stack)) << qPrintable(db().m_strError);
    stack.PageNo = 2;
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_CURPAGE, stack)) << qPrintable(db().m_strError);

    auto strip = makeStrip(m_root.FolderNo);
    const auto& list = strip->DisplayList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->item.ItemNo, stack.ItemNo);
    EXPECT_TRUE(list[0]->hasThumb);
    EXPECT_EQ(list[0]->box.size(), QSize(100, 100));
    (void)strip->grab();
    EXPECT_TRUE(QTest::qWaitFor([&] { return list[0]->loaded; }, 60000));
    (void)strip->grab();
    ASSERT_EQ(list[0]->picture.size(), QSize(100, 100));
    EXPECT_EQ(list[0]->picture.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_TRUE(list[0]->icon.isNull());
}

} // namespace
