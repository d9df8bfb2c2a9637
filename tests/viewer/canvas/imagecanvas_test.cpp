// The canvas: the zoom table and its limits, the fit rules, view mode's fit that
// never enlarges, a large zoom painted with the right pixels, tool modes and the
// undo level.
#include "platform/imaging/leadwindow_p.h"
#include "support/imaging_fixtures.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"
#include "support/testenv.h"
#include "viewer/canvas/imagecanvas.h"
#include "viewer/canvas/zoomtable.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

class FakeHost : public ICanvasHost
{
public:
    int mode = 1;
    int slideState = 0;
    bool firstStep = false;
    int effectRequests = 0;
    int ViewerMode() const override { return mode; }
    int SlideshowState() const override { return slideState; }
    bool TakeFirstStep() override { return std::exchange(firstStep, false); }
    qint32 OpenedItemNo() const override { return 0; }
    void RequestEffects() override { ++effectRequests; }
};

QRgb Coded(int x, int y)
{
    return qRgb(x % 251, y % 241, ((x / 251) * 7 + (y / 241) * 13) % 256);
}

void LoadCoded(CLead& lead, int w, int h)
{
    ASSERT_EQ(lead.CreateBitmap(float(w), float(h), 24), 0);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = Coded(x, y);
    }
    QPainter* p = lead.GetBitmapDC();
    ASSERT_NE(p, nullptr);
    p->drawImage(0, 0, img);
    ASSERT_EQ(lead.ReleaseBitmapDC(), 0);
}

struct Canvas {
    FakeHost host;
    CImageCanvas canvas{&host};
    Canvas(int mode, QSize size = QSize(800, 600))
    {
        host.mode = mode;
        canvas.resize(size);
        canvas.show();
    }
    void load(int w, int h)
    {
        LoadCoded(canvas.Picture(), w, h);
        canvas.ResetView();
    }
};

TEST(ZoomTable, StepsAndPermille)
{
    const std::pair<int, int> table[]
        = {{1, 50}, {2, 100}, {20, 1000}, {40, 2000}, {41, 2100}, {50, 3000}, {51, 3200}, {55, 4000},
            {56, 4500}, {57, 5000}, {58, 6000}, {59, 7000}, {60, 8000}, {0, 50}, {61, 50}};
    for (const auto& [step, permille] : table)
        EXPECT_EQ(ZoomStepToPermille(step), permille) << step;
    EXPECT_EQ(ScaledSide(4000, 7000), 28000);
    EXPECT_EQ(ScaledSide(333, 50), 16); // truncated
}

// A picture that shrinks to 32 pixels or less is not zoomed out further, one
// that grows to 32768 or more not zoomed in; actual size is always allowed.
TEST(ZoomTable, Limits)
{
    struct Case {
        QSize picture;
        int from, delta, expected;
    };
    const Case cases[] = {
        {{40, 30}, 20, -1, 20}, // 38 x 28: refused
        {{40, 30}, 21, -1, 20}, // back to actual size: allowed
        {{40, 30}, 22, -1, 22}, // 42 x 31: refused, only actual size passes
        {{40, 30}, 23, -1, 22}, {{5000, 5000}, 57, +1, 58}, // 30000
        {{5000, 5000}, 58, +1, 58}, // 35000: refused
        {{5000, 5000}, 19, +1, 20}, {{100, 100}, 60, +1, 60}, // the end of the table
        {{100, 100}, 1, -1, 1}, {{64000, 100}, 19, +1, 20}, // actual size even when it is over the limit
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepZoomResult(c.from, c.delta, c.picture), c.expected)
            << c.picture.width() << 'x' << c.picture.height() << " from " << c.from;
}

TEST(ZoomTable, FitRules)
{
    struct Case {
        QSize client, picture;
        int width, height, whole;
    };
    const Case cases[] = {
        // Fits at 8000 per mille: the last step.
        {{500, 400}, {50, 40}, 60, 60, 60},
        // 800 wide at 1000: step 20 for the width; the height needs 600 / 900.
        {{800, 600}, {800, 900}, 19, 13, 13}, // a bar would take 16 of the 800
        {{800, 600}, {4000, 3000}, 4, 4, 4},
        // Far too big: step 1.
        {{100, 100}, {100000, 100000}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << 'x' << c.picture.height());
        EXPECT_EQ(FitWidthStep(c.client, c.picture, 16), c.width);
        EXPECT_EQ(FitHeightStep(c.client, c.picture, 16), c.height);
        EXPECT_EQ(FitWholeStep(c.client, c.picture, 16), c.whole);
    }
}

// The canvas in edit mode: a new picture is fitted; zooming steps and refuses as
// the table says and writes the status panes.
TEST(ImageCanvas, EditModeZoom)
{
    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> frame;
    Canvas c(1, QSize(500, 400));
    c.load(50, 40);
    EXPECT_EQ(c.canvas.GetZoomStep(), 60);
    EXPECT_EQ(c.canvas.GetZoom(), 8000);
    EXPECT_EQ(c.canvas.StatusText(CImageCanvas::PANE_ZOOM), QStringLiteral("800 %"));
    EXPECT_EQ(c.canvas.StatusText(CImageCanvas::PANE_SIZE), QStringLiteral("50 x 40"));
    EXPECT_EQ(c.canvas.GetDisplayRect(), QRectF(0, 0, 400, 320));
    // The control is centred at the picture's size.
    EXPECT_EQ(c.canvas.Picture().View().GetWindow()->geometry(), QRect(50, 40, 400, 320));

    // Zooming out of 40 x 30 stops before a side reaches 32 pixels.
    c.load(40, 30);
    while (c.canvas.StepZoom(-1)) { }
    EXPECT_EQ(c.canvas.GetZoomStep(), 22);
    EXPECT_EQ(c.canvas.StatusText(CImageCanvas::PANE_ZOOM), QStringLiteral("110 %"));

    c.load(5000, 5000);
    int steps = 0;
    while (c.canvas.StepZoom(+1))
        ++steps;
    EXPECT_EQ(c.canvas.GetZoomStep(), 58);
    EXPECT_EQ(c.canvas.GetZoom(), 6000);
}

// A 4000 x 3000 picture at 7000 per mille shows, wherever it is scrolled, the
// source pixel under each point.
TEST(ImageCanvas, LargeZoomPaintsTheRightPixels)
{
    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> frame;
    Canvas c(1, QSize(640, 480));
    c.load(4000, 3000);
    while (c.canvas.GetZoom() < 7000)
        ASSERT_TRUE(c.canvas.StepZoom(+1));
    EXPECT_EQ(c.canvas.GetZoomStep(), 59);
    EXPECT_EQ(c.canvas.GetDisplayRect(), QRectF(0, 0, 28000, 21000));
    CLead& lead = c.canvas.Picture();
    // A step without an anchor shows the picture from its top left.
    EXPECT_EQ(lead.View().HorzScrollPos(), 0);
    EXPECT_EQ(lead.View().VertScrollPos(), 0);
    // The picture itself stays at its size: the zoom is only in the painting.
    EXPECT_EQ(lead.PictureWidth(), 4000.f);
    for (const QPoint scroll : {QPoint(0, 0), QPoint(14000, 10500), QPoint(27000, 20000)}) {
        lead.View().SetScrollPos(scroll.x(), scroll.y());
        const QImage shot = lead.View().GetWindow()->grab().toImage();
        const int sx = lead.View().HorzScrollPos(), sy = lead.View().VertScrollPos();
        for (const QPoint p : {QPoint(0, 0), QPoint(6, 6), QPoint(7, 7), QPoint(300, 200), QPoint(600, 400)})
            EXPECT_EQ(shot.pixel(p), Coded((p.x() + sx) / 7, (p.y() + sy) / 7)) << p.x() << ',' << p.y();
    }
    // A step anchored at a point keeps the picture point under it.
    lead.View().SetScrollPos(7000, 7000);
    const QPoint anchor(100, 80);
    const double px = (lead.View().HorzScrollPos() + anchor.x()) / 7.0;
    ASSERT_TRUE(c.canvas.StepZoom(-1, true, anchor)); // to 6000
    EXPECT_NEAR((lead.View().HorzScrollPos() + anchor.x()) / 6.0, px, 0.5);
}

// View mode fits the picture into the canvas, never above actual size, and
// shows a reduced copy of it.
TEST(ImageCanvas, ViewModeFit)
{
    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> frame;
    Canvas c(0, QSize(800, 600));
    for (const QSize picture : {QSize(4000, 3000), QSize(3000, 4000), QSize(100, 80), QSize(5000, 50)}) {
        SCOPED_TRACE(testing::Message() << picture.width() << 'x' << picture.height());
        c.load(picture.width(), picture.height());
        const int expected = int(std::min(
            {qint64(800) * 1000 / picture.width(), qint64(600) * 1000 / picture.height(), qint64(1000)}));
        EXPECT_EQ(c.canvas.GetZoom(), expected);
        EXPECT_EQ(int(c.canvas.Picture().PictureWidth()), ScaledSide(picture.width(), expected));
        EXPECT_EQ(int(c.canvas.Picture().PictureHeight()), ScaledSide(picture.height(), expected));
        // Nothing of the picture lies outside the canvas.
        EXPECT_LE(c.canvas.Picture().PictureWidth(), 800.0f);
        EXPECT_LE(c.canvas.Picture().PictureHeight(), 600.0f);
        EXPECT_EQ(c.canvas.StatusText(CImageCanvas::PANE_SIZE),
            QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height()));
    }
}

// Every layout change (window resize, splitter, text pane on and off) fits the
// picture as loaded to the new canvas: three resizes never shrink it further,
// and its pixels are those of the loaded picture, not of a copy reduced again.
TEST(ImageCanvas, ViewModeRelayoutStartsFromTheLoadedPicture)
{
    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> frame;
    Canvas c(0, QSize(800, 600));
    c.load(1600, 1200);
    ASSERT_EQ(QSize(int(c.canvas.Picture().PictureWidth()), int(c.canvas.Picture().PictureHeight())),
        QSize(800, 600));
    const QSize sizes[] = {QSize(600, 600), QSize(800, 600), QSize(400, 300), QSize(800, 600)};
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << 'x' << size.height());
        c.canvas.resize(size);
        QCoreApplication::processEvents();
        const int zoom
            = int(std::min(qint64(size.width()) * 1000 / 1600, qint64(size.height()) * 1000 / 1200));
        EXPECT_EQ(c.canvas.GetZoom(), zoom);
        EXPECT_EQ(int(c.canvas.Picture().PictureWidth()), ScaledSide(1600, zoom));
        EXPECT_EQ(int(c.canvas.Picture().PictureHeight()), ScaledSide(1200, zoom));
    }
    // At 800 x 600 again the copy is the loaded picture reduced once: a pixel in
    // the middle of a flat-ish area matches the loaded picture's within rounding.
    const QImage shown = c.canvas.Picture().ToImage();
    ASSERT_EQ(shown.size(), QSize(800, 600));
    const QRgb got = shown.pixel(60, 60), want = Coded(120, 120);
    EXPECT_NEAR(qRed(got), qRed(want), 12);
    EXPECT_NEAR(qGreen(got), qGreen(want), 12);
}

TEST(ImageCanvas, ToolModesAndUndo)
{
    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> frame;
    Canvas c(1, QSize(400, 300));
    c.load(100, 80);
    struct Case {
        int command, mode;
        const char* prompt;
    };
    const Case cases[] = {
        {3023, CImageCanvas::TM_COPY, "コピーする領域を選択してください。"},
        {3066, CImageCanvas::TM_MOSAIC, "モザイク処理をする領域を選択してください。"},
        {3076, CImageCanvas::TM_ANN_SELECT, "アノテーションを選択できます。"},
        {3010, CImageCanvas::TM_DRAG, ""},
    };
    int previous = c.canvas.GetToolMode();
    for (const Case& k : cases) {
        c.canvas.SetToolMode(k.command);
        EXPECT_EQ(c.canvas.GetToolMode(), k.mode) << k.command;
        EXPECT_EQ(c.canvas.GetPrevToolMode(), previous) << k.command;
        EXPECT_EQ(c.canvas.StatusText(CImageCanvas::PANE_PROMPT), QString::fromUtf8(k.prompt));
        EXPECT_TRUE(c.canvas.OnUpdateToolCommand(k.command).checked);
        previous = k.mode;
    }
    EXPECT_FALSE(c.canvas.OnUpdateToolCommand(3034).enabled); // no annotation
    EXPECT_FALSE(c.canvas.OnUpdateToolCommand(3011).checked); // fits are never checked

    // One level of undo, and undoing the undo.
    EXPECT_FALSE(c.canvas.OnUpdateEditCommand(3038).enabled);
    c.canvas.SaveUndo(false);
    ASSERT_EQ(c.canvas.Picture().Fill(0x0000FF), 0);
    EXPECT_TRUE(c.canvas.OnUpdateEditCommand(3038).enabled);
    c.canvas.OnEditCommand(3038);
    EXPECT_EQ(c.canvas.GetUndoState(), 2);
    EXPECT_EQ(imagingtest::Pixels(c.canvas.Picture()).pixel(30, 20), Coded(30, 20));
    c.canvas.OnEditCommand(3038);
    EXPECT_EQ(c.canvas.GetUndoState(), 1);
    EXPECT_EQ(imagingtest::Pixels(c.canvas.Picture()).pixel(30, 20), qRgb(255, 0, 0));

    // No picture: every tool is off.
    FakeHost host;
    CImageCanvas empty(&host);
    EXPECT_FALSE(empty.OnUpdateToolCommand(3010).enabled);
}

} // namespace

// The wheel steps through the items wherever the picture is shown whole (view
// mode always, the editor when it fits) and scrolls a larger one; the zoom
// tool's clicks zoom one step in (left) or out (right) at the point clicked.
TEST(ImageCanvas, WheelStepsAndZoomToolClicks)
{
    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> frame;
    struct StepHost : FakeHost {
        QList<int> steps;
        void StepItem(int delta) override { steps << delta; }
    };
    auto wheel = [](QWidget* target, int delta) {
        QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        StepHost host;
        host.mode = mode;
        CImageCanvas canvas(&host);
        canvas.resize(400, 300);
        canvas.show();
        LoadCoded(canvas.Picture(), 200, 150);
        canvas.ResetView();
        QWidget* control = canvas.Picture().View().GetWindow();
        ASSERT_NE(control, nullptr);
        wheel(control, -120);
        wheel(&canvas, 120);
        EXPECT_EQ(host.steps, (QList<int>{1, -1}));
    }

    StepHost host;
    CImageCanvas canvas(&host);
    canvas.resize(400, 300);
    canvas.show();
    LoadCoded(canvas.Picture(), 200, 150);
    canvas.ResetView();
    canvas.SetToolMode(3014);
    ASSERT_EQ(canvas.GetToolMode(), CImageCanvas::TM_ZOOM);
    QWidget* control = canvas.Picture().View().GetWindow();
    const int step = canvas.GetZoomStep();
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(canvas.GetZoomStep(), step + 1);
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(canvas.GetZoomStep(), step + 3);
    QTest::mouseClick(control, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(canvas.GetZoomStep(), step + 2);
    // Zoomed in far enough, the picture no longer fits: the wheel scrolls it.
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    host.steps.clear();
    wheel(control, -120);
    EXPECT_TRUE(host.steps.isEmpty());
}

// A picture file loading shows the load prompt on the prompt line until it is
// loaded; the drawing tools' prompts are not taken for it afterwards.
TEST(ImageCanvas, TheLoadPromptShowsWhileAPictureLoads)
{
    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> frame;
    Canvas c(1, QSize(400, 300));
    const QString dir = testsupport::MakeTempDir(QStringLiteral("load"));
    QImage img(120, 90, QImage::Format_RGB888);
    img.fill(QColor(40, 90, 160));
    const QString path = dir + QStringLiteral("/p.png");
    ASSERT_TRUE(img.save(path, "PNG"));
    std::vector<QString> prompts;
    CLeadEx& lead = c.canvas.Picture();
    const auto shown = lead.OnProgress;
    lead.OnProgress = [&](short percent) {
        shown(percent);
        prompts.push_back(c.canvas.StatusText(CImageCanvas::PANE_PROMPT));
    };

    EXPECT_EQ(c.canvas.LoadPicture(path), 0);
    EXPECT_EQ(prompts, (std::vector<QString>{QStringLiteral("画像をロード中です。(0％)"), QString()}));
    EXPECT_EQ(lead.PictureWidth(), 120);
    EXPECT_FALSE(lead.ProgressEventsEnabled());

    // Another change of the picture afterwards tells of no load.
    prompts.clear();
    lead.SetProgressEventsEnabled(true);
    lead.OnProgress(50);
    EXPECT_EQ(prompts, std::vector<QString>{QString()});
    lead.SetProgressEventsEnabled(false);

    // A file that does not load leaves the prompt line empty.
    prompts.clear();
    EXPECT_NE(c.canvas.LoadPicture(dir + QStringLiteral("/missing.png")), 0);
    EXPECT_EQ(c.canvas.StatusText(CImageCanvas::PANE_PROMPT), QString());
}
