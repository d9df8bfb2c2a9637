/*
 * Turns a message request into a Qt box, or into a line on standard error when no widget
 * application runs, and returns the answer as an ID value. AfxMessageBox and Warn both go through
 * ShowMessage, which counts the message, fills in an empty caption and hands the request to the
 * sink behind the seam. The default sink ends in showWithQt, which gets the box's parent from
 * MainWindow, a second seam.
 */
#include "platform/ui/messagebox.h"

#include "platform/ui/application.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <cstdio>

namespace {

class NoMainWindow final : public IMainWindow
{
public:
    QWidget* Widget() override { return nullptr; }
};

int defaultAnswer(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDOK;
    }
}

int showWithQt(const MessageRequest& m)
{
    if (!HasWidgetApplication()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(m.caption), qPrintable(m.text));
        return defaultAnswer(m.type);
    }
    QMessageBox box(MainWindow());
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    switch (m.type & MB_ICONMASK) {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Button {
        const char16_t* label;
        int id;
        QMessageBox::ButtonRole role;
    };
    // The order of this list matters: the default-button bits index it, and its first entry is the
    // last fallback answer. The role guides where Qt places a button, so the order on screen can
    // differ.
    std::vector<Button> buttons;
    switch (m.type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons
            = {{u"OK", IDOK, QMessageBox::AcceptRole}, {u"キャンセル", IDCANCEL, QMessageBox::RejectRole}};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{u"中止(&A)", IDABORT, QMessageBox::RejectRole},
            {u"再試行(&R)", IDRETRY, QMessageBox::AcceptRole},
            {u"無視(&I)", IDIGNORE, QMessageBox::ActionRole}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{u"はい(&Y)", IDYES, QMessageBox::YesRole}, {u"いいえ(&N)", IDNO, QMessageBox::NoRole},
            {u"キャンセル", IDCANCEL, QMessageBox::RejectRole}};
        break;
    case MB_YESNO:
        buttons = {{u"はい(&Y)", IDYES, QMessageBox::YesRole}, {u"いいえ(&N)", IDNO, QMessageBox::NoRole}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{u"再試行(&R)", IDRETRY, QMessageBox::AcceptRole},
            {u"キャンセル", IDCANCEL, QMessageBox::RejectRole}};
        break;
    default:
        buttons = {{u"OK", IDOK, QMessageBox::AcceptRole}};
        break;
    }
    // exec() gives no usable ID for buttons added by text and role, so each button is kept with
    // its answer and matched against clickedButton() afterwards.
    std::vector<std::pair<QAbstractButton*, int>> made;
    // The style counts buttons from zero in bits 8 to 11: MB_YESNO | MB_DEFBUTTON2 is 0x104,
    // masked to 0x100 and shifted to 1, which picks いいえ. An index past the list sets no default
    // here.
    const int defIndex = int((m.type & MB_DEFMASK) >> 8);
    for (size_t i = 0; i < buttons.size(); ++i) {
        QPushButton* b = box.addButton(QString::fromUtf16(buttons[i].label), buttons[i].role);
        made.emplace_back(b, buttons[i].id);
        if (int(i) == defIndex)
            box.setDefaultButton(b);
    }
    box.exec();
    for (auto& [button, id] : made)
        if (box.clickedButton() == button)
            return id;
    // Closed with Escape or the window's close box.
    for (auto& b : buttons)
        if (b.id == IDCANCEL || b.id == IDNO)
            return b.id;
    return buttons.front().id;
}

} // namespace

IMessageSink& IMessageSink::Substitute()
{
    // Made on the first call and shared by every later one; callers get a reference and must not
    // delete it.
    static MessageBoxSink boxes;
    return boxes;
}

int MessageBoxSink::Show(const MessageRequest& request)
{
    return showWithQt(request);
}

IMainWindow& IMainWindow::Substitute()
{
    static NoMainWindow none;
    return none;
}

QString AppTitle()
{
    return QStringLiteral("Orrindav.2.0");
}

namespace {

quint64 g_shownMessages = 0;

} // namespace

int ShowMessage(const QString& text, const QString& caption, unsigned type)
{
    // Counted before the sink runs, so the count has already risen while a box is still open.
    // Callers compare two readings, as nothing here resets it.
    ++g_shownMessages;
    MessageRequest request{text, caption.isEmpty() ? AppTitle() : caption, type};
    return Seam<IMessageSink>().Show(request);
}

quint64 ShownMessageCount()
{
    return g_shownMessages;
}

int AfxMessageBox(const QString& text, unsigned type)
{
    return ShowMessage(text, QString(), type);
}

QWidget* MainWindow()
{
    return Seam<IMainWindow>().Widget();
}

void BringMainWindowToFront()
{
    if (QWidget* w = MainWindow()) {
        w->raise();
        w->activateWindow();
    }
}

int Warn(const QString& text, const QString& caption)
{
    // Must come first, because a modal box holds ShowMessage until it is answered.
    BringMainWindowToFront();
    return ShowMessage(text, caption, MB_OK | MB_ICONEXCLAMATION);
}
