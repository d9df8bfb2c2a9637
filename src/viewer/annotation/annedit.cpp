/*
 * Runs the Edit commands on the text being edited and signals when the edit is over. In a
 * single-line edit each change passes through OnTextChanged, which flattens and shortens the text
 * with OneLine and ends the edit if it held a line break. Otherwise the edit goes on until
 * focusOutEvent.
 */
#include "viewer/annotation/annedit.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>

CAnnEdit::CAnnEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::Box);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QPlainTextEdit::textChanged, this, &CAnnEdit::OnTextChanged);
}

QString CAnnEdit::OneLine(const QString& text)
{
    // Breaks go without a space in their place ("ab", break, "cd" gives "abcd"), and before the
    // cut, so they don't count towards the limit.
    QString line = text;
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    line.remove(QChar(QChar::ParagraphSeparator));
    line.remove(QChar(QChar::LineSeparator));
    return line.left(kUrlMaxLength);
}

void CAnnEdit::OnTextChanged()
{
    if (!m_bSingleLine || m_bAdjusting)
        return;
    const QString text = toPlainText();
    const bool broken = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
        || text.contains(QChar(QChar::ParagraphSeparator));
    if (!broken && text.size() <= kUrlMaxLength)
        return;
    // setPlainText emits textChanged again; the flag makes that nested call return at once.
    m_bAdjusting = true;
    setPlainText(OneLine(text));
    // setPlainText cleared the modified mark and put the cursor at the start; both are put right
    // here.
    document()->setModified(true);
    moveCursor(QTextCursor::End);
    m_bAdjusting = false;
    // Text that was merely too long is cut and the edit goes on.
    if (broken)
        emit editingEnded();
}

int CAnnEdit::EditOperation(int operation, bool ask)
{
    const bool selection = textCursor().hasSelection();
    switch (operation) {
    case Cut:
        if (ask)
            return selection ? 1 : 0;
        cut();
        return 1;
    case Copy:
        if (ask)
            return selection ? 1 : 0;
        copy();
        return 1;
    case Clear:
        if (ask)
            return selection ? 1 : 0;
        textCursor().removeSelectedText();
        return 1;
    case Paste:
        if (ask)
            return QApplication::clipboard()->text().isEmpty() ? 0 : 1;
        paste();
        return 1;
    case SelectAll:
        if (ask)
            return toPlainText().isEmpty() ? 0 : 1;
        selectAll();
        ensureCursorVisible();
        return 1;
    case Undo:
        if (ask)
            return document()->isUndoAvailable() ? 1 : 0;
        undo();
        return 1;
    default:
        return 0;
    }
}

void CAnnEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A context menu of the edit itself keeps the edit going.
    if (event->reason() != Qt::PopupFocusReason)
        emit editingEnded();
}
