#pragma once
// The picture shown while the main window is being made. It goes after 750 ms, or
// at the first key or mouse-button press anywhere in the program, which it takes:
// the press that closes it does nothing else.
//
// Start-up allows it once (SetSplashAllowed); the main window's creation shows it
// (ShowSplash). Without "Splash.bmp" in the program folder nothing is shown.
#include "shell/controls/dibfile.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class CSplashWnd : public QWidget
{
    Q_OBJECT
public:
    static void SetSplashAllowed(bool allowed);
    // Shows the splash over the given window when allowed and none is shown yet.
    // The picture is "Splash.bmp" in the given folder (the program folder when
    // empty). True when a splash is now shown.
    static bool ShowSplash(QWidget* parent, const QString& folder = QString());
    // The splash shown now, or null.
    static CSplashWnd* Current();
    // Closes the splash when the event is a press that must close it; true when
    // it did, and the event must go no further. The application's event filter
    // calls it for every event while a splash exists.
    static bool HideSplashOnInput(QEvent* event);

    ~CSplashWnd() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CSplashWnd();
    void HideSplash();

    CDibFile m_dib;
    QTimer m_timer;
};
