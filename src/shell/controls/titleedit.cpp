/*
 * Runs one in-place edit from Begin to a single report of its end. Keys, focus loss and outside
 * clicks all lead to EndEdit, which frees the mouse, queues the signal and hides the field. The
 * ended flag is never reset, so each edit needs a new object.
 */
#include "shell/controls/titleedit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

CTitleEdit::CTitleEdit(QWidget* parent, int controlId)
    : QLineEdit(parent)
    , m_nControlId(controlId)
    , m_measureFont(font())
{
    setObjectName(QStringLiteral("TitleEdit"));
    setMouseTracking(true);
    connect(this, &QLineEdit::textChanged, this, [this] { FitToText(); });
}

CTitleEdit::~CTitleEdit()
{
    if (mouseGrabber() == this)
        releaseMouse();
}

void CTitleEdit::FitToText()
{
    const int textWidth = QFontMetrics(m_measureFont).horizontalAdvance(text());
    // With a 100 pixel text, minimum 80, x 220 and a parent 300 wide, 104 is wanted but 80 is
    // given.
    int width = std::max(textWidth + 4, m_nMinWidth);
    if (QWidget* p = parentWidget())
        width = std::min(width, p->width() - x());
    resize(std::max(width, 1), height());
}

void CTitleEdit::Begin()
{
    FitToText();
    show();
    setFocus(Qt::OtherFocusReason);
    selectAll();
    // Holding the mouse brings clicks outside the field to mousePressEvent as well.
    grabMouse();
}

void CTitleEdit::EndEdit(bool cancelled)
{
    if (mouseGrabber() == this)
        releaseMouse();
    if (!m_bEnded) {
        // Set before hide(), which can take the focus away and call EndEdit(false) again; the
        // first reason, such as Esc, must stand.
        m_bEnded = true;
        // Delivered from the event loop: the owner deletes the field when it reads it.
        QMetaObject::invokeMethod(
            this, [this, cancelled] { emit EditEnded(m_nControlId, cancelled); }, Qt::QueuedConnection);
    }
    if (isVisible())
        hide();
}

void CTitleEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        deselect();
        EndEdit(false);
        return;
    case Qt::Key_Escape:
        EndEdit(true);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void CTitleEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Losing the focus takes the text.
    EndEdit(false);
}

void CTitleEdit::mousePressEvent(QMouseEvent* event)
{
    // Positions are relative to the field, so a click elsewhere lies outside rect().
    if (rect().contains(event->position().toPoint())) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    EndEdit(false);
}

void CTitleEdit::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(rect().contains(event->position().toPoint()) ? Qt::IBeamCursor : Qt::ArrowCursor);
    QLineEdit::mouseMoveEvent(event);
}
