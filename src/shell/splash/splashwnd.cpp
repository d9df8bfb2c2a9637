/*
 * Shows a bitmap in a frameless window and takes it away after a delay or at the first press.
 * ShowSplash does nothing until SetSplashAllowed has been called with true; it then loads the
 * picture, installs an application-wide event filter and starts the timer. Timer and filter both
 * end in HideSplash, which undoes all this. The pointer g_splash tells every part whether a splash
 * exists.
 */
#include "shell/splash/splashwnd.h"

#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

bool g_splashAllowed = false;
QPointer<CSplashWnd> g_splash;

// Sees every event of the application while a splash exists.
class SplashFilter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override { return CSplashWnd::HideSplashOnInput(event); }
};

SplashFilter* filter()
{
    // One filter serves every splash and is never deleted, so the object HideSplash removes is the
    // very one ShowSplash installed.
    static SplashFilter* f = new SplashFilter;
    return f;
}

} // namespace

void CSplashWnd::SetSplashAllowed(bool allowed)
{
    g_splashAllowed = allowed;
}

CSplashWnd* CSplashWnd::Current()
{
    return g_splash;
}

CSplashWnd::CSplashWnd()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    // Nobody owns the splash: closing it also deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CSplashWnd::HideSplash);
}

CSplashWnd::~CSplashWnd()
{
    // A splash whose picture failed to load is deleted before it was ever registered, hence the
    // comparison.
    if (g_splash == this)
        g_splash = nullptr;
}

bool CSplashWnd::ShowSplash(QWidget* parent, const QString& folder)
{
    if (!g_splashAllowed || g_splash)
        return false;
    const QString dir = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    auto* splash = new CSplashWnd;
    if (splash->m_dib.LoadFromFile(QDir(dir).filePath(QStringLiteral("Splash.bmp"))) != 0
        || splash->m_dib.GetWidth() <= 0) {
        delete splash;
        return false;
    }
    g_splash = splash;
    splash->setFixedSize(splash->m_dib.GetWidth(), splash->m_dib.GetHeight());
    QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    // Centre minus centre gives the corner: on a 1920 by 1080 screen at the origin, a 400 by 300
    // picture goes to 959-199, 539-149, that is 760, 390.
    if (screen)
        splash->move(screen->geometry().center() - splash->rect().center());
    if (parent && parent->window()->windowHandle()) {
        // Asking for the window id creates the native window; before that windowHandle() would be
        // null.
        splash->winId();
        splash->windowHandle()->setTransientParent(parent->window()->windowHandle());
    }
    qApp->installEventFilter(filter());
    splash->show();
    splash->m_timer.start(750);
    return true;
}

bool CSplashWnd::HideSplashOnInput(QEvent* event)
{
    if (!g_splash)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        break;
    default:
        return false;
    }
    g_splash->HideSplash();
    return true;
}

void CSplashWnd::HideSplash()
{
    // The timer and filter go first, so that neither can come back here while the window is
    // closing.
    m_timer.stop();
    qApp->removeEventFilter(filter());
    if (g_splash == this)
        g_splash = nullptr;
    hide();
    close();
    // The main window shows at once what the splash covered.
    if (QWidget* main = MainWindow(); main && main->isVisible())
        main->repaint();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_dib.Draw(&p, 0, 0, width(), height());
}
