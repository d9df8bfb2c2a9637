// The picture-background dialog and the transparent buttons that take their part
// of it, as the navigators use them.
#include "shell/controls/bitmapbkdialog.h"
#include "shell/controls/imagebutton.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Left half red, right half blue, 20 x 10.
QImage halves()
{
    QImage img(20, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            img.setPixel(x, y, x < 10 ? qRgb(200, 0, 0) : qRgb(0, 0, 200));
    return img;
}

// Passes the background it is given in OnBackgroundDrawn on to its child button, so the test never
// has to call CaptureBackground itself.
class Navigator : public CBitmapBkDialog
{
public:
    CImageButton* button;
    Navigator()
    {
        button = new CImageButton(this);
        // Every pixel is the key colour, so nothing of the picture hides the background and a grab
        // of the button shows what it captured.
        QImage keyOnly(8, 8, QImage::Format_RGB32);
        keyOnly.fill(qRgb(255, 0, 255));
        button->SetBitmaps(keyOnly, 0xFF00FF, QImage(), 0);
        button->SetDrawBorder(false);
        button->SetDrawTransparent();
        button->setGeometry(150, 10, 20, 20);
    }

protected:
    void OnBackgroundDrawn(const QImage& background) override { button->CaptureBackground(&background); }
};

} // namespace

TEST(BitmapBkDialog, DrawModesPlaceThePicture)
{
    // The picture is 20 x 10 and the dialog 200 x 100. Stretch scales by 10, so x = 150 is picture
    // column 15, blue. Tile repeats, so x = 25 is column 5, red. Center starts at (90, 45), so x =
    // 95 is column 5; BottomRight starts at (180, 90), so x = 195 is column 15.
    const struct {
        int mode;
        QPoint probe;
        QRgb colour;
    } cases[] = {
        {CBitmapBkDialog::Stretch, QPoint(50, 50), qRgb(200, 0, 0)},
        {CBitmapBkDialog::Stretch, QPoint(150, 50), qRgb(0, 0, 200)},
        {CBitmapBkDialog::Tile, QPoint(25, 15), qRgb(200, 0, 0)},
        {CBitmapBkDialog::Tile, QPoint(35, 95), qRgb(0, 0, 200)},
        {CBitmapBkDialog::TopLeft, QPoint(5, 5), qRgb(200, 0, 0)},
        {CBitmapBkDialog::BottomRight, QPoint(195, 95), qRgb(0, 0, 200)},
        {CBitmapBkDialog::Center, QPoint(95, 50), qRgb(200, 0, 0)},
        {CBitmapBkDialog::TileTop, QPoint(55, 5), qRgb(0, 0, 200)},
        {CBitmapBkDialog::TileTop, QPoint(55, 50), 0}, // below the band: the window's colour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CBitmapBkDialog dlg;
        dlg.resize(200, 100);
        EXPECT_EQ(dlg.SetBackground(halves()), 0);
        dlg.SetDrawMode(c.mode);
        const QImage shot = dlg.grab().toImage();
        // qRgb sets alpha to 255, so a colour of 0 cannot be a picture colour and is free to mean
        // the window's.
        EXPECT_EQ(shot.pixel(c.probe), c.colour ? c.colour : dlg.palette().color(QPalette::Window).rgb());
    }
    CBitmapBkDialog dlg;
    EXPECT_EQ(dlg.SetBackground(QImage()), 1);
    EXPECT_EQ(dlg.SetBackgroundBitmap(99999), 1);
}

TEST(BitmapBkDialog, TransparentButtonShowsTheNewBackgroundAfterItIsPainted)
{
    Navigator dlg;
    dlg.resize(200, 100);
    dlg.SetBackground(halves()); // the button sits on the blue half
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.PaintedBackground().isNull(); }, 60000));
    EXPECT_EQ(dlg.button->grab().toImage().pixel(10, 10), qRgb(0, 0, 200));

    QImage swapped = halves().mirrored(true, false); // now red on the right
    dlg.SetBackground(swapped);
    // repaint() paints at once where update() would only queue it, so the button holds the
    // mirrored picture before the grab.
    dlg.repaint();
    EXPECT_EQ(dlg.button->grab().toImage().pixel(10, 10), qRgb(200, 0, 0));
}
