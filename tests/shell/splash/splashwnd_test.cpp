// The splash window over a real window with a button under it.
#include "platform/ui/messagebox.h"
#include "shell/splash/splashwnd.h"
#include "support/platformfakes.h"
#include "support/testenv.h"

#include <QImage>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Writes a one-colour BMP of the given size under the name the splash is looked up by and returns
// its folder. A failed save is reported here, so a later refusal by ShowSplash isn't mistaken for
// a fault of the window.
QString folderWithSplash(const QSize& size)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("splash"));
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(qRgb(30, 90, 160));
    EXPECT_TRUE(picture.save(dir + QStringLiteral("/Splash.bmp"), "BMP"));
    return dir;
}

struct Window {
    QMainWindow main;
    QPushButton* button;
    testsupport::FakeMainWindow mainWindow;
    // Declared after mainWindow, whose address it holds, so it is destroyed first and the seam
    // never points at a dead fake.
    ScopedSeams seams{SeamSet().set<IMainWindow>(&mainWindow)};
    Window()
    {
        main.resize(400, 300);
        button = new QPushButton(QStringLiteral("OK"), &main);
        button->setGeometry(150, 120, 100, 40);
        main.show();
        mainWindow.widget = &main;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    // The permission and the current splash are static and outlive a test, so both are reset here.
    // The body runs before the members go, so a splash still open is deleted while its parent
    // exists.
    ~Window()
    {
        CSplashWnd::SetSplashAllowed(false);
        if (CSplashWnd* s = CSplashWnd::Current())
            delete s;
    }
};

} // namespace

TEST(Splash, NothingWithoutPictureOrPermission)
{
    Window w;
    const QString empty = testsupport::MakeTempDir(QStringLiteral("nosplash"));
    CSplashWnd::SetSplashAllowed(true);
    EXPECT_FALSE(CSplashWnd::ShowSplash(&w.main, empty));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    // A file that is no BMP is no picture either.
    testsupport::WriteBytes(empty + QStringLiteral("/Splash.bmp"), QByteArray("BM not really a bitmap"));
    EXPECT_FALSE(CSplashWnd::ShowSplash(&w.main, empty));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);

    // The picture is good this time, which leaves the missing permission as the reason for the
    // refusal.
    CSplashWnd::SetSplashAllowed(false);
    EXPECT_FALSE(CSplashWnd::ShowSplash(&w.main, folderWithSplash(QSize(50, 40))));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST(Splash, ShownAsLargeAsThePictureAndGoneAfterItsTime)
{
    Window w;
    const QString dir = folderWithSplash(QSize(120, 80));
    CSplashWnd::SetSplashAllowed(true);
    ASSERT_TRUE(CSplashWnd::ShowSplash(&w.main, dir));
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(120, 80));
    // Pixel (60, 40) is the middle of the 120 by 80 picture and has the fill colour of
    // folderWithSplash.
    EXPECT_EQ(splash->grab().toImage().pixel(60, 40), qRgb(30, 90, 160));
    EXPECT_FALSE(CSplashWnd::ShowSplash(&w.main, dir)); // one at a time
    // Asks Current() and not the splash pointer, which may dangle once the window has closed. The
    // 60000 ms are an upper bound; the wait ends as soon as the splash is gone.
    EXPECT_TRUE(QTest::qWaitFor([] { return CSplashWnd::Current() == nullptr; }, 60000));
}

TEST(Splash, APressClosesItAndGoesNoFurther)
{
    Window w;
    CSplashWnd::SetSplashAllowed(true);
    const QString dir = folderWithSplash(QSize(120, 80));
    QSignalSpy clicked(w.button, &QPushButton::clicked);

    ASSERT_TRUE(CSplashWnd::ShowSplash(&w.main, dir));
    QTest::mouseClick(w.button, Qt::LeftButton);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(clicked.count(), 0); // the press that closed the splash was taken
    QTest::mouseClick(w.button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1); // later presses are the button's again

    ASSERT_TRUE(CSplashWnd::ShowSplash(&w.main, dir));
    w.button->setFocus();
    // Space on a focused button normally clicks it, so the count staying at 1 shows that the key
    // was swallowed too.
    QTest::keyClick(w.button, Qt::Key_Space);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(clicked.count(), 1);

    ASSERT_TRUE(CSplashWnd::ShowSplash(&w.main, dir));
    // A right click never makes a QPushButton emit clicked, so the closing alone is checked here.
    QTest::mouseClick(w.button, Qt::RightButton);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}
