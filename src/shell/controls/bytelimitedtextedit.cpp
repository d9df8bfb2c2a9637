/*
 * Sends typed characters, pasted text and input method commits through InsertLimited, which cuts
 * them to the room RoomFor reports. Return is checked on its own, and other keys go straight to
 * the base class. Text set by the program through the base class is not limited here.
 */
#include "shell/controls/bytelimitedtextedit.h"

#include "platform/text/cp932.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

CByteLimitedTextEdit::CByteLimitedTextEdit(qsizetype maxBytes, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_nMaxBytes(maxBytes)
{
    setTabChangesFocus(true);
}

qsizetype CByteLimitedTextEdit::RoomFor() const
{
    const QString selected = textCursor().selectedText();
    // The selection is about to be replaced, so its bytes count as free: a limit of 10 with 9
    // bytes held, 4 of them selected, leaves 5.
    return m_nMaxBytes - cp932::byteLength(toPlainText()) + cp932::byteLength(selected);
}

void CByteLimitedTextEdit::InsertLimited(const QString& text)
{
    QString plain = text;
    // The paragraph separator of a selection's text is a line break here.
    plain.replace(QChar::ParagraphSeparator, u'\n');
    // Room is negative when the text is already over the limit, hence the clamp.
    const QString fitting = cp932::leftBytes(plain, std::max<qsizetype>(0, RoomFor()));
    // When not even the first character fits, returning here keeps the selection from being
    // deleted for nothing.
    if (fitting.isEmpty() && !plain.isEmpty())
        return;
    textCursor().insertText(fitting);
    ensureCursorVisible();
}

void CByteLimitedTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText())
        InsertLimited(source->text());
}

void CByteLimitedTextEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool newline = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (newline && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // A line break counts as one byte; without room for it the key is swallowed.
        if (RoomFor() >= 1)
            QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Backspace, cursor keys and Ctrl shortcuts fail this test and reach the base class.
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        InsertLimited(text);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CByteLimitedTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (event->commitString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    const QString commit = event->commitString();
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    // The base class first ends the composition and removes the replaced range, with nothing
    // committed, so that RoomFor then measures the text the commit will really join.
    rest.setCommitString(QString(), event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&rest);
    InsertLimited(commit);
}
