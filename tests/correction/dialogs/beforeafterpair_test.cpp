// The before/after pair on pictures of a generated album: the fit zoom, the
// zoom steps, the centre kept while zooming, dragging clamped at the edges and
// both panes on one rectangle.
#include "correction/dialogs/beforeafterpair.h"
#include "platform/imaging/leadex.h"
#include "support/currentalbumtest.h"

#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QTest>

namespace {

// Each test builds its own picture in the album, passes the item number to LoadCurrentPicture,
// then drives the pair by its handlers, buttons or mouse events and compares zoom values and
// rectangles.
class PairTest : public CurrentAlbumTest
{
protected:
    // The file is saved under the same title and extension that AddRow stores, so the row leads to
    // the file. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value; after a failed save the row is still added.
    qint32 AddPicture(const QString& title, int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        EXPECT_TRUE(img.save(m_albumDir + u'/' + title + QStringLiteral(".png"), "PNG"));
        return AddRow(title, QStringLiteral("png"));
    }
    // Adds the database row without touching the disk, which lets a test supply its own file.
    // ItemNo is read after AddItem, so the insertion has to come first.
    qint32 AddRow(const QString& title, const QString& ext)
    {
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        item.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
        EXPECT_TRUE(db().AddItem(item));
        return item.ItemNo;
    }
    bool Enabled(const CBeforeAfterPair& pair, int id) { return pair.ZoomButton(id)->isEnabled(); }
    // The picture's rectangle in pane coordinates: once scrolled, left and top are negative and
    // the size is that of the zoomed picture, not of the pane.
    static QRectF Shown(const CLeadEx& c) { return c.View().DisplayRect(); }
};

TEST_F(PairTest, AtFitZoomPointThreeThePlusAndMinusStepsRunOverTheTable)
{
    // The panes' inner areas are 330 x 220: a picture of 1100 x 600 fits at 0.3.
    CBeforeAfterPair pair;
    pair.show();
    // The cast is needed because braces reject the narrowing from qint32 to quint32.
    const std::vector<quint32> work{quint32(AddPicture(QStringLiteral("wide"), 1100, 600))};
    ASSERT_TRUE(pair.LoadCurrentPicture(work));
    // The tighter side decides: 330 / 1100 is 0.3 and 220 / 600 about 0.37, so the height becomes
    // 600 * 0.3 = 180.
    EXPECT_DOUBLE_EQ(pair.m_fFitZoom, 0.3);
    EXPECT_DOUBLE_EQ(pair.m_fReferenceWidth, 1100.0);
    EXPECT_EQ(pair.m_rcBefore.size(), QSize(330, 180));
    EXPECT_EQ(pair.Before().View().GetWindow()->geometry().size(), QSize(330, 180));
    EXPECT_EQ(Shown(pair.After()), QRectF(0, 0, 330, 180));
    EXPECT_FALSE(Enabled(pair, CBeforeAfterPair::IDC_ZOOM_FIT));

    std::vector<double> seen;
    for (int i = 0; i < 4; ++i) {
        pair.OnZoomIn();
        seen.push_back(pair.m_fZoom);
    }
    // 0.3 is not a step itself, so the first zoom in goes to the next larger one, 0.5. The fourth
    // call checks that the top step holds. These values are exact in binary, so comparing with ==
    // works here.
    EXPECT_EQ(seen, (std::vector<double>{0.5, 0.75, 1.0, 1.0}));
    EXPECT_FALSE(Enabled(pair, CBeforeAfterPair::IDC_ZOOM_IN));
    EXPECT_FALSE(Enabled(pair, CBeforeAfterPair::IDC_ZOOM_100));
    EXPECT_TRUE(Enabled(pair, CBeforeAfterPair::IDC_ZOOM_FIT));
    // The panes stay at the fit size and show the picture at full size, scrolled.
    EXPECT_EQ(pair.Before().View().GetWindow()->geometry().size(), QSize(330, 180));
    EXPECT_EQ(Shown(pair.Before()).size(), QSizeF(1100, 600));
    EXPECT_TRUE(pair.m_bHScroll && pair.m_bVScroll);

    // A real click also covers the button's connection to its handler.
    QTest::mouseClick(pair.ZoomButton(CBeforeAfterPair::IDC_ZOOM_FIT), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(pair.m_fZoom, 0.3);
    EXPECT_FALSE(pair.m_bHScroll || pair.m_bVScroll);
    pair.OnZoomOut();
    EXPECT_DOUBLE_EQ(pair.m_fZoom, 0.25);
    EXPECT_FALSE(Enabled(pair, CBeforeAfterPair::IDC_ZOOM_OUT));
    // The button is disabled by now, but a direct call still reaches the handler, which has to
    // hold the lowest step itself. At 0.25 the picture measures 275 x 150.
    pair.OnZoomOut();
    EXPECT_DOUBLE_EQ(pair.m_fZoom, 0.25);
    // Below the fit the panes shrink around their centres.
    EXPECT_EQ(pair.Before().View().GetWindow()->geometry().size(), QSize(275, 150));
}

TEST_F(PairTest, APictureSmallerThanThePaneStartsAtFullSize)
{
    CBeforeAfterPair pair;
    pair.show();
    ASSERT_TRUE(pair.LoadCurrentPicture({quint32(AddPicture(QStringLiteral("small"), 100, 80))}));
    // 330 / 100 and 220 / 80 are both above 1, yet the fit is capped at 1.0, so fit and full size
    // coincide here.
    EXPECT_DOUBLE_EQ(pair.m_fFitZoom, 1.0);
    EXPECT_FALSE(Enabled(pair, CBeforeAfterPair::IDC_ZOOM_100));
    EXPECT_FALSE(Enabled(pair, CBeforeAfterPair::IDC_ZOOM_IN));
    std::vector<double> seen;
    for (int i = 0; i < 4; ++i) {
        pair.OnZoomOut();
        seen.push_back(pair.m_fZoom);
    }
    EXPECT_EQ(seen, (std::vector<double>{0.75, 0.5, 0.25, 0.25}));
}

TEST_F(PairTest, ZoomingKeepsTheCentreAndDraggingClampsBothPanesTogether)
{
    CBeforeAfterPair pair;
    pair.show();
    ASSERT_TRUE(pair.LoadCurrentPicture({quint32(AddPicture(QStringLiteral("big"), 2200, 1200))}));
    // The fit is 0.15: up through 0.25 to 0.5.
    while (pair.m_fZoom < 0.5)
        pair.OnZoomIn();
    ASSERT_DOUBLE_EQ(pair.m_fZoom, 0.5);
    ASSERT_TRUE(pair.m_bHScroll);

    // Drag the view somewhere off the centre, on the after pane.
    QWidget* after = pair.After().View().GetWindow();
    // The picture follows the mouse, here by 60 to the right and 30 down.
    QTest::mousePress(after, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(after, QPoint(160, 130));
    QTest::mouseRelease(after, Qt::LeftButton, {}, QPoint(160, 130));
    EXPECT_EQ(Shown(pair.Before()), Shown(pair.After()));
    const QRectF before05 = Shown(pair.Before());

    // With both scroll bars showing, each direction loses one bar's thickness: a bar of 16 leaves
    // 330 - 16 = 314 for the width.
    const int bar = pair.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const double vw = pair.m_fFitWidth - bar, vh = pair.m_fFitHeight - bar;
    // Undoes the display mapping: view position minus the picture's left edge, divided by the
    // zoom. With vw 314 and left at -333 this gives (157 + 333) / 0.5 = 980.
    const double cx = (vw * 0.5 - before05.left()) / 0.5; // picture point at the view's centre
    const double cy = (vh * 0.5 - before05.top()) / 0.5;
    pair.OnZoomIn();
    ASSERT_DOUBLE_EQ(pair.m_fZoom, 0.75);
    const QRectF at075 = Shown(pair.Before());
    // The tolerance is in picture pixels: one screen pixel at 0.75 is about 1.33 of them, so an
    // offset rounded to whole pixels still passes.
    EXPECT_NEAR((vw * 0.5 - at075.left()) / 0.75, cx, 1.5);
    EXPECT_NEAR((vh * 0.5 - at075.top()) / 0.75, cy, 1.5);
    EXPECT_EQ(Shown(pair.After()), at075);

    // Far to the left: the picture's right edge stops at the pane's right edge.
    QWidget* before = pair.Before().View().GetWindow();
    QTest::mousePress(before, Qt::LeftButton, {}, QPoint(100, 100));
    // The button stays down through both far moves, so the second one also shows that a drag can
    // come back from the clamped edge. At 0.75 the picture is 1650 wide, far less than the
    // distance moved.
    QTest::mouseMove(before, QPoint(-4000, 100));
    const QRectF left = Shown(pair.Before());
    EXPECT_DOUBLE_EQ(left.left() + left.width(), vw);
    // Far to the right and down: the left and top edges stop at 0.
    QTest::mouseMove(before, QPoint(4000, 4000));
    QTest::mouseRelease(before, Qt::LeftButton, {}, QPoint(4000, 4000));
    EXPECT_EQ(Shown(pair.Before()).topLeft(), QPointF(0, 0));
    EXPECT_EQ(Shown(pair.After()), Shown(pair.Before()));
    EXPECT_EQ(pair.After().View().DisplayClipRect(), pair.After().View().DisplayRect());
}

TEST_F(PairTest, TheWholePictureShownDragsNothingAndAnUndecodableFileShowsEmptyPanes)
{
    CBeforeAfterPair pair;
    pair.show();
    // 300 x 200 fits into 330 x 220 at full size, which leaves no room to scroll.
    ASSERT_TRUE(pair.LoadCurrentPicture({quint32(AddPicture(QStringLiteral("fits"), 300, 200))}));
    const QRectF shown = Shown(pair.Before());
    QWidget* before = pair.Before().View().GetWindow();
    QTest::mousePress(before, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(before, QPoint(10, 10));
    QTest::mouseRelease(before, Qt::LeftButton, {}, QPoint(10, 10));
    // An angle delta of -120 is one ordinary wheel notch downwards. sendEvent delivers it at once,
    // so the rectangle can be checked right after.
    QWheelEvent wheel(QPointF(50, 50), before->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(before, &wheel);
    EXPECT_EQ(Shown(pair.Before()), shown);

    ASSERT_TRUE(testsupport::WriteBytes(m_albumDir + QStringLiteral("/broken.png"), "not a picture"));
    // The index picks the entry of the work list to load, so it has to be set before the call.
    pair.m_nCurrentIndex = 1;
    const std::vector<quint32> work{0, quint32(AddRow(QStringLiteral("broken"), QStringLiteral("png")))};
    // Loading succeeds because the item exists; the failed decoding shows in the picture handles,
    // which are 0.
    EXPECT_TRUE(pair.LoadCurrentPicture(work));
    EXPECT_EQ(pair.Before().PictureHandle(), 0);
    EXPECT_EQ(pair.After().PictureHandle(), 0);
    // No values are checked here: the zoom handlers just have to cope with having no picture.
    pair.OnZoomIn();
    pair.OnZoomOut();
    pair.OnZoomFit();
    // A missing item is told.
    pair.m_nCurrentIndex = 0;
    // Entry 0 of the list is item number 0, which belongs to no row, so the load itself reports
    // failure, unlike with the broken file.
    EXPECT_FALSE(pair.LoadCurrentPicture(work));
}

} // namespace
