/*
 * A line edit that starts hidden, is filled and shown by Open, and leads its key and focus events
 * into finish, where m_open lets the first of them decide the result.
 */
#include "viewer/strip/striptitleedit.h"

#include <QKeyEvent>

CStripTitleEdit::CStripTitleEdit(QWidget* parent)
    : QLineEdit(parent)
{
    hide();
}

void CStripTitleEdit::Open(const QString& text)
{
    setText(text);
    selectAll();
    m_open = true;
    show();
    raise();
    setFocus();
}

void CStripTitleEdit::finish(bool cancelled)
{
    if (!m_open)
        return;
    // Cleared before the signal is queued, so the focus loss that follows Enter or Esc sends no
    // second one.
    m_open = false;
    QMetaObject::invokeMethod(
        this, [this, cancelled] { emit editEnded(cancelled); }, Qt::QueuedConnection);
}

void CStripTitleEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(true);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        finish(false);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CStripTitleEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    finish(false);
}
