#pragma once
// A canvas in edit mode over a generated picture whose every pixel tells its
// place, with a drawing-settings bar of its own, and the mouse driven through
// the picture control as a user would.
#include "support/imaging_fixtures.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"
#include "viewer/canvas/imagecanvas.h"
#include "viewer/drawsetting/dlgdrawsetting.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace editortest {

inline QRgb Coded(int x, int y)
{
    return qRgb(x % 251, y % 241, ((x / 251) * 7 + (y / 241) * 13) % 256);
}

inline void LoadCoded(CLead& lead, int w, int h)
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

class EditorHost : public ICanvasHost
{
public:
    int mode = 1;
    CDlgDrawSetting* bar = nullptr;
    int ViewerMode() const override { return mode; }
    int SlideshowState() const override { return 0; }
    bool TakeFirstStep() override { return false; }
    qint32 OpenedItemNo() const override { return 0; }
    void RequestEffects() override { }
    const CDlgDrawSetting* DrawSettings() const override { return bar; }
};

struct Editor {
    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> frame;
    EditorHost host;
    CDlgDrawSetting bar;
    CImageCanvas canvas{&host};
    explicit Editor(QSize size = QSize(500, 400))
    {
        host.bar = &bar;
        canvas.resize(size);
        canvas.show();
    }
    // A picture shown at actual size, so that control pixels are picture pixels.
    void load(int w, int h)
    {
        LoadCoded(canvas.Picture(), w, h);
        canvas.ResetView();
        while (canvas.GetZoomStep() > 20 && canvas.StepZoom(-1)) { }
        while (canvas.GetZoomStep() < 20 && canvas.StepZoom(+1)) { }
        ASSERT_EQ(canvas.GetZoom(), 1000);
    }
    QWidget* control() { return canvas.Picture().View().GetWindow(); }
    QImage pixels() { return imagingtest::Pixels(canvas.Picture()); }
    // A press, a move on the way and a release with the left button.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(control(), button, Qt::NoModifier, from);
        QTest::mouseMove(control(), (from + to) / 2);
        QTest::mouseMove(control(), to);
        QTest::mouseRelease(control(), button, Qt::NoModifier, to);
    }
    // A double click as the mouse makes it: press, release, double click,
    // release.
    void doubleClick(QPoint at)
    {
        click(at);
        QTest::mouseDClick(control(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(control(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // The mouse moved over the control without a button.
    void hover(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(control()->mapToGlobal(at)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(control(), &move);
    }
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(control(), button, Qt::NoModifier, at);
        QTest::mouseRelease(control(), button, Qt::NoModifier, at);
    }
};

} // namespace editortest
