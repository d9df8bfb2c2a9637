#pragma once
// The one way the program shows a message box. Every message goes through the
// message-sink seam, so tests read the exact text and caption and never block.
#include "platform/seams/seams.h"

#include <QString>

class QWidget;

// Message-box styles and answers keep their Windows values: callers store and
// compare them as data.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = MB_ICONHAND,
    MB_ICONSTOP = MB_ICONHAND,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = MB_ICONASTERISK,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
};

enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct MessageRequest {
    QString text;
    QString caption;
    unsigned type = MB_OK;
};

// Where the boxes go. The substitute is a MessageBoxSink.
class IMessageSink
{
public:
    static constexpr const char* kSeamName = "IMessageSink";
    static IMessageSink& Substitute();
    virtual ~IMessageSink() = default;
    // Shows the box and returns the answer (IDOK, IDYES ...).
    virtual int Show(const MessageRequest& request) = 0;
};

// The real boxes: a QMessageBox over the main window, or a line on standard error
// (answered with the box's default button) when no QApplication exists.
class MessageBoxSink final : public IMessageSink
{
public:
    int Show(const MessageRequest& request) override;
};

// The application's main window as the lower layers see it: the parent of their
// boxes and dialogs. The substitute has none.
class IMainWindow
{
public:
    static constexpr const char* kSeamName = "IMainWindow";
    static IMainWindow& Substitute();
    virtual ~IMainWindow() = default;
    virtual QWidget* Widget() = 0;
};

// The application title, the default caption of every box ("Orrindav.2.0").
QString AppTitle();

// Shows a message; an empty caption means the application title. Returns the
// answer (IDOK, IDYES ...).
int ShowMessage(const QString& text, const QString& caption = QString(), unsigned type = MB_OK);

// The class library's box: the application title as caption.
int AfxMessageBox(const QString& text, unsigned type = MB_OK);

// How many messages have been shown so far. A caller whose lower layer failed
// tells the user why only when that layer did not already.
quint64 ShownMessageCount();

// The registered main window's widget; null before one is registered.
QWidget* MainWindow();
// Brings the main window, when there is one, to the front (done before many boxes).
void BringMainWindowToFront();

// A warning the user must see: the main window comes to the front, then an
// exclamation box with OK under the caption (the application title when empty).
int Warn(const QString& text, const QString& caption = QString());
