/*
 * Builds a viewer for local help pages and steers its navigation. ShowPage checks the file, stores
 * it as the contents page and loads it; links clicked afterwards pass through FollowLink, which
 * loads a local page or hands the address to the desktop. When the text browser reports a new
 * source, the window title follows the page, and its history signals switch the back and forward
 * buttons. m_home stays invalid until ShowPage has succeeded once, so the contents button does
 * nothing before that.
 */
#include "shell/help/helpwindow.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/screenfit.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QShowEvent>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* MakeButton(QWidget* parent, const char* icon, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    button->setText(text);
    button->setToolTip(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

CHelpWindow::CHelpWindow(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("ヘルプ"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 10, 4);
    m_back = MakeButton(this, "go-previous", QStringLiteral("戻る"));
    m_forward = MakeButton(this, "go-next", QStringLiteral("進む"));
    m_contents = MakeButton(this, "go-home", QStringLiteral("目次"));
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(m_contents);
    bar->addStretch(1);
    m_browserLink = new QLabel(QStringLiteral("<a href=\"browser\">ブラウザで開く</a>"), this);
    m_browserLink->setToolTip(QStringLiteral("このページをWebブラウザで開きます"));
    m_browserLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    bar->addWidget(m_browserLink);
    layout->addLayout(bar);

    m_browser = new QTextBrowser(this);
    // Pages of the help open here; anything else (a web address, a mail address)
    // goes to the desktop.
    m_browser->setOpenLinks(false);
    layout->addWidget(m_browser, 1);

    // The history starts empty, so both start disabled; the browser's two signals below switch
    // them from then on.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_contents, &QToolButton::clicked, this, [this] {
        if (m_home.isValid())
            m_browser->setSource(m_home);
    });
    connect(m_browser, &QTextBrowser::anchorClicked, this, &CHelpWindow::FollowLink);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &CHelpWindow::TitleChanged);
    // The address "browser" is a mere trigger: the label does not open links by itself, and the
    // lambda ignores the text it is handed.
    connect(m_browserLink, &QLabel::linkActivated, this, [this] { OpenInBrowser(); });
}

bool CHelpWindow::ShowPage(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    // Made absolute because FollowLink resolves the page's relative links against this address.
    m_home = QUrl::fromLocalFile(file.absoluteFilePath());
    m_browser->setSource(m_home);
    // A window that is already open keeps the size and place the user gave it.
    if (!isVisible()) {
        // Centred on the owner when there is one, inside the screen's free area.
        resize(800, 640);
        // An owner frame at (100, 100) of 1000 x 800 puts the window's corner at (200, 180);
        // without an owner it stays at (0, 0).
        QRect placed(QPoint(0, 0), size());
        if (parentWidget())
            placed.moveCenter(parentWidget()->frameGeometry().center());
        move(placed.topLeft());
    }
    show();
    raise();
    activateWindow();
    return true;
}

void CHelpWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once the window has its frame: inside the screen's free area.
    if (!event->spontaneous())
        FitWindowToScreen(this);
}

void CHelpWindow::FollowLink(const QUrl& url)
{
    // From /help/index.html the link "page2.html" becomes /help/page2.html, while "#top" keeps the
    // current file and adds the fragment.
    const QUrl target = m_browser->source().resolved(url);
    if (target.isLocalFile() || target.scheme().isEmpty()) {
        // toLocalFile leaves the fragment out, so "page2.html#top" is tested as the plain file; an
        // address without a scheme gives an empty text.
        const QString file = target.toLocalFile();
        // A link within the page, or to another page of the help.
        if (file.isEmpty() || QFileInfo(file).isFile()) {
            m_browser->setSource(target);
            return;
        }
        ShowMessage(QStringLiteral("ページ %1 が見つかりません。").arg(QFileInfo(file).fileName()),
            QStringLiteral("ヘルプ"), MB_OK | MB_ICONSTOP);
        return;
    }
    if (!QDesktopServices::openUrl(target))
        ShowMessage(
            QStringLiteral(
                "Webページが開けませんでした。\nWebブラウザがインストールされているか確認してください。"),
            QStringLiteral("ヘルプ"), MB_OK | MB_ICONSTOP);
}

void CHelpWindow::OpenInBrowser()
{
    // Before a page is loaded the source is empty and so invalid: the message then appears without
    // the desktop being asked.
    const QUrl page = m_browser->source();
    if (!page.isValid() || !QDesktopServices::openUrl(page))
        ShowMessage(
            QStringLiteral(
                "Webページが開けませんでした。\nWebブラウザがインストールされているか確認してください。"),
            QStringLiteral("ヘルプ"), MB_OK | MB_ICONSTOP);
}

void CHelpWindow::TitleChanged()
{
    // A page without a title gets the general caption, since the previous page's title would
    // otherwise stay.
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("ヘルプ") : title);
}
