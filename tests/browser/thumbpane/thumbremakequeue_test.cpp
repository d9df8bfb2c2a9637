// Stale thumbnails are made again after the paint, away from the user-interface
// thread, with the import's own maker, the visible cells first.
#include "browser/datapane/folderfixture.h"
#include "browser/thumbpane/thumbremakequeue.h"
#include "pipeline/thumbnails/itemthumbnail.h"

#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <set>

namespace {

class ThumbRemakeQueueTest : public FolderDisplayTest
{
protected:
    CThumbRemakeQueue& queue() { return ThumbRemakeQueue(thumbs()); }
    static void SetFileTime(const QString& path, const QDateTime& time)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // The paint of the view and its after-paint fetch, without the event loop.
    void PaintNow()
    {
        thumbs().viewport()->repaint();
        thumbs().FetchPending();
        thumbs().viewport()->repaint();
    }
};

// A picture replaced on disk after its import: the folder shows the old thumbnail
// at once, the paint and the reading return before it is made again, and the new
// row is what the import makes of the new file.
TEST_F(ThumbRemakeQueueTest, AStaleThumbnailIsMadeAfterThePaintAsTheImportMakesIt)
{
    const ItemData item = Import(Picture(QStringLiteral("late.jpg"), 640, 480, QColor(40, 120, 200)));
    const QString file = m_albumDir + QStringLiteral("/late.jpg");
    const ThumbData old = ThumbRow(item.ItemNo);
    ASSERT_FALSE(old.ThumbData.isEmpty());
    // Another picture in its place, newer than the thumbnail.
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(Picture(QStringLiteral("other.jpg"), 300, 400, QColor(220, 60, 30)), file));
    SetFileTime(file, QDateTime::currentDateTime().addDays(1));
    ThumbData expected;
    ASSERT_TRUE(MakeItemThumbnail(1, &expected, item, file, 0.0, false));

    m_view->RedisplayItems(m_root);
    PaintNow();
    ASSERT_EQ(thumbs().CellCount(), 1);
    EXPECT_EQ(ThumbRow(item.ItemNo).ThumbData, old.ThumbData) << "not made inside the reading or the paint";
    EXPECT_FALSE(queue().IsIdle());
    EXPECT_TRUE(thumbs().Cell(0)->Image().HasContent()) << "the old picture is shown meanwhile";

    QSignalSpy remade(&queue(), &CThumbRemakeQueue::remade);
    WaitForRemakes();
    ASSERT_EQ(remade.count(), 1);
    EXPECT_EQ(remade.at(0).at(0).value<qint32>(), item.ItemNo);
    const ThumbData row = ThumbRow(item.ItemNo);
    EXPECT_EQ(row.ThumbData, expected.ThumbData) << "the import's maker";
    EXPECT_EQ(row.ThumbSizeX, expected.ThumbSizeX);
    EXPECT_EQ(row.ThumbSizeY, expected.ThumbSizeY);
    EXPECT_EQ(row.ThumbDateTime, expected.ThumbDateTime);
    EXPECT_LT(row.ThumbSizeX, row.ThumbSizeY) << "the new file's shape";

    // The cell draws the new row: a red picture where the old one was blue.
    PaintNow();
    const CThumbCell& cell = *thumbs().Cell(0);
    ASSERT_TRUE(cell.Image().HasContent());
    QImage drawn(cell.GetCellSize(), QImage::Format_RGB32);
    QPainter p(&drawn);
    cell.Paint(p, QPoint(0, 0));
    p.end();
    const QColor centre = drawn.pixelColor(cell.PictureSectionRect().center());
    EXPECT_GT(centre.red(), 150);
    EXPECT_LT(centre.blue(), 100);

    // Shown again, the new row is current: nothing is made.
    Show(m_root);
    EXPECT_TRUE(queue().IsIdle());
    EXPECT_EQ(ThumbRow(item.ItemNo).ThumbData, expected.ThumbData);
}

// Many stale pictures with the view scrolled to its end: the cells in sight are
// made before any other, and the view scrolls while the rest are being made.
TEST_F(ThumbRemakeQueueTest, VisibleCellsFirstAndTheViewScrollsMeanwhile)
{
    const std::vector<ItemData> items = AddPictureRows(80);
    db().Execute(QStringLiteral("UPDATE ThumbMST SET ThumbDateTime = 1000.0"));
    m_view->RedisplayItems(m_root);
    ASSERT_EQ(thumbs().CellCount(), 80);
    QScrollBar* bar = thumbs().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "more cells than the view shows";
    bar->setValue(bar->maximum());
    PaintNow();
    std::set<qint32> visible;
    const QRect sight = thumbs().viewport()->rect().translated(thumbs().Layout().ScrollOffset());
    for (const int i : thumbs().Layout().SpatialIndex().Query(sight))
        visible.insert(thumbs().Cell(i)->ItemNo());
    ASSERT_FALSE(visible.empty());
    ASSERT_LT(visible.size(), items.size());
    ASSERT_EQ(visible.count(items.front().ItemNo), 0u) << "the first cell is out of sight";

    QSignalSpy remade(&queue(), &CThumbRemakeQueue::remade);
    // Back to the top while the remakes go on: the view follows at once.
    while (remade.count() < int(visible.size()))
        ASSERT_TRUE(remade.wait(10000));
    EXPECT_FALSE(queue().IsIdle());
    bar->setValue(0);
    PaintNow();
    EXPECT_EQ(thumbs().Layout().ScrollOffset().y(), 0);
    WaitForRemakes();

    ASSERT_EQ(remade.count(), int(items.size()));
    for (int i = 0; i < int(visible.size()); ++i)
        EXPECT_EQ(visible.count(remade.at(i).at(0).value<qint32>()), 1u) << "remake " << i << " is in sight";
    for (const ItemData& item : items) {
        const ThumbData row = ThumbRow(item.ItemNo);
        ThumbData expected;
        ASSERT_TRUE(MakeItemThumbnail(
            1, &expected, item, m_albumDir + u'/' + item.Title + QStringLiteral(".jpg"), 0.0, false));
        EXPECT_EQ(row.ThumbDateTime, expected.ThumbDateTime) << item.ItemNo;
        EXPECT_EQ(row.ThumbData, expected.ThumbData) << item.ItemNo;
    }
}

// Files found newer than their thumbnails after the reading are looked at once:
// a file its cell looks at first is left to the cell (and not queued by the
// pass, however stale), and one the pass looked at is not looked at again by
// its cell; a missing file or a current thumbnail queues nothing.
TEST_F(ThumbRemakeQueueTest, EachFileIsLookedAtOnceAfterTheReading)
{
    std::vector<ItemData> items;
    for (const char* name : {"cell", "pass", "current", "gone"})
        items.push_back(Import(Picture(QString::fromLatin1(name) + QStringLiteral(".jpg"), 160, 120)));
    auto file = [&](const ItemData& item) { return m_albumDir + u'/' + item.Title + QStringLiteral(".jpg"); };
    for (size_t i = 0; i < 2; ++i)
        SetFileTime(file(items[i]), QDateTime::currentDateTime().addDays(1));
    ASSERT_TRUE(QFile::remove(file(items[3])));
    queue().SetFileOf([&](qint32 itemNo, ItemData* item, QString* path) {
        for (const ItemData& i : items)
            if (i.ItemNo == itemNo) {
                *item = i;
                *path = file(i);
                return true;
            }
        return false;
    });
    for (const ItemData& item : items)
        queue().AddIfStale(item.ItemNo, ThumbRow(item.ItemNo).ThumbDateTime);
    EXPECT_FALSE(queue().IsIdle()) << "nothing is looked at inside the reading";
    EXPECT_EQ(queue().WaitingCount(), 0);

    EXPECT_TRUE(queue().TakeUnchecked(items[0].ItemNo)) << "the cell looks at its file itself";
    QSignalSpy remade(&queue(), &CThumbRemakeQueue::remade);
    WaitForRemakes();
    ASSERT_EQ(remade.count(), 1);
    EXPECT_EQ(remade.at(0).at(0).value<qint32>(), items[1].ItemNo);
    EXPECT_FALSE(queue().TakeUnchecked(items[1].ItemNo)) << "looked at by the pass";
    EXPECT_TRUE(queue().TakeUnchecked(items[1].ItemNo)) << "once only: a later first paint looks again";
}

// The rest of a big folder comes a part at a time after the paint of its
// pictures: the files of those parts are looked at without the view being
// drawn again for each part, and a stale one is made all the same.
TEST_F(ThumbRemakeQueueTest, FilesHandedOverAfterThePicturesWerePaintedWaitForNoOtherPaint)
{
    const std::vector<ItemData> items = AddPictureRows(6);
    m_view->RedisplayItems(m_root);
    WaitForRemakes();
    ASSERT_EQ(thumbs().CellCount(), 6);
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    thumbs().viewport()->installEventFilter(&counter);
    QSignalSpy remade(&queue(), &CThumbRemakeQueue::remade);
    int paintsBeforeRemade = -1;
    QObject::connect(&queue(), &CThumbRemakeQueue::remade, &counter,
        [&] { paintsBeforeRemade = paintsBeforeRemade < 0 ? counter.paints : paintsBeforeRemade; });
    // Dated before the file: stale.
    queue().AddIfStale(items[4].ItemNo, COleDateTime(2000, 1, 1, 0, 0, 0));
    ASSERT_TRUE(remade.wait(30000));
    thumbs().viewport()->removeEventFilter(&counter);
    EXPECT_EQ(remade.at(0).at(0).value<qint32>(), items[4].ItemNo);
    EXPECT_EQ(paintsBeforeRemade, 0);
    WaitForRemakes();
}

// An item deleted after its picture was queued leaves no thumbnail row behind:
// the item (and the album it belongs to) is checked when the row is stored.
TEST_F(ThumbRemakeQueueTest, NoRowForAnItemDeletedBeforeItsPictureIsStored)
{
    const std::vector<ItemData> items = AddPictureRows(2);
    db().Execute(QStringLiteral("UPDATE ThumbMST SET ThumbDateTime = 1000.0"));
    m_view->RedisplayItems(m_root);
    PaintNow();
    ASSERT_FALSE(queue().IsIdle());
    ASSERT_TRUE(db().DeleteItem(items[0].ItemNo));
    WaitForRemakes();
    EXPECT_EQ(ThumbRow(items[0].ItemNo).ItemNo, -1) << "no row for the deleted item";
    EXPECT_GT(ThumbRow(items[1].ItemNo).ThumbDateTime.m_dt, 1000.0);
}

} // namespace
