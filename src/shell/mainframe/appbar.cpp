/*
 * Builds the launcher buttons and turns a drop of the program's own items on one into a posted
 * command. SetButtonCount must run again after m_icons changes, as the actions take their icons
 * there. During a drag, dragMoveEvent hit-tests the pointer and stores the result in m_nHotButton;
 * paintEvent frames that button, and dropEvent reads the same index to choose the command.
 */
#include "shell/mainframe/appbar.h"

#include "pipeline/transfer/clipboardblock.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/skinpainter.h"
#include "shell/mainframe/skinstyle.h"
#include "shell/mainframe/toolbartable.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>

namespace {

bool CarriesItems(const QMimeData* data)
{
    if (!data)
        return false;
    for (const QString& format : data->formats()) {
        if (format == PrivateClipboardMimeType())
            return true;
    }
    return false;
}

} // namespace

CAppBar::CAppBar(ISkinPainter& painter, QWidget* parent)
    : CSkinToolBar(kAppBarId, QStringLiteral("アプリケーションバー"), painter, parent)
{
    SetCacheExtraWidth(16);
    setIconSize(QSize(32, 32));
    setAcceptDrops(true);
    // Zero buttons still adds a separator, so the bar is not left without an action before the
    // launcher list is filled.
    SetButtonCount(0);
}

void CAppBar::SetButtonCount(int count)
{
    clear();
    // The upper bound is the size of m_icons; a larger count would read past the array.
    count = qBound(0, count, 14);
    if (count == 0)
        addSeparator();
    for (int i = 0; i < count; ++i) {
        QAction* a = addAction(m_icons[i], QString());
        a->setData(cmd::AppBarFirst + i);
        if (QWidget* w = widgetForAction(a))
            w->setFixedSize(39, 38);
    }
    m_nButtons = count;
    // The old index referred to buttons that clear() has just removed.
    m_nHotButton = -1;
}

QRect CAppBar::ButtonRect(int index) const
{
    const QList<QAction*> list = actions();
    // With no buttons the list still holds the separator, so index 0 gives its rectangle; HitTest
    // therefore checks m_nButtons first.
    if (index < 0 || index >= list.size())
        return QRect();
    QWidget* w = widgetForAction(list[index]);
    return w ? w->geometry() : QRect();
}

int CAppBar::HitTest(const QPoint& point) const
{
    if (!isVisible() || m_nButtons == 0)
        return -1;
    for (int i = 0; i < m_nButtons; ++i) {
        if (ButtonRect(i).contains(point))
            return i;
    }
    return -1;
}

void CAppBar::SetHotButton(int index)
{
    // The old frame's area is invalidated while its index is still known.
    if (m_nHotButton != -1)
        update(ButtonRect(m_nHotButton));
    m_nHotButton = index;
    if (index != -1)
        update(ButtonRect(index));
}

void CAppBar::paintEvent(QPaintEvent* event)
{
    CSkinToolBar::paintEvent(event);
    if (m_nHotButton == -1)
        return;
    // The drop frame is drawn over the button's own painting.
    QPainter p(this);
    Draw3dRect(
        p, ButtonRect(m_nHotButton).adjusted(0, 0, -1, -1), Painter().BarLight(), Painter().BarShadow());
}

void CAppBar::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering is answered as moving. A drag of items is still taken where no
    // button is under the pointer, with no effect, so that the bar keeps
    // following it to the buttons.
    dragMoveEvent(event);
    // dragMoveEvent leaves the event ignored when no button was hit.
    if (CarriesItems(event->mimeData()) && !event->isAccepted()) {
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void CAppBar::dragMoveEvent(QDragMoveEvent* event)
{
    if (!CarriesItems(event->mimeData())) {
        event->ignore();
        return;
    }
    const int hit = HitTest(event->position().toPoint());
    if (hit != m_nHotButton)
        SetHotButton(hit);
    if (hit == -1) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CAppBar::dragLeaveEvent(QDragLeaveEvent* event)
{
    SetHotButton(-1);
    event->accept();
}

void CAppBar::dropEvent(QDropEvent* event)
{
    // Taken before SetHotButton(-1) clears it. With button 2 hot, the command posted is 34003 + 2
    // = 34005, while a click's action carries 10701 + 2 = 10703.
    const int hot = m_nHotButton;
    SetHotButton(-1);
    if (hot != -1 && CarriesItems(event->mimeData())) {
        emit commandPosted(cmd::LauncherFirst + hot);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}
