/*
 * Paints the menu bar without the base class: the frame's gradient covers the whole bar, then each
 * visible item with a non-empty rectangle gets its fill and its text. The item's fill depends on
 * whether it is the active one and whether its menu is showing. Positions come from QMenuBar's own
 * layout, so mouse and keyboard handling stay with the base class.
 */
#include "shell/mainframe/skinmenubar.h"

#include "platform/imaging/colorref.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/paintgradient.h"

#include <QMenu>
#include <QPainter>
#include <QRegularExpression>

CSkinMenuBar::CSkinMenuBar(CMainFrame& frame, QWidget* parent)
    : QMenuBar(parent)
    , m_frame(frame)
{
    setObjectName(QStringLiteral("MenuBar"));
    setNativeMenuBar(false);
}

void CSkinMenuBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_frame.PaintGradient(p, rect());
    const QAction* active = activeAction();
    for (QAction* a : actions()) {
        if (!a->isVisible())
            continue;
        const QRect r = actionGeometry(a);
        if (r.isEmpty())
            continue;
        const bool opened = a == active && a->menu() && a->menu()->isVisible();
        const bool hot = a == active && !opened;
        QColor textColour = palette().color(QPalette::WindowText);
        if (opened)
            p.fillRect(r, ColorOfRef(m_frame.GradientBottom()));
        else if (hot)
            p.fillRect(r.adjusted(0, 0, 0, 1), ColorOfRef(m_frame.GradientTop()));
        else if (!a->isEnabled())
            textColour = QColor(0x80, 0x80, 0x80);
        // The pattern removes an ampersand unless another follows it, so "&File" becomes "File"
        // and "A&&B" becomes "A&B".
        QString text = a->text();
        // The mnemonic marks are not drawn; Alt with the letter still works.
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        p.setPen(textColour);
        // Moving the rectangle by 6 and trimming 6 keeps the right edge in place: an item 50 wide
        // at x 10 has its text in 44 pixels from x 16.
        p.drawText(r.translated(6, 1).adjusted(0, 0, -6, 0),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
}
