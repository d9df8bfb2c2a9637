// The image button over a parent that paints its own background.
#include "shell/controls/colorbutton.h"
#include "shell/controls/imagebutton.h"

#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A parent painting one colour, and the picture of that painting handed to its
// buttons, as the navigators do after drawing their background bitmap.
class Backdrop : public QWidget
{
public:
    QColor colour = QColor(10, 200, 30);
    QImage Painted() const
    {
        QImage bg(size(), QImage::Format_RGB32);
        bg.fill(colour);
        return bg;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), colour);
    }
};

// 8 x 8: a blue square in the middle of the magenta key colour.
QImage keyedPicture()
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(qRgb(255, 0, 255));
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            img.setPixel(x, y, qRgb(0, 0, 255));
    return img;
}

} // namespace

TEST(ImageButton, TransparentButtonShowsTheParentsNewBackgroundAfterCapture)
{
    Backdrop parent;
    parent.resize(100, 60);
    CImageButton button(&parent);
    button.setGeometry(20, 10, 24, 24);
    ASSERT_EQ(button.SetBitmaps(keyedPicture(), 0xFF00FF, QImage(), 0), 0);
    button.SetDrawBorder(false);
    EXPECT_EQ(button.CaptureBackground(nullptr), 5);
    const QImage first = parent.Painted();
    EXPECT_EQ(button.CaptureBackground(&first), 5); // not transparent yet
    button.SetDrawTransparent();
    parent.show();

    QImage shot = button.grab().toImage();
    EXPECT_EQ(shot.pixel(1, 1), qRgb(10, 200, 30)); // taken from the parent on first use
    EXPECT_EQ(shot.pixel(12, 12), qRgb(0, 0, 255)); // the picture, centred
    EXPECT_EQ(shot.pixel(8, 8), qRgb(10, 200, 30)); // a key-colour pixel shows the background

    parent.colour = QColor(200, 40, 90);
    parent.update();
    const QImage second = parent.Painted();
    EXPECT_EQ(button.CaptureBackground(&second), 0);
    shot = button.grab().toImage();
    EXPECT_EQ(shot.pixel(1, 1), qRgb(200, 40, 90));
    EXPECT_EQ(shot.pixel(8, 8), qRgb(200, 40, 90));
    EXPECT_EQ(shot.pixel(12, 12), qRgb(0, 0, 255));
}

TEST(ImageButton, BitmapsAndMenu)
{
    CImageButton button;
    EXPECT_EQ(button.SetBitmapIds(99999, 0xFF00FF, 0, 0), 1);
    EXPECT_EQ(button.SetBitmaps(QImage(), 0, QImage(), 0), 1);

    // The chosen entry of the drop-down menu is posted as its command id.
    QWidget window;
    CImageButton menuButton(&window);
    QMenu menu;
    QAction* action = menu.addAction(QStringLiteral("一覧"));
    action->setData(32771);
    menuButton.SetMenu(&menu);
    menuButton.resize(30, 20);
    window.show();
    QSignalSpy spy(&menuButton, &CImageButton::menuCommand);
    QTimer::singleShot(0, &menu, [&] {
        EXPECT_TRUE(menu.isVisible());
        menu.setActiveAction(action);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    QTest::mouseClick(&menuButton, Qt::LeftButton);
    EXPECT_TRUE(spy.wait(1000));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.first().first().toInt(), 32771);
}

TEST(ColorButton, KeepsItsColourWhenFocusedOnlyTheFrameChanges)
{
    QWidget window;
    QPushButton other(&window);
    other.move(0, 30);
    CColorButton button(&window);
    button.m_color = QColor(20, 120, 220);
    button.resize(20, 20);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other.setFocus();
    const QImage plain = button.grab().toImage();
    button.setFocus();
    ASSERT_TRUE(button.hasFocus());
    const QImage focused = button.grab().toImage();
    EXPECT_EQ(plain.pixel(10, 10), qRgb(20, 120, 220));
    EXPECT_EQ(focused.pixel(10, 10), qRgb(20, 120, 220));
    EXPECT_EQ(plain.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(focused.pixel(0, 0), qRgb(0, 0, 0));
}
