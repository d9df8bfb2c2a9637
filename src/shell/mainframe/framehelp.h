#pragma once
// The frame's help and web pages: the help pages in a window of the program's
// own, the read-me, and the maker's home and support pages in the desktop's
// browser. The frame owns it and runs it from its Help menu.
#include <QPointer>
#include <QString>

class CHelpWindow;
class QWidget;

class CFrameHelp
{
public:
    // The help window belongs to the owner.
    explicit CFrameHelp(QWidget& owner);

    void OnHelp();
    void OnReadMe();
    // Opens the address in the desktop's browser, with a box when none does.
    void OpenUrl(const QString& url);
    // The addresses of the maker's pages, settings with our defaults.
    static QString HomePageUrl();
    static QString SupportPageUrl();

private:
    QWidget& m_owner;
    QPointer<CHelpWindow> m_helpWindow;
};
