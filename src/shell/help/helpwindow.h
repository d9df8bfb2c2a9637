#pragma once
// The program's own window over its help pages: the HTML pages shipped beside
// the program, shown with their links and pictures in a text browser, so that
// help needs neither a network nor a desktop browser that starts. A link at the
// top hands the page shown to the desktop's browser for those who prefer it.
#include <QUrl>
#include <QWidget>

class QLabel;
class QTextBrowser;
class QToolButton;

class CHelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* owner = nullptr);

    // Shows the page of that file, makes it the contents page and brings the
    // window up, sized to fit the screen; false (nothing shown) when there is no
    // such file.
    bool ShowPage(const QString& path);

    QTextBrowser* Browser() const { return m_browser; }
    QLabel* BrowserLink() const { return m_browserLink; }
    QToolButton* BackButton() const { return m_back; }
    QToolButton* ForwardButton() const { return m_forward; }
    QToolButton* ContentsButton() const { return m_contents; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OpenInBrowser();
    void FollowLink(const QUrl& url);
    void TitleChanged();

    QTextBrowser* m_browser = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_contents = nullptr;
    QLabel* m_browserLink = nullptr;
    QUrl m_home;
};
