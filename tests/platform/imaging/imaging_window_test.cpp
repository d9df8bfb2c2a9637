// The imaging control's window: a display rectangle larger than the window
// scrolls with bars and shows the right source pixels wherever it stands; the
// transition effects uncover a new picture band by band on a timer.
#include "platform/imaging/lead.h"
#include "platform/imaging/leadwindow_p.h"
#include "support/imaging_fixtures.h"

#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace orrinda::imaging;

namespace {

// Every pixel tells where it came from.
QRgb SourcePixel(int x, int y)
{
    return qRgb(x % 251, y % 241, ((x / 251) * 7 + (y / 241) * 13) % 256);
}

void FillCoded(CLead& control, int w, int h)
{
    ASSERT_EQ(control.CreateBitmap(float(w), float(h), 24), 0);
    QPainter* p = control.GetBitmapDC();
    ASSERT_NE(p, nullptr);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = SourcePixel(x, y);
    }
    p->drawImage(0, 0, img);
    ASSERT_EQ(control.ReleaseBitmapDC(), 0);
}

struct Window {
    QWidget parent;
    CLead control;
    Window(int w, int h)
    {
        parent.resize(w, h);
        control.View().CreateControlWindow(&parent, 2000, QRect(0, 0, w, h), true);
        parent.show();
    }
    QImage shot() const { return control.View().GetWindow()->grab().toImage(); }
};

// A 4000 x 3000 picture at 7000 per mille (28000 x 21000 on the screen) in a
// 400 x 300 window: bars appear, the display rectangle's offset is where they
// start, and every point shows the source pixel under it, also after a scroll.
TEST(ImagingWindow, LargeDisplayScrollsAndShowsTheSourcePixels)
{
    Window w(400, 300);
    FillCoded(w.control, 4000, 3000);
    w.control.View().SetDisplayRect(-7000, -3500, 28000, 21000);
    const auto bars = w.control.View().GetWindow()->findChildren<QScrollBar*>();
    ASSERT_EQ(bars.size(), 2);
    for (QScrollBar* b : bars)
        EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(w.control.View().HorzScrollPos(), 7000);
    EXPECT_EQ(w.control.View().VertScrollPos(), 3500);

    struct Stop {
        int sx, sy;
    };
    const Stop stops[] = {{7000, 3500}, {0, 0}, {27000, 20000}, {12345, 6789}};
    for (const Stop& s : stops) {
        w.control.View().SetScrollPos(s.sx, s.sy);
        const int sx = w.control.View().HorzScrollPos(), sy = w.control.View().VertScrollPos();
        const QImage shot = w.shot();
        for (const QPoint pt : {QPoint(0, 0), QPoint(13, 29), QPoint(250, 100), QPoint(360, 260)}) {
            const int srcX = (pt.x() + sx) / 7, srcY = (pt.y() + sy) / 7;
            EXPECT_EQ(shot.pixel(pt), SourcePixel(srcX, srcY))
                << s.sx << ',' << s.sy << " at " << pt.x() << ',' << pt.y();
        }
    }
    // The range ends where the picture's last pixels meet the window's edge.
    w.control.View().SetScrollPos(1 << 30, 1 << 30);
    const QRect view = static_cast<LeadWindow*>(w.control.View().GetWindow())->viewRect();
    EXPECT_EQ(w.control.View().HorzScrollPos(), 28000 - view.width());
    EXPECT_EQ(w.control.View().VertScrollPos(), 21000 - view.height());
}

// The square where the two bars meet is painted in the window's colour, every
// pixel of it, rather than keeping what was on the screen before.
TEST(ImagingWindow, TheCornerBetweenTheBarsIsPainted)
{
    Window w(400, 300);
    FillCoded(w.control, 4000, 3000);
    w.control.View().SetDisplayRect(0, 0, 28000, 21000);
    auto* window = static_cast<LeadWindow*>(w.control.View().GetWindow());
    const QRect view = window->viewRect();
    ASSERT_LT(view.width(), 400);
    ASSERT_LT(view.height(), 300);
    const QRect corner(view.right() + 1, view.bottom() + 1, 400 - view.width(), 300 - view.height());
    const QRgb expected = window->palette().color(QPalette::Window).rgb();
    const QImage shot = w.shot();
    int wrong = 0;
    for (int y = corner.top(); y <= corner.bottom(); ++y)
        for (int x = corner.left(); x <= corner.right(); ++x)
            wrong += (shot.pixel(x, y) & 0xFFFFFFu) != (expected & 0xFFFFFFu);
    EXPECT_EQ(wrong, 0) << "of " << corner.width() * corner.height() << " corner pixels";
}

// No bars while the display fits, or while the control's scroll bars are off.
TEST(ImagingWindow, NoBarsWhenNotNeeded)
{
    struct Case {
        QRectF display;
        bool scrollBars;
        bool h, v;
    };
    const Case cases[] = {
        {QRectF(0, 0, 200, 100), true, false, false},
        {QRectF(0, 0, 500, 100), true, true, false},
        {QRectF(0, 0, 200, 290), true, false, false},
        // Wide enough for a bar whose height then makes the picture too tall.
        {QRectF(0, 0, 500, 290), true, true, true},
        {QRectF(0, 0, 5000, 5000), false, false, false},
    };
    for (const Case& c : cases) {
        Window w(400, 300);
        FillCoded(w.control, 50, 50);
        w.control.View().SetScrollBars(c.scrollBars);
        w.control.View().SetDisplayRect(float(c.display.left()), float(c.display.top()),
            float(c.display.width()), float(c.display.height()));
        QScrollBar* h = nullptr;
        QScrollBar* v = nullptr;
        for (QScrollBar* b : w.control.View().GetWindow()->findChildren<QScrollBar*>())
            (b->orientation() == Qt::Horizontal ? h : v) = b;
        ASSERT_TRUE(h && v);
        EXPECT_EQ(h->isVisible(), c.h) << c.display.width() << 'x' << c.display.height();
        EXPECT_EQ(v->isVisible(), c.v) << c.display.width() << 'x' << c.display.height();
    }
}

// What each effect has uncovered after a step, in a 100 x 40 area with bands of
// 10 pixels.
TEST(ImagingWindow, TransitionRegions)
{
    const QSize area(100, 40);
    struct Case {
        short effect;
        int passes;
        int step;
        QList<QPoint> shown;
        QList<QPoint> hidden;
    };
    const Case cases[] = {
        {2000, 1, 3, {{0, 0}, {29, 39}}, {{30, 0}, {99, 20}}},
        {2001, 1, 3, {{70, 0}, {99, 39}}, {{69, 0}, {0, 0}}},
        {2002, 1, 2, {{50, 0}, {50, 19}}, {{50, 20}}},
        {2003, 1, 2, {{50, 39}, {50, 20}}, {{50, 19}}},
        {3000, 1, 2, {{0, 5}, {19, 5}, {80, 5}, {99, 5}}, {{20, 5}, {79, 5}, {50, 5}}},
        {3001, 1, 2, {{30, 5}, {69, 5}}, {{29, 5}, {70, 5}, {0, 5}}},
        // Two interleaved sweeps: bands 0, 2, 4 ... come first.
        {2000, 2, 3, {{0, 0}, {25, 0}, {45, 0}}, {{15, 0}, {35, 0}, {65, 0}}},
        {7000, 1, 4, {{0, 0}, {39, 39}}, {{40, 0}}},
        {7001, 1, 4, {{60, 0}, {99, 39}}, {{59, 0}}},
    };
    for (const Case& c : cases) {
        const QRegion r = TransitionRegion(c.effect, 10, c.passes, area, c.step);
        for (const QPoint& p : c.shown)
            EXPECT_TRUE(r.contains(p)) << c.effect << " step " << c.step << " " << p.x() << ',' << p.y();
        for (const QPoint& p : c.hidden)
            EXPECT_FALSE(r.contains(p)) << c.effect << " step " << c.step << " " << p.x() << ',' << p.y();
    }
    EXPECT_EQ(TransitionSteps(2000, 10, 1, area), 10);
    EXPECT_EQ(TransitionSteps(2002, 10, 3, area), 4);
    EXPECT_EQ(TransitionSteps(3000, 10, 1, area), 6);
    EXPECT_EQ(TransitionSteps(IMG_EFFECT_NONE, 10, 1, area), 0);
    EXPECT_EQ(TransitionSteps(2000, 0, 1, area), 100); // a grain below 1 counts as 1
    // Every effect ends with the whole area.
    for (short e : {2000, 2001, 2002, 2003, 3000, 3001, 7000, 7001})
        EXPECT_EQ(
            TransitionRegion(e, 10, 2, area, TransitionSteps(e, 10, 2, area)), QRegion(QRect(QPoint(), area)))
            << e;
    // The scrolls slide the new picture in from their side.
    EXPECT_EQ(TransitionShift(7000, 10, area, 4), -60);
    EXPECT_EQ(TransitionShift(7001, 10, area, 4), 60);
    EXPECT_EQ(TransitionShift(2000, 10, area, 4), 0);
}

// A new picture shown with an effect: the timer uncovers it step by step, the
// untouched part keeps the old picture, and the effect ends with all of it.
TEST(ImagingWindow, TransitionRunsOnItsTimer)
{
    Window w(80, 40);
    w.control.SetBackColor(0x000000);
    ASSERT_EQ(w.control.CreateBitmap(80, 40, 24), 0);
    ASSERT_EQ(w.control.Fill(0x0000FF), 0); // red
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w.parent));
    QTest::qWait(20);
    EXPECT_FALSE(w.control.View().EffectRunning());

    w.control.View().SetPaintEffect(2000);
    w.control.View().SetEffectGrain(20);
    w.control.View().SetEffectDelay(40);
    w.control.View().SetEffectMaxPass(1);
    w.control.View().SetAutoRepaint(false);
    ASSERT_EQ(w.control.Fill(0xFF0000), 0); // blue
    w.control.View().SetAutoRepaint(true);
    EXPECT_TRUE(w.control.View().EffectRunning());
    auto* window = static_cast<LeadWindow*>(w.control.View().GetWindow());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->transitionStep() >= 2; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.control.View().EffectRunning(); }, 60000));
    EXPECT_EQ(window->transitionStep(), 4);
    QTest::qWait(20);
    const QImage shot = w.shot();
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(75, 35), qRgb(0, 0, 255));

    // Without an effect the picture shows at once.
    w.control.View().SetPaintEffect(IMG_EFFECT_NONE);
    ASSERT_EQ(w.control.Fill(0x00FF00), 0);
    EXPECT_FALSE(w.control.View().EffectRunning());
    EXPECT_EQ(w.shot().pixel(75, 35), qRgb(0, 255, 0));
}

// A window resized while a transition runs (full screen left during a
// slideshow), or resized and given a new picture before it was drawn at its new
// size, shows the whole picture at once: there is no old picture at that size
// to keep, and the parts not yet uncovered would show whatever the screen held.
TEST(ImagingWindow, AResizedWindowIsDrawnWholeAtOnce)
{
    Window w(80, 40);
    w.control.SetBackColor(0x000000);
    ASSERT_EQ(w.control.CreateBitmap(80, 40, 24), 0);
    ASSERT_EQ(w.control.Fill(0x0000FF), 0); // red
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.parent));
    QTest::qWait(20);
    QWidget* window = w.control.View().GetWindow();
    auto allOf = [&](QRgb colour) {
        const QImage shot = w.shot().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixel(x, y) == colour ? 1 : 0;
        return n == shot.width() * shot.height() && n > 0;
    };
    w.control.View().SetPaintEffect(2000);
    w.control.View().SetEffectGrain(4);
    w.control.View().SetEffectDelay(200); // 20 steps: 4 seconds
    w.control.View().SetEffectMaxPass(1);
    w.control.View().SetDisplayRect(0, 0, 80, 40);
    ASSERT_EQ(w.control.Fill(0xFF0000), 0); // blue, with the wipe
    ASSERT_TRUE(w.control.View().EffectRunning());

    // The window grows: the wipe ends and the grown window shows the picture.
    window->resize(120, 60);
    w.control.View().SetDisplayRect(0, 0, 120, 60);
    EXPECT_FALSE(w.control.View().EffectRunning());
    EXPECT_TRUE(allOf(qRgb(0, 0, 255)));

    // It shrinks and at once gets a new picture, as a slideshow's step may come
    // right after: no wipe over a window not drawn at this size.
    window->resize(60, 30);
    w.control.View().SetDisplayRect(0, 0, 60, 30);
    ASSERT_EQ(w.control.Fill(0x00FF00), 0);
    EXPECT_FALSE(w.control.View().EffectRunning());
    EXPECT_TRUE(allOf(qRgb(0, 255, 0)));

    // Drawn whole at its size, the window wipes the next picture in again.
    QTest::qWait(20);
    ASSERT_EQ(w.control.Fill(0x0000FF), 0);
    EXPECT_TRUE(w.control.View().EffectRunning());
}

// The window's settings belong to the view and are kept while it has no window:
// a display rectangle, scroll bars and back colour given before the window is
// made are what it shows first.
TEST(ImagingWindow, SettingsGivenBeforeTheWindowApplyToIt)
{
    CLead control;
    FillCoded(control, 200, 100);
    control.SetBackColor(0x000000);
    control.View().SetScrollBars(false);
    control.View().SetDisplayRect(20, 10, 100, 50); // half size
    EXPECT_EQ(control.View().GetWindow(), nullptr);
    EXPECT_FALSE(control.View().EffectRunning());
    EXPECT_EQ(control.View().HorzScrollPos(), 0);
    control.View().ForceRepaint(); // nothing to repaint yet

    QWidget parent;
    parent.resize(160, 90);
    ASSERT_TRUE(control.View().CreateControlWindow(&parent, 5, QRect(0, 0, 160, 90), true));
    parent.show();
    EXPECT_EQ(control.View().GetDlgCtrlID(), 5);
    const QImage shot = control.View().GetWindow()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(140, 80), qRgb(0, 0, 0));
    // Window (20 + x, 10 + y) shows the source around (2x, 2y), smoothed.
    for (const QPoint at : {QPoint(30, 20), QPoint(60, 35), QPoint(110, 50)}) {
        const QRgb want = SourcePixel(2 * (at.x() - 20), 2 * (at.y() - 10));
        const QRgb got = shot.pixel(at);
        EXPECT_LE(std::abs(qRed(got) - qRed(want)), 2) << at.x() << ',' << at.y();
        EXPECT_LE(std::abs(qGreen(got) - qGreen(want)), 2) << at.x() << ',' << at.y();
        EXPECT_EQ(qBlue(got), qBlue(want)) << at.x() << ',' << at.y();
    }
}

// Shapes drawn with DrawPersistent off and the region's frame show on the window
// over the picture, never in it; the next picture the control takes removes them.
TEST(ImagingWindow, ShapesAndTheRegionFrameShowOnTheWindowOnly)
{
    Window w(200, 100);
    FillCoded(w.control, 200, 100);
    const QImage picture = w.control.ToImage();
    auto shot = [&] { return w.shot().convertToFormat(QImage::Format_RGB32); };
    auto source = [&](const QImage& s, const QRect& area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += s.pixel(x, y) == SourcePixel(x, y) ? 1 : 0;
        return n;
    };
    ASSERT_EQ(source(shot(), QRect(0, 0, 200, 100)), 200 * 100);

    w.control.Drawing().SetDrawPersistent(false);
    w.control.Drawing().SetPenColor(0x0000FF); // red
    w.control.Drawing().SetFillStyle(IMG_FILL_SOLID);
    w.control.Drawing().SetFillColor(0xFF0000); // blue
    ASSERT_EQ(w.control.Drawing().DrawRectangle(10, 10, 30, 20), 0);
    ASSERT_EQ(w.control.Region().SetRegionRect(100, 20, 60, 40, 1), 0);
    w.control.Region().SetRegionFrameVisible(true);
    EXPECT_TRUE(imagingtest::SamePixels(w.control.ToImage(), picture));
    QImage s = shot();
    EXPECT_EQ(s.pixel(10, 20), qRgb(255, 0, 0)); // the rectangle's edge
    EXPECT_EQ(s.pixel(25, 20), qRgb(0, 0, 255)); // its inside
    // Every pixel of the frame's top edge is one of its dashes, black or white;
    // inside and outside the frame the picture shows.
    int dashes = 0;
    for (int x = 101; x < 159; ++x)
        dashes += s.pixel(x, 20) == qRgb(0, 0, 0) || s.pixel(x, 20) == qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_GT(dashes, 58 / 2);
    EXPECT_EQ(source(s, QRect(102, 22, 56, 36)), 56 * 36);
    EXPECT_EQ(source(s, QRect(170, 0, 30, 100)), 30 * 100);

    w.control.Region().SetRegionFrameVisible(false);
    EXPECT_EQ(source(shot(), QRect(100, 20, 61, 41)), 61 * 41);
    w.control.Region().SetRegionFrameVisible(true);

    // A new picture: no region, no shapes.
    FillCoded(w.control, 200, 100);
    EXPECT_FALSE(w.control.Region().HasRegion());
    EXPECT_EQ(source(shot(), QRect(0, 0, 200, 100)), 200 * 100);
}

} // namespace
