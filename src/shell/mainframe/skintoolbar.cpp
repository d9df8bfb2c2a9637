/*
 * Paints a tool bar from a cached gradient and puts off drawing its button pictures until the bar
 * is shown. Resizes and colour changes only set the stale flag; the next paint renews the cache
 * before copying it. Right-button events are accepted here so that they reach neither the base
 * class nor the parent. Actions added to the bar receive a tooltip looked up by the command number
 * in their data.
 */
#include "shell/mainframe/skintoolbar.h"

#include "shell/mainframe/skinpainter.h"
#include "shell/mainframe/toolbarimages.h"

#include <QAction>
#include <QActionEvent>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

CSkinToolBar::CSkinToolBar(int id, const QString& title, ISkinPainter& painter, QWidget* parent)
    : QToolBar(title, parent)
    , m_id(id)
    , m_painter(painter)
{
    // The upper-casing covers the whole name, not just the hex digits: id 255 gives
    // "TOOLBAR-00FF". QMainWindow's saved layouts find bars by object name, so changing this form
    // would lose their places.
    setObjectName(QStringLiteral("ToolBar-%1").arg(id, 4, 16, QLatin1Char('0')).toUpper());
    setWindowTitle(title);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void CSkinToolBar::paintEvent(QPaintEvent* event)
{
    const QSize size = this->size();
    if (size.width() > 0 && size.height() > 0) {
        const QSize cacheSize(size.width() + m_extraWidth, size.height());
        // A new pixmap has undefined contents, so it must be marked stale to be painted below.
        // Comparing sizes here also picks up a changed extra width: a bar 300 wide with 100 extra
        // shows the first 300 pixels of a 400-pixel gradient.
        if (m_bmpBack.size() != cacheSize)
            m_bBackStale = true, m_bmpBack = QPixmap(cacheSize);
        if (m_bBackStale) {
            QPainter cp(&m_bmpBack);
            m_painter.PaintGradient(cp, QRect(QPoint(0, 0), cacheSize));
            m_bBackStale = false;
        }
        QPainter p(this);
        p.drawPixmap(0, 0, m_bmpBack);
    }
    QToolBar::paintEvent(event);
}

void CSkinToolBar::DrawPicturesWhenShown(std::function<void()> draw)
{
    if (isVisible())
        draw();
    else
        m_drawPictures = std::move(draw);
}

void CSkinToolBar::showEvent(QShowEvent* event)
{
    // The callback is taken out of the member before it runs, so later shows do not repeat it.
    if (m_drawPictures)
        std::exchange(m_drawPictures, {})();
    QToolBar::showEvent(event);
}

void CSkinToolBar::resizeEvent(QResizeEvent* event)
{
    QToolBar::resizeEvent(event);
    // A bar squeezed to nothing keeps its old cache.
    if (width() > 0 && height() > 0)
        m_bBackStale = true;
}

void CSkinToolBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return event->accept();
    QToolBar::mousePressEvent(event);
}

void CSkinToolBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return event->accept();
    QToolBar::mouseReleaseEvent(event);
}

void CSkinToolBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return event->accept();
    QToolBar::mouseDoubleClickEvent(event);
}

void CSkinToolBar::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

void CSkinToolBar::actionEvent(QActionEvent* event)
{
    // The base class goes first, as it creates the button for the action.
    QToolBar::actionEvent(event);
    if (event->type() != QEvent::ActionAdded)
        return;
    QAction* a = event->action();
    bool numbered = false;
    const int id = a->data().toInt(&numbered);
    // Actions without a number in their data, or with 0, keep their tooltip as it is.
    if (!numbered || id == 0 || a->isSeparator())
        return;
    // QAction derives a tooltip from the text when none is set, so one equal to the text counts as
    // missing; a differing one is kept. Setting the tip sends a change event back here, which the
    // type check above turns away.
    if (a->text().isEmpty() || a->toolTip().isEmpty() || a->toolTip() == a->text()) {
        const QString tip = ToolBarTip(id);
        if (!tip.isEmpty())
            a->setToolTip(tip);
    }
}
