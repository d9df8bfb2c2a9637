// The editor's gestures on a generated picture: the line, arrow and region
// tools, drawing with the bar's choices, trimming and its limits, invert,
// mosaic, copy, red-eye, the picture's menu, the cursors and the undo level.
#include "shell/commands/commandregistry.h"
#include "support/testenv.h"
#include "viewer/annotation/annwnd.h"
#include "viewer/canvas/annotationeditor.h"
#include "viewer/canvas/canvascursors.h"
#include "viewer/canvas/editorfixture.h"
#include "viewer/canvas/editrules.h"
#include "viewer/dialogs/dlgmosaic.h"
#include "viewer/dialogs/dlgtrimming.h"
#include "viewer/dialogs/previewfit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>

using editortest::Coded;
using editortest::Editor;

namespace {

int CountColour(const QImage& img, const QRect& area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += img.pixel(x, y) == colour;
    return n;
}

} // namespace

// A click without a drag in line or arrow mode makes nothing and asks for the
// start point again; a drag of less than 2 x 2 in a region mode is ignored.
TEST(EditorGestures, ClicksAndTinyRegionsDoNothing)
{
    testsupport::MessageRecorder boxes;
    Editor e;
    e.load(200, 150);
    const QImage before = e.pixels();
    for (int command : {3068, 3072}) {
        e.canvas.SetToolMode(command);
        e.click(QPoint(50, 50));
        EXPECT_EQ(e.canvas.StatusText(CImageCanvas::PANE_PROMPT), QStringLiteral("始点を指定してください。"));
    }
    for (int command : {3058, 3015, 3070}) {
        e.canvas.SetToolMode(command);
        e.drag(QPoint(50, 50), QPoint(51, 80));
    }
    EXPECT_EQ(e.canvas.AnnotationEditor().AnnotationCount(), 0);
    EXPECT_TRUE(imagingtest::SamePixels(e.pixels(), before));
    EXPECT_EQ(e.canvas.GetUndoState(), 0);
    EXPECT_FALSE(e.canvas.m_bModified);
    EXPECT_EQ(boxes.count(), 0u);
}

// Arrows dragged four ways point to where the drag ended.
TEST(EditorGestures, ArrowDirections)
{
    Editor e;
    e.load(300, 200);
    e.canvas.SetToolMode(3072);
    struct Case {
        QPoint from, to;
        int direction;
    };
    const Case cases[] = {{{40, 40}, {100, 90}, 4}, {{40, 150}, {100, 100}, 2}, {{200, 40}, {150, 90}, 3},
        {{250, 150}, {200, 100}, 1}};
    for (const Case& c : cases) {
        e.drag(c.from, c.to);
        ASSERT_GT(e.canvas.AnnotationEditor().AnnotationCount(), 0);
        const CAnnWnd* a
            = e.canvas.AnnotationEditor().Annotation(e.canvas.AnnotationEditor().AnnotationCount() - 1);
        EXPECT_EQ(a->Kind(), AnnPointer);
        EXPECT_EQ(a->m_data.Flags, c.direction);
        // The window is the two points' box widened by 8 pixels on every side,
        // whichever way the drag went.
        const QPoint low(std::min(c.from.x(), c.to.x()), std::min(c.from.y(), c.to.y()));
        const QSize box(std::abs(c.to.x() - c.from.x()) + 1, std::abs(c.to.y() - c.from.y()) + 1);
        EXPECT_EQ(a->PictureRect(), QRect(low, box).adjusted(-8, -8, 8, 8));
        // The tip lies at the end of the drag.
        const CAnnWnd::ArrowShape s
            = CAnnWnd::ArrowGeometry(e.canvas.AnnotationEditor().AnnotationWindowRect(a), a->m_data.Flags);
        EXPECT_LE((s.tip - c.to).manhattanLength(), 2);
        EXPECT_LE((s.tail - c.from).manhattanLength(), 2);
    }
    EXPECT_EQ(e.canvas.AnnotationEditor().AnnotationCount(), 4);
    EXPECT_TRUE(e.canvas.m_bAnnModified);
    EXPECT_EQ(e.canvas.GetUndoState(), 0);
}

// Line, rectangle and ellipse land in the pixels with the bar's colour, width,
// style and fill; one undo gives the picture back.
TEST(EditorGestures, ShapesDrawnWithTheBarsChoices)
{
    Editor e;
    e.load(300, 200);
    auto* width = qobject_cast<QComboBox*>(e.bar.Control(CDlgDrawSetting::IDC_WIDTH));
    auto* style = qobject_cast<QComboBox*>(e.bar.Control(CDlgDrawSetting::IDC_STYLE));
    auto* fill = qobject_cast<QComboBox*>(e.bar.Control(CDlgDrawSetting::IDC_FILL));
    ASSERT_TRUE(width && style && fill);
    const QImage original = e.pixels();

    // A solid red line 5 pixels wide.
    e.canvas.SetToolMode(3068);
    e.bar.m_outColor = 0x0000FF;
    width->setCurrentIndex(4);
    style->setCurrentIndex(0);
    e.drag(QPoint(20, 100), QPoint(280, 100));
    QImage img = e.pixels();
    for (int y = 98; y <= 102; ++y)
        EXPECT_EQ(img.pixel(150, y), qRgb(255, 0, 0)) << y;
    EXPECT_EQ(img.pixel(150, 105), Coded(150, 105));
    EXPECT_TRUE(e.canvas.m_bModified);
    e.canvas.OnEditCommand(3038);
    EXPECT_TRUE(imagingtest::SamePixels(e.pixels(), original));

    // A dotted line is one pixel wide and leaves gaps.
    e.canvas.OnEditCommand(3038); // redo: the line is back
    e.bar.m_outColor = 0xFF0000;
    style->setCurrentIndex(2);
    style->activated(2);
    EXPECT_EQ(width->currentIndex(), 0);
    e.drag(QPoint(20, 50), QPoint(280, 50));
    img = e.pixels();
    const int blue = CountColour(img, QRect(30, 50, 240, 1), qRgb(0, 0, 255));
    EXPECT_GT(blue, 40);
    EXPECT_LT(blue, 220);
    EXPECT_EQ(CountColour(img, QRect(30, 51, 240, 1), qRgb(0, 0, 255)), 0);

    // A green rectangle filled solid yellow.
    e.canvas.SetToolMode(3070);
    style->setCurrentIndex(0);
    width->setCurrentIndex(0);
    e.bar.m_outColor = 0x00FF00;
    e.bar.m_inColor = 0x00FFFF;
    fill->setCurrentIndex(1);
    e.drag(QPoint(20, 120), QPoint(120, 180));
    img = e.pixels();
    EXPECT_EQ(img.pixel(20, 150), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(70, 120), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(70, 150), qRgb(255, 255, 0));
    EXPECT_EQ(img.pixel(130, 150), Coded(130, 150));

    // An ellipse without fill: its middle keeps the picture, its top is drawn,
    // the rectangle's corner stays.
    e.canvas.SetToolMode(3069);
    fill->setCurrentIndex(0);
    width->setCurrentIndex(2);
    e.bar.m_outColor = 0xFF00FF;
    e.drag(QPoint(150, 110), QPoint(250, 190));
    img = e.pixels();
    EXPECT_EQ(img.pixel(200, 150), Coded(200, 150));
    EXPECT_EQ(img.pixel(200, 112), qRgb(255, 0, 255));
    EXPECT_EQ(img.pixel(152, 112), Coded(152, 112));
}

// Freehand draws each stroke of the mouse into the picture with the bar's
// colour, and the whole stroke is one undo step.
TEST(EditorGestures, FreehandStroke)
{
    Editor e;
    e.load(200, 150);
    const QImage original = e.pixels();
    e.canvas.SetToolMode(3067);
    e.bar.m_outColor = 0x000000;
    QWidget* c = e.control();
    QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    for (int x = 30; x <= 180; x += 30)
        QTest::mouseMove(c, QPoint(x, x < 100 ? 20 : 120));
    QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, QPoint(180, 120));
    const QImage img = e.pixels();
    EXPECT_EQ(img.pixel(40, 20), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(150, 120), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(40, 60), Coded(40, 60));
    EXPECT_TRUE(e.canvas.m_bModified);
    e.canvas.OnEditCommand(3038);
    EXPECT_TRUE(imagingtest::SamePixels(e.pixels(), original));
}

// Invert and mosaic change the selected part only; copy puts exactly that part
// on the clipboard after asking.
TEST(EditorGestures, InvertMosaicAndCopyKeepToTheRegion)
{
    testsupport::MessageRecorder boxes;
    Editor e;
    e.load(200, 150);
    const QRect region(40, 30, 60, 50);

    e.canvas.SetToolMode(3058);
    e.drag(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()));
    QImage img = e.pixels();
    for (const QPoint p : {QPoint(40, 30), QPoint(70, 50), QPoint(99, 79)})
        EXPECT_EQ(img.pixel(p), Coded(p.x(), p.y()) ^ 0x00FFFFFF) << p.x() << ',' << p.y();
    for (const QPoint p : {QPoint(39, 30), QPoint(100, 50), QPoint(70, 80), QPoint(10, 10)})
        EXPECT_EQ(img.pixel(p), Coded(p.x(), p.y())) << p.x() << ',' << p.y();
    e.canvas.OnEditCommand(3038);

    // The mosaic dialog shows the part with 10-pixel tiles; OK applies them.
    int dialogTile = 0;
    testsupport::WhenModal("CDlgMosaic", [&](QWidget* w) {
        auto* dlg = static_cast<CDlgMosaic*>(w);
        dialogTile = dlg->TileEdit()->text().toInt();
        dlg->EndDialog(IDOK);
    });
    e.canvas.SetToolMode(3066);
    e.drag(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()));
    EXPECT_EQ(dialogTile, 10);
    img = e.pixels();
    EXPECT_EQ(img.pixel(40, 30), img.pixel(49, 39));
    EXPECT_NE(img.pixel(40, 30), Coded(40, 30));
    EXPECT_EQ(img.pixel(39, 30), Coded(39, 30));
    EXPECT_EQ(img.pixel(100, 80), Coded(100, 80));
    EXPECT_EQ(e.frame.settings.IEMosaicTile, 10);
    e.canvas.OnEditCommand(3038);

    QApplication::clipboard()->clear();
    e.canvas.SetToolMode(3063);
    e.drag(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()));
    ASSERT_GE(boxes.count(), 1u);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("選択された領域をコピーしますか？"));
    EXPECT_EQ(boxes.lastCaption(), QStringLiteral("コピー"));
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), region.size());
    EXPECT_EQ(copied.pixel(0, 0) | 0xFF000000, Coded(40, 30));
    EXPECT_EQ(copied.pixel(59, 49) | 0xFF000000, Coded(99, 79));

    // No: nothing is copied.
    QApplication::clipboard()->clear();
    boxes.queueAnswer(IDNO);
    e.drag(region.topLeft(), region.topLeft() + QPoint(10, 10));
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());
}

// A region is the same pixels whichever corner the drag starts from: dragged
// left or up, its edges stay where the mouse was pressed and released.
TEST(EditorGestures, ARegionDraggedAnyWayCoversTheSamePixels)
{
    testsupport::MessageRecorder boxes;
    const QRect region(40, 30, 80, 60); // (40,30) to (120,90)
    const QPoint a = region.topLeft(), b = region.topLeft() + QPoint(region.width(), region.height());
    const struct {
        QPoint from, to;
    } drags[] = {{a, b}, {b, a}, {QPoint(b.x(), a.y()), QPoint(a.x(), b.y())},
        {QPoint(a.x(), b.y()), QPoint(b.x(), a.y())}};
    for (const auto& d : drags) {
        SCOPED_TRACE(QStringLiteral("%1,%2 to %3,%4")
                         .arg(d.from.x())
                         .arg(d.from.y())
                         .arg(d.to.x())
                         .arg(d.to.y())
                         .toStdString());
        Editor e;
        e.load(200, 150);
        // Invert: exactly the region changes.
        e.canvas.SetToolMode(3058);
        e.drag(d.from, d.to);
        const QImage img = e.pixels();
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                const QRgb expected = region.contains(x, y) ? Coded(x, y) ^ 0x00FFFFFF : Coded(x, y);
                ASSERT_EQ(img.pixel(x, y), expected) << x << ',' << y;
            }
        e.canvas.OnEditCommand(3038);

        // Trim: the region is what is left.
        testsupport::WhenModal(
            "CDlgTrimming", [](QWidget* w) { static_cast<CDlgTrimming*>(w)->EndDialog(IDOK); });
        e.canvas.SetToolMode(3061);
        e.drag(d.from, d.to);
        EXPECT_EQ(e.canvas.Picture().PictureWidth(), float(region.width()));
        EXPECT_EQ(e.canvas.Picture().PictureHeight(), float(region.height()));
        EXPECT_EQ(e.pixels().pixel(0, 0), Coded(region.left(), region.top()));
        EXPECT_EQ(e.pixels().pixel(region.width() - 1, region.height() - 1),
            Coded(region.right(), region.bottom()));
    }
}

// Trimming refuses less than 32 x 32 screen pixels; a trim keeps annotations in
// their places on the picture, brings one left outside back with one message,
// and one undo gives the whole picture back.
TEST(EditorGestures, Trimming)
{
    testsupport::MessageRecorder boxes;
    Editor e;
    e.load(200, 150);
    e.canvas.SetToolMode(3061);
    e.drag(QPoint(20, 20), QPoint(51, 80));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(
        boxes.lastText(), QStringLiteral("トリミングする画像サイズが小さすぎます。\nやり直してください。"));
    EXPECT_EQ(boxes.lastCaption(), QStringLiteral("トリミング"));
    EXPECT_EQ(e.canvas.Picture().PictureWidth(), 200.f);

    AnnotationData inside;
    inside.Kind = AnnRedact;
    inside.Left = 60, inside.Top = 50, inside.Right = 70, inside.Bottom = 60;
    AnnotationData outside = inside;
    outside.Left = 150, outside.Top = 120, outside.Right = 170, outside.Bottom = 130;
    e.canvas.AnnotationEditor().SetAnnotations({inside, outside});
    e.canvas.AnnotationEditor().CreateAnnotationWindows();

    QString question;
    testsupport::WhenModal("CDlgTrimming", [&](QWidget* w) {
        auto* dlg = static_cast<CDlgTrimming*>(w);
        question = dlg->findChild<QWidget*>(QStringLiteral("1334"))->property("text").toString();
        // The part is shown at its size, not enlarged.
        EXPECT_EQ(dlg->Preview().View().DisplayWidth(), 80.f);
        dlg->EndDialog(IDOK);
    });
    boxes.clear();
    e.canvas.SetToolMode(3061);
    e.drag(QPoint(40, 30), QPoint(120, 90));
    EXPECT_EQ(question, QStringLiteral("この画像をトリミングします。"));
    EXPECT_EQ(e.canvas.Picture().PictureWidth(), 80.f);
    EXPECT_EQ(e.canvas.Picture().PictureHeight(), 60.f);
    EXPECT_EQ(e.pixels().pixel(0, 0), Coded(40, 30));
    EXPECT_EQ(e.canvas.AnnotationEditor().Annotation(0)->PictureRect(), QRect(20, 20, 10, 10));
    // The one outside came back to the middle, keeping its size.
    EXPECT_EQ(e.canvas.AnnotationEditor().Annotation(1)->PictureRect(), QRect(30, 25, 20, 10));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(
        boxes.lastText(), QStringLiteral("アノテーションが画像領域の外に出ました。\n中央に移動します。"));
    EXPECT_EQ(boxes.lastCaption(), QStringLiteral("アノテーション"));
    EXPECT_TRUE(e.canvas.m_bModified);
    e.canvas.OnEditCommand(3038);
    EXPECT_EQ(e.canvas.Picture().PictureWidth(), 200.f);
}

// The standby-image range keeps the phone's proportions: 300 x 100 dragged
// with 240 x 320 is 75 x 100, anchored at the start. Settings outside the
// makers' ranges fall back to their defaults instead of dividing by zero.
TEST(EditorRules, AspectFit)
{
    const QPointF s(10, 10);
    EXPECT_EQ(FitAspect(s, QPointF(310, 110), 240.0 / 320.0), QPointF(85, 110));
    EXPECT_EQ(FitAspect(s, QPointF(-290, 110), 0.75), QPointF(-65, 110));
    EXPECT_EQ(FitAspect(s, QPointF(40, 410), 0.75), QPointF(40, 50));
    EXPECT_EQ(FitAspect(s, QPointF(40, 10), 0.75), QPointF(40, 10)); // no height: as dragged
    struct Case {
        int w, h;
        double standby, icon;
    };
    // Standby sides 10..1000 (default 120), icon sides 10..255 (default 32).
    const Case cases[] = {{240, 320, 0.75, 240.0 / 32}, {240, 0, 2.0, 240.0 / 32}, {0, 0, 1.0, 1.0},
        {100, 5000, 100.0 / 120, 100.0 / 32}, {64, 32, 2.0, 2.0}, {300, 32, 300.0 / 32, 1.0},
        {9, 1001, 1.0, 1.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(StandbyRatio(c.w, c.h), c.standby) << c.w << 'x' << c.h;
        EXPECT_DOUBLE_EQ(IconRatio(c.w, c.h), c.icon) << c.w << 'x' << c.h;
    }
}

// The standby range dragged on the canvas is cut to the phone's proportions.
TEST(EditorGestures, StandbyRangeFollowsTheRatio)
{
    testsupport::MessageRecorder boxes;
    Editor e;
    e.frame.settings.KeitaiSizeW = 240;
    e.frame.settings.KeitaiSizeH = 320;
    e.load(400, 300);
    QString question;
    testsupport::WhenModal("CDlgTrimming", [&](QWidget* w) {
        auto* dlg = static_cast<CDlgTrimming*>(w);
        question = dlg->findChild<QWidget*>(QStringLiteral("1334"))->property("text").toString();
        dlg->EndDialog(IDOK);
    });
    e.canvas.SetToolMode(3064);
    e.drag(QPoint(20, 20), QPoint(320, 120));
    EXPECT_EQ(question, QStringLiteral("この範囲で待ち受け画像を作成します。"));
    EXPECT_EQ(e.canvas.Picture().PictureWidth(), 75.f);
    EXPECT_EQ(e.canvas.Picture().PictureHeight(), 100.f);
}

// Red-eye: red that stands out from both other channels becomes the green;
// bluish and greenish pixels stay (the differences are signed).
TEST(EditorRules, RedEyePixelRule)
{
    struct Case {
        int r, g, b, red;
    };
    const Case cases[] = {{200, 60, 50, 60}, {120, 100, 100, 120}, {10, 100, 100, 10}, {10, 200, 50, 10},
        {60, 40, 200, 60}, {200, 50, 60, 50}, {120, 40, 40, 40}, {100, 80, 66, 100}};
    for (const Case& c : cases) {
        uint8_t red = uint8_t(c.r);
        RedEyePixel(red, uint8_t(c.g), uint8_t(c.b));
        EXPECT_EQ(red, c.red) << c.r << ',' << c.g << ',' << c.b;
    }
    auto p16 = [](int r, int g, int b, bool top) {
        return uint16_t((top ? 0x8000 : 0) | (r << 10) | (g << 5) | b);
    };
    EXPECT_EQ(RedEyePixel16(p16(25, 7, 6, true)), p16(7, 7, 6, true));
    EXPECT_EQ(RedEyePixel16(p16(15, 12, 12, false)), p16(15, 12, 12, false)); // 3 < 4
    EXPECT_EQ(RedEyePixel16(p16(20, 10, 10, false)), p16(10, 10, 10, false)); // 10 > 9 both ways
    EXPECT_EQ(RedEyePixel16(p16(1, 12, 12, false)), p16(1, 12, 12, false)); // no wrap-around
}

// The red-eye tool corrects inside the region only, on a 24-bit picture.
TEST(EditorGestures, RedEyeRegion)
{
    Editor e;
    ASSERT_EQ(e.canvas.Picture().CreateBitmap(120, 80, 24), 0);
    QPainter* p = e.canvas.Picture().GetBitmapDC();
    p->fillRect(0, 0, 120, 80, QColor(200, 60, 50));
    p->fillRect(0, 40, 120, 40, QColor(10, 100, 100));
    e.canvas.Picture().ReleaseBitmapDC();
    e.canvas.ResetView();
    while (e.canvas.GetZoomStep() > 20 && e.canvas.StepZoom(-1)) { }
    e.canvas.SetToolMode(3065);
    ASSERT_TRUE(e.canvas.OnUpdateToolCommand(3065).enabled);
    e.drag(QPoint(10, 10), QPoint(60, 70));
    const QImage img = e.pixels();
    EXPECT_EQ(img.pixel(30, 20), qRgb(60, 60, 50));
    EXPECT_EQ(img.pixel(30, 60), qRgb(10, 100, 100));
    EXPECT_EQ(img.pixel(90, 20), qRgb(200, 60, 50));
    EXPECT_EQ(img.pixel(5, 5), qRgb(200, 60, 50));
}

// The right button in drag mode opens the picture's menu; its zoom-in keeps
// the picture point under the place clicked.
TEST(EditorGestures, PictureMenuZoomsAtThePoint)
{
    Editor e(QSize(400, 300));
    editortest::LoadCoded(e.canvas.Picture(), 1200, 900);
    e.canvas.ResetView();
    e.canvas.SetToolMode(3046);
    const QPoint at(150, 100);
    const int step = e.canvas.GetZoomStep();
    const double px = (e.canvas.Picture().View().HorzScrollPos() + at.x()) * 1000.0 / e.canvas.GetZoom();
    e.click(at, Qt::RightButton);
    QMenu* menu = e.canvas.ImageMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QAction* zoomIn = nullptr;
    for (QAction* a : menu->actions())
        if (Commands().Items(3079).contains(a))
            zoomIn = a;
    ASSERT_NE(zoomIn, nullptr);
    EXPECT_TRUE(zoomIn->isEnabled());
    menu->hide();
    zoomIn->trigger();
    EXPECT_EQ(e.canvas.GetZoomStep(), step + 1);
    EXPECT_NEAR((e.canvas.Picture().View().HorzScrollPos() + at.x()) * 1000.0 / e.canvas.GetZoom(), px, 1.0);

    // In another mode the right button opens nothing.
    e.canvas.SetToolMode(3058);
    menu->hide();
    e.click(at, Qt::RightButton);
    EXPECT_FALSE(menu->isVisible());
}

// Each tool shows its own cursor over the picture.
TEST(EditorGestures, CursorsByMode)
{
    Editor e;
    e.load(200, 150);
    const std::pair<int, int> table[] = {{3046, 181}, {3047, 194}, {3063, 185}, {3061, 191}, {3067, 277},
        {3068, 269}, {3069, 270}, {3070, 272}, {3058, 190}, {3065, 184}, {3066, 266}, {3064, 278},
        {3071, 279}, {3075, 187}, {3073, 186}, {3074, 183}, {3072, 189}, {3077, 192}};
    for (const auto& [command, id] : table) {
        e.canvas.SetToolMode(command);
        e.hover(QPoint(50 + command % 7, 50));
        EXPECT_EQ(e.canvas.CursorId(), id) << command;
        EXPECT_EQ(e.control()->cursor().pixmap().toImage(), CanvasCursor(id).pixmap().toImage()) << command;
    }
    // Distinct pictures.
    EXPECT_NE(CanvasCursor(185).pixmap().toImage(), CanvasCursor(191).pixmap().toImage());
}

// The previews of the trimming and mosaic dialogs reduce a large part keeping
// its proportions and never enlarge a small one.
TEST(EditorDialogs, PreviewFitAndTileValidation)
{
    struct Fit {
        QSize client, display, shown;
    };
    const Fit fits[] = {{{320, 240}, {640, 240}, {320, 120}}, {{320, 240}, {100, 480}, {50, 240}},
        {{320, 240}, {100, 50}, {100, 50}}, {{320, 240}, {1000, 1000}, {240, 240}}};
    for (const Fit& f : fits)
        EXPECT_EQ(FitPreview(f.client, f.display), f.shown) << f.display.width() << 'x' << f.display.height();

    struct Tile {
        const char* typed;
        int before;
        const char* shown;
        int after;
        bool changed;
    };
    const Tile tiles[] = {{"0", 10, "1", 1, true}, {"1500", 10, "999", 999, true},
        {"12a", 12, "12", 12, false}, {"", 7, "7", 7, false}, {"25", 10, "25", 25, true},
        {"10", 10, "10", 10, false}, {"99999999999", 999, "999", 999, false}};
    for (const Tile& t : tiles) {
        QString text = QString::fromLatin1(t.typed);
        int v = t.before;
        EXPECT_EQ(ValidateTileEdit(text, v), t.changed) << t.typed;
        EXPECT_EQ(text, QString::fromLatin1(t.shown)) << t.typed;
        EXPECT_EQ(v, t.after) << t.typed;
    }
}

// The mosaic dialog: a typed "0" becomes "1" and previews the part unchanged;
// "1500" becomes "999"; letters are put back. The tile size is the caller's.
TEST(EditorDialogs, MosaicDialogEdit)
{
    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> frame;
    CLeadEx part;
    editortest::LoadCoded(part, 60, 40);
    int tile = 10;
    CDlgMosaic dlg(&tile);
    CLeadEx source;
    source.SetPictureHandle(part.PictureHandle());
    dlg.m_hBitmap = source.RegionBitmap();
    EXPECT_EQ(dlg.m_hBitmap, 0); // no region: nothing to show
    source.Region().SetRegionRect(0, 0, 60, 40, 0);
    dlg.m_hBitmap = source.RegionBitmap();
    testsupport::WhenModal("CDlgMosaic", [&](QWidget*) {
        QLineEdit* edit = dlg.TileEdit();
        EXPECT_EQ(edit->text(), QStringLiteral("10"));
        EXPECT_EQ(
            imagingtest::Pixels(dlg.Preview()).pixel(0, 0), imagingtest::Pixels(dlg.Preview()).pixel(9, 9));
        edit->setText(QStringLiteral("0"));
        EXPECT_EQ(edit->text(), QStringLiteral("1"));
        EXPECT_EQ(tile, 1);
        EXPECT_TRUE(imagingtest::SamePixels(imagingtest::Pixels(dlg.Preview()), imagingtest::Pixels(part)));
        edit->setText(QStringLiteral("1500"));
        EXPECT_EQ(edit->text(), QStringLiteral("999"));
        edit->setText(QStringLiteral("x"));
        EXPECT_EQ(edit->text(), QStringLiteral("999"));
        EXPECT_EQ(tile, 999);
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The progress prompts of the long operations.
TEST(EditorRules, ProgressPrompts)
{
    EXPECT_EQ(ProgressPrompt(7, 40), QStringLiteral("線を描画しています。(40％)"));
    EXPECT_EQ(ProgressPrompt(37, 0), QStringLiteral("画像をロード中です。(0％)"));
    EXPECT_EQ(ProgressPrompt(12, 99), QStringLiteral("画像の選択した範囲にモザイクをかけています。(99％)"));
    EXPECT_EQ(ProgressPrompt(4, 100), QString());
    EXPECT_EQ(ProgressPrompt(0, 50), QString());
}

namespace {
void Tick(QTimer& timer)
{
    QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
}
} // namespace

// Holding a button in zoom mode zooms once at the press and then once a tick
// from the 51st tick on; any release stops it.
TEST(EditorGestures, ZoomRepeat)
{
    Editor e(QSize(400, 300));
    editortest::LoadCoded(e.canvas.Picture(), 1200, 900);
    e.canvas.ResetView();
    e.canvas.SetToolMode(3047);
    const int step = e.canvas.GetZoomStep();
    QTest::mousePress(e.control(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(e.canvas.GetZoomStep(), step + 1);
    ASSERT_TRUE(e.canvas.RepeatTimer().isActive());
    EXPECT_EQ(e.canvas.RepeatTimer().interval(), 10);
    for (int i = 0; i < 50; ++i)
        Tick(e.canvas.RepeatTimer());
    EXPECT_EQ(e.canvas.GetZoomStep(), step + 1);
    Tick(e.canvas.RepeatTimer());
    Tick(e.canvas.RepeatTimer());
    EXPECT_EQ(e.canvas.GetZoomStep(), step + 3);
    QTest::mouseRelease(e.control(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_FALSE(e.canvas.RepeatTimer().isActive());

    // The right button zooms out the same way.
    QTest::mousePress(e.control(), Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(e.canvas.GetZoomStep(), step + 2);
    for (int i = 0; i < 51; ++i)
        Tick(e.canvas.RepeatTimer());
    EXPECT_EQ(e.canvas.GetZoomStep(), step + 1);
    QTest::mouseRelease(e.control(), Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_FALSE(e.canvas.RepeatTimer().isActive());
}

// A region dragged beyond the picture control's edge scrolls the view towards
// the cursor by 8 x (1 + distance / 64) pixels a tick, the start point moving
// with the picture; the size of the band shows in the status bar.
TEST(EditorGestures, RegionAutoScroll)
{
    testsupport::MessageRecorder boxes;
    Editor e(QSize(400, 300));
    e.load(1000, 800);
    e.canvas.SetToolMode(3058);
    QWidget* c = e.control();
    ASSERT_EQ(c->width(), 400);
    QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(c, QPoint(200, 150));
    EXPECT_TRUE(e.canvas.RegionTimer().isActive());
    EXPECT_EQ(e.canvas.RegionTimer().interval(), 20);
    QCursor::setPos(c->mapToGlobal(QPoint(200, 150)));
    Tick(e.canvas.RegionTimer());
    EXPECT_EQ(e.canvas.StatusText(CImageCanvas::PANE_SELECTION), QStringLiteral("100 x 50"));
    EXPECT_EQ(e.canvas.Picture().View().HorzScrollPos(), 0);
    // 100 pixels beyond the right edge of the view: 16 a tick.
    const int right = c->width() - c->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 1;
    QCursor::setPos(c->mapToGlobal(QPoint(right + 100, 150)));
    Tick(e.canvas.RegionTimer());
    EXPECT_EQ(e.canvas.Picture().View().HorzScrollPos(), 16);
    Tick(e.canvas.RegionTimer());
    EXPECT_EQ(e.canvas.Picture().View().HorzScrollPos(), 32);
    // Released: the region started at picture x 100 and ends at 32 + the point.
    QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
    EXPECT_FALSE(e.canvas.RegionTimer().isActive());
    const QImage img = e.pixels();
    EXPECT_EQ(img.pixel(100, 100), Coded(100, 100) ^ 0x00FFFFFF);
    EXPECT_EQ(img.pixel(331, 149), Coded(331, 149) ^ 0x00FFFFFF);
    EXPECT_EQ(img.pixel(99, 120), Coded(99, 120));
    EXPECT_EQ(img.pixel(333, 120), Coded(333, 120));
}
