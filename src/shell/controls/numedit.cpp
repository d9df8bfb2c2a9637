/*
 * Checks each text change and keeps the latest accepted text in m_lastValid, which refused input
 * falls back to and GetValue reads. An empty field is allowed while typing and refilled when the
 * focus leaves. m_restoring marks the class's own setText calls, so that onTextChanged does not
 * check them or beep.
 */
#include "shell/controls/numedit.h"

#include <QApplication>

CNumEdit::CNumEdit(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &CNumEdit::onTextChanged);
}

void CNumEdit::SetValue(int value, int maximum, int minimum)
{
    m_max = maximum;
    m_min = minimum;
    // The value is stored as given, without a check against the range.
    m_lastValid = QString::number(value);
    m_restoring = true;
    setText(m_lastValid);
    m_restoring = false;
}

int CNumEdit::GetValue() const
{
    return m_lastValid.toInt();
}

bool CNumEdit::acceptable(const QString& text) const
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    if (m_max == 0 || m_min == 0)
        return true;
    bool ok = false;
    // Read as 64 bits, so 3000000000 is still compared with the limits; a number too long even for
    // that clears ok and is refused.
    const qlonglong v = text.toLongLong(&ok);
    return ok && v >= m_min && v <= m_max;
}

void CNumEdit::onTextChanged(const QString& text)
{
    if (m_restoring || text.isEmpty())
        return;
    if (acceptable(text)) {
        m_lastValid = text;
        return;
    }
    QApplication::beep();
    m_restoring = true;
    setText(m_lastValid);
    m_restoring = false;
}

void CNumEdit::focusOutEvent(QFocusEvent* event)
{
    if (text().isEmpty()) {
        m_restoring = true;
        setText(m_lastValid);
        m_restoring = false;
    }
    QLineEdit::focusOutEvent(event);
}
